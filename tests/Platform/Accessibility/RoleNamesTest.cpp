/*
 * Checks the table that turns AT-SPI role numbers into AX role names.
 */
#include "Platform/Accessibility/AtspiDesktop.h"

#include <gtest/gtest.h>

using Velto::Platform::Accessibility::roleName;

TEST(RoleNames, MapAtspiRolesOntoTheTablesNames)
{
    // Several numbers may share a name, as 61 and 60 do; 67 must give an empty string.
    const std::pair<quint32, const char *> rows[] = {
        {79, "AXTextField"}, {61, "AXTextArea"}, {60, "AXTextArea"}, {40, "AXSecureTextField"},
        {11, "AXComboBox"},  {95, "AXWebArea"},  {23, "AXWindow"},   {69, "AXWindow"},
        {39, "AXGroup"},     {85, "AXGroup"},    {43, "AXButton"},   {67, ""},
    };
    for (const auto &[role, name] : rows)
        EXPECT_EQ(roleName(role), QString::fromLatin1(name)) << role;
}
