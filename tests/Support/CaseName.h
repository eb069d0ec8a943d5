#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace Velto::Testing {

/// A table case's own name as the name of its test.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

/// A case named in words ("a tap that types") as a test name: its letters
/// and digits ("atapthattypes").
template <typename Case>
std::string spelledCaseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

} // namespace Velto::Testing
