/*
 * Checks how environment variables and the OS version become a Capabilities value. The first test
 * puts a table of values through switchOn and through read, with a fresh FakeEnvironment for each;
 * the second changes the environment after read, expects the value to stay as it was, and checks
 * the text made from it.
 */
#include "App/Capabilities.h"

#include "Platform/Sim/SimServices.h"

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Platform::Sim::FakeEnvironment;

TEST(Capabilities, ASwitchIsOnOnlyForExactlyOne)
{
    const struct {
        std::optional<QString> value;
        bool on;
    } rows[] = {{QStringLiteral("1"), true},   {QStringLiteral("true"), false}, {QStringLiteral("0"), false},
                {QStringLiteral("1 "), false}, {QStringLiteral(" 1"), false},   {QString(), false},
                {std::nullopt, false}};
    for (const auto &row : rows) {
        FakeEnvironment env;
        // Nullopt leaves the variable out altogether, while QString() inserts it with an empty
        // value; both must read as off.
        if (row.value)
            env.variables.insert(QStringLiteral("VELTO_FORCE_LEGACY"), *row.value);
        EXPECT_EQ(Capabilities::switchOn(env, QStringLiteral("VELTO_FORCE_LEGACY")), row.on)
            << row.value.value_or(QStringLiteral("<unset>")).toStdString();
        // The sample history reads its variable by the same rule.
        FakeEnvironment samples;
        if (row.value)
            samples.variables.insert(QStringLiteral("VELTO_SAMPLE_HISTORY"), *row.value);
        EXPECT_EQ(Capabilities::read(samples).sampleHistory(), row.on)
            << row.value.value_or(QStringLiteral("<unset>")).toStdString();
    }
}

TEST(Capabilities, SwitchesAreReadOnceAndTheLineTellsWhatRuns)
{
    FakeEnvironment env;
    env.variables.insert(QStringLiteral("VELTO_FORCE_LEGACY"), QStringLiteral("1"));
    env.os = {QStringLiteral("Debian"), 6, 1, 0};
    const Capabilities capabilities = Capabilities::read(env);
    env.variables.clear();
    env.os = {QStringLiteral("Debian"), 7, 0, 0}; // later changes count from the next process only
    EXPECT_TRUE(capabilities.forceLegacy());
    EXPECT_FALSE(capabilities.sampleHistory());
    EXPECT_FALSE(capabilities.current());
    // From {"Debian", 6, 1, 0} only the first two numbers reach the line, as "6.1"; the switch set
    // to "1" adds "(forced legacy)".
    EXPECT_EQ(capabilities.line(), QStringLiteral("Linux 6.1: glass false, on-device speech false (forced legacy)"));
    EXPECT_EQ(Capabilities::lineFor(QStringLiteral("Linux"), 6, 12, true, false),
              QStringLiteral("Linux 6.12: glass true, on-device speech true"));
}
