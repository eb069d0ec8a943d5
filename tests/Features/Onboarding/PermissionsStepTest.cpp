// The permissions screen: its rows and "Continue" by the grants, each
// "Allow", the watch while shown, and telling dictation of Accessibility.

#include "Features/Onboarding/PermissionsStepModel.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "Support/ModelRoles.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

using namespace Velto;
using namespace std::chrono_literals;
using Probe = Platform::Sim::ScriptedPermissionProbe;
using PermissionRow = PermissionsStepModel::Row;

namespace {

// Runs the permissions step against a scripted probe, a fake clock and a defaults store in a
// temporary folder. The microphone and Accessibility come from the probe's states, system audio
// from the stored string "systemAudioGrant". A test sets both, builds a step with `make`, calls
// `show`, then moves the clock or changes the probe. The callbacks given to the step only count,
// so the tests judge it by those counters, the probe's own records and the rows it shows.
class PermissionsStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
    }
    std::unique_ptr<PermissionsStepModel> make()
    {
        // The ask only counts and ends at once, storing nothing itself, so a row that reads
        // allowed after "Allow" does so through the code under test.
        auto permissions = std::make_unique<Permissions>(&probe, Permissions::SystemAudio{services.defaults.get(),
                                                                                          [this]() -> QCoro::Task<> {
                                                                                              ++asks;
                                                                                              co_return;
                                                                                          }});
        PermissionsStepModel::Deps deps{std::move(permissions), clock, [this] { ++grantsChanged; }};
        return std::make_unique<PermissionsStepModel>(std::move(deps), [this] { ++nexts; });
    }
    void storeGrant(const QString &grant) { services.defaults->set(QStringLiteral("systemAudioGrant"), grant); }

    QTemporaryDir dir;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Probe probe;
    int asks = 0, grantsChanged = 0, nexts = 0;
};

} // namespace

TEST_F(PermissionsStepTest, ContinueAndEachRowFollowTheGrants)
{
    const struct {
        const char *name;
        // Microphone first, then Accessibility, then whether keys type without it; members left
        // out count as not granted in these rows.
        Probe::States states;
        std::optional<QString> grant;
        bool canContinue;
        bool allowed[3]; // microphone, system audio, Accessibility
    } rows[] = {
        {"nothing granted", {}, std::nullopt, false, {false, false, false}},
        {"everything granted", {true, true}, QStringLiteral("allowed"), true, {true, true, true}},
        {"system audio never asked", {true, true}, std::nullopt, false, {true, false, true}},
        {"system audio asked", {true, true}, QStringLiteral("asked"), true, {true, true, true}},
        // A known refusal is not shown as allowed, yet does not hold the user back.
        {"system audio refused", {true, true}, QStringLiteral("denied"), true, {true, false, true}},
        {"Accessibility missing, nothing types", {true, false}, QStringLiteral("asked"), false, {true, true, false}},
        // Without the accessibility bus keys still type: the row stays to be
        // allowed, but the user is not held back.
        {"Accessibility missing, keys type", {true, false, true}, QStringLiteral("asked"), true, {true, true, false}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The store outlives each pass. Without this, "system audio never asked" would still find
        // the "allowed" that the row before it stored.
        services.defaults->remove(QStringLiteral("systemAudioGrant"));
        if (row.grant)
            storeGrant(*row.grant);
        probe.set(row.states);
        nexts = 0;
        auto step = make();
        step->show();
        EXPECT_EQ(step->canContinue(), row.canContinue);
        const QAbstractItemModel &shown = *step->rowsModel();
        // Stops here on a wrong count, before the loop asks for rows that are not there.
        ASSERT_EQ(shown.rowCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Testing::role(shown, i, "allowed").toBool(), row.allowed[i]) << i;
        // Return and "Continue" go only when allowed to; "Skip for now" always does.
        EXPECT_EQ(step->proceed(), row.canContinue);
        EXPECT_EQ(nexts, row.canContinue ? 1 : 0);
        step->skip();
        // The count carries on from `proceed`: with nothing granted it goes 0, then 1; with
        // everything granted 1, then 2.
        EXPECT_EQ(nexts, row.canContinue ? 2 : 1);
    }
}

TEST_F(PermissionsStepTest, EachAllowCallsItsRequest)
{
    auto step = make();
    step->show();
    step->allow(PermissionRow::microphone);
    step->allow(PermissionRow::accessibility);
    // The whole list is compared, so order counts and no further request may slip in: the
    // microphone makes two calls, Accessibility one.
    EXPECT_EQ(probe.requests, (QStringList{"microphone", "open:microphone", "accessibility"}));

    step->allow(PermissionRow::systemAudio);
    EXPECT_EQ(asks, 1) << "the first ask starts the tap's question";
    EXPECT_TRUE(step->allowed(PermissionRow::systemAudio)) << "asked reads allowed at once";

    storeGrant(QStringLiteral("denied"));
    // The store was changed behind the step's back, so it takes a timed read of the watch to
    // notice the refusal.
    clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(step->allowed(PermissionRow::systemAudio));
    probe.requests.clear();
    // After a refusal "Allow" opens the settings instead of asking: the stored "denied" stays and
    // `asks` remains 1.
    step->allow(PermissionRow::systemAudio);
    EXPECT_EQ(probe.requests, QStringList{"open:systemAudio"});
    EXPECT_EQ(services.defaults->stringValue(QStringLiteral("systemAudioGrant")), QStringLiteral("denied"));
    EXPECT_EQ(asks, 1);
}

TEST_F(PermissionsStepTest, TheWatchRunsOnlyWhileTheStepIsShown)
{
    auto step = make();
    clock->advance(3s);
    EXPECT_EQ(probe.reads, 0) << "nothing is read before the step shows";
    step->show();
    // How many reads `show` makes is left open, so the later checks compare with this count and
    // not with a fixed number.
    const int shown = probe.reads;
    EXPECT_GT(shown, 0);
    clock->advance(1s);
    EXPECT_GT(probe.reads, shown);
    step->leave();
    const int left = probe.reads;
    clock->advance(5s);
    EXPECT_EQ(probe.reads, left);
    // No sleep left over means the watch has ended, and is not merely waking without reading.
    EXPECT_EQ(clock->pendingSleeps(), 0);
}

TEST_F(PermissionsStepTest, DictationHearsOfAccessibilityOnceAfterShowAndOnEveryFlip)
{
    // Accessibility is on before the step exists, so its first read already counts as news.
    probe.set({false, true});
    auto step = make();
    EXPECT_EQ(grantsChanged, 0);
    step->show();
    EXPECT_EQ(grantsChanged, 1) << "the first read finds it on";
    clock->advance(3s);
    probe.set({true, true});
    EXPECT_EQ(grantsChanged, 1) << "other grants and steady reads tell nothing";
    // The clock stands still here, so each flip has to reach the step as the probe is set. With
    // timed reads alone, off and on again would cancel out unseen; instead the count goes 1, 2, 3.
    probe.set({true, false});
    probe.set({true, true});
    EXPECT_EQ(grantsChanged, 3);
    step->leave();
    probe.set({true, false});
    clock->advance(2s);
    EXPECT_EQ(grantsChanged, 3) << "nothing after the step left";
}
