// The permissions holder over a scripted probe: what each read and request
// does, the remembered system-audio grant, and the once-a-second watch.

#include "Features/Permissions/Permissions.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace std::chrono_literals;
using Probe = Platform::Sim::ScriptedPermissionProbe;

namespace {

// Builds Permissions over a probe that answers from a script and notes its requests, with a
// system-audio request that only counts. The real defaults store of the simulated services sits
// behind it, so tests can compare what the holder says with what was remembered.
class PermissionsProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
    }
    // Each call gives a new holder over the same probe and defaults. A stored system-audio grant
    // therefore carries over from one holder to the next, while grants that were read do not. The
    // request counts itself and finishes without waiting for anything.
    std::unique_ptr<Permissions> make()
    {
        return std::make_unique<Permissions>(&probe, Permissions::SystemAudio{services.defaults.get(),
                                                                              [this]() -> QCoro::Task<> {
                                                                                  ++asks;
                                                                                  co_return;
                                                                              }});
    }
    // Reads the stored word itself, past the holder, and gives nullopt when the key is absent. The
    // two can differ: a stored "maybe" stays in place while the holder reports "unasked".
    std::optional<QString> stored() const { return services.defaults->stringValue(QStringLiteral("systemAudioGrant")); }

    QTemporaryDir dir;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Probe probe;
    int asks = 0;
};

} // namespace

// Each row sets a starting point, does one act with a new holder, then compares the grants, the
// stored word and the exact list of requests. The order in that list counts: opening accessibility
// asks first and opens the settings second.
TEST_F(PermissionsProbeTest, EachReadAndRequestDoesWhatItsCaseSays)
{
    enum class Act {
        none,
        refresh,
        requestMicrophone,
        requestSystemAudio,
        openSystemAudio,
        requestAccessibility,
        openAccessibility
    };
    const struct Row {
        const char *name;
        // The values stand for microphone, accessibility, posting keys and screen recording, in
        // that order. Rows that give only the first two leave the others at their defaults.
        Probe::States states;
        // Decides what a microphone request does. When true, the probe is only asked; when false,
        // asking can change nothing, so the settings are opened as well.
        bool undecided;
        std::optional<QString> grantBefore;
        Act act;
        bool allDone;
        // What the holder reports, as opposed to grantAfter, which is what the defaults hold.
        // Opening system audio turns a missing word into "asked" but leaves "denied" alone, so a
        // known refusal is not lost.
        QString grant;
        std::optional<QString> grantAfter;
        QStringList requests;
        int asks;
    } rows[] = {
        {"a new holder reads nothing until refreshed",
         {true, true, true, true},
         false,
         QStringLiteral("asked"),
         Act::none,
         false,
         QStringLiteral("unasked"),
         QStringLiteral("asked"),
         {},
         0},
        {"system audio never asked holds everything back",
         {true, true},
         false,
         std::nullopt,
         Act::refresh,
         false,
         QStringLiteral("unasked"),
         std::nullopt,
         {},
         0},
        {"asking for system audio settles it at once",
         {true, true},
         false,
         std::nullopt,
         Act::requestSystemAudio,
         true,
         QStringLiteral("asked"),
         QStringLiteral("asked"),
         {},
         1},
        {"a known refusal still counts as settled",
         {true, true},
         false,
         QStringLiteral("denied"),
         Act::refresh,
         true,
         QStringLiteral("denied"),
         QStringLiteral("denied"),
         {},
         0},
        {"a decided microphone opens its settings",
         {true, false},
         false,
         std::nullopt,
         Act::requestMicrophone,
         false,
         QStringLiteral("unasked"),
         std::nullopt,
         {"microphone", "open:microphone"},
         0},
        {"an undecided microphone is asked, no settings",
         {},
         true,
         std::nullopt,
         Act::requestMicrophone,
         false,
         QStringLiteral("unasked"),
         std::nullopt,
         {"microphone"},
         0},
        {"asking system audio again opens its settings only",
         {},
         false,
         QStringLiteral("asked"),
         Act::requestSystemAudio,
         false,
         QStringLiteral("asked"),
         QStringLiteral("asked"),
         {"open:systemAudio"},
         0},
        {"opening system audio keeps a refusal",
         {},
         false,
         QStringLiteral("denied"),
         Act::openSystemAudio,
         false,
         QStringLiteral("denied"),
         QStringLiteral("denied"),
         {"open:systemAudio"},
         0},
        {"opening system audio never asked stores asked",
         {},
         false,
         std::nullopt,
         Act::openSystemAudio,
         false,
         QStringLiteral("asked"),
         QStringLiteral("asked"),
         {"open:systemAudio"},
         0},
        {"an unknown stored word reads unasked",
         {},
         false,
         QStringLiteral("maybe"),
         Act::refresh,
         false,
         QStringLiteral("unasked"),
         QStringLiteral("maybe"),
         {},
         0},
        {"asking for accessibility opens nothing",
         {},
         false,
         std::nullopt,
         Act::requestAccessibility,
         false,
         QStringLiteral("unasked"),
         std::nullopt,
         {"accessibility"},
         0},
        {"opening accessibility asks, then opens its settings",
         {},
         false,
         std::nullopt,
         Act::openAccessibility,
         false,
         QStringLiteral("unasked"),
         std::nullopt,
         {"accessibility", "open:accessibility"},
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Removed first, so that a row without a word really starts with none and not with what
        // the row before stored.
        services.defaults->remove(QStringLiteral("systemAudioGrant"));
        if (row.grantBefore)
            services.defaults->set(QStringLiteral("systemAudioGrant"), *row.grantBefore);
        probe.set(row.states);
        probe.microphoneUndecided = row.undecided;
        // Cleared after the probe is set and before the holder is made, so the list holds only
        // what this row's act causes.
        probe.requests.clear();
        asks = 0;
        auto permissions = make();
        switch (row.act) {
        case Act::none: break;
        case Act::refresh: permissions->refresh(); break;
        case Act::requestMicrophone: permissions->requestMicrophone(); break;
        // Refreshes first because allDone() also needs the microphone and accessibility, which a
        // new holder has not read. The row that expects true would otherwise fail for that reason
        // and not because of system audio.
        case Act::requestSystemAudio:
            permissions->refresh();
            permissions->requestSystemAudio();
            break;
        case Act::openSystemAudio: permissions->openSystemAudio(); break;
        case Act::requestAccessibility: permissions->requestAccessibility(); break;
        case Act::openAccessibility: permissions->openAccessibility(); break;
        }
        // Runs the event loop so that anything the request leaves for later is done before the
        // results are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(permissions->allDone(), row.allDone);
        EXPECT_EQ(permissions->systemAudioGrant(), row.grant);
        EXPECT_EQ(stored(), row.grantAfter);
        EXPECT_EQ(probe.requests, row.requests);
        EXPECT_EQ(asks, row.asks);
        // In this row the probe grants everything and "asked" is stored, yet each getter must say
        // false: making a holder reads neither the probe nor the defaults.
        if (row.act == Act::none) {
            EXPECT_FALSE(permissions->microphone());
            EXPECT_FALSE(permissions->accessibility());
            EXPECT_FALSE(permissions->postEvents());
            EXPECT_FALSE(permissions->screenRecording());
        }
    }
}

// enoughToStart() accepts posting keys in place of accessibility, while allDone() insists on
// accessibility. With {true, false, true} the first is true and the second false. Without a
// microphone neither holds.
TEST_F(PermissionsProbeTest, WithoutAccessibilityTheFirstRunGoesOnWhereKeysStillTypeAndSettingsStillMarksIt)
{
    // {microphone, accessibility, posting keys}: a desktop without the
    // accessibility bus still types by keys.
    const struct {
        Probe::States states;
        bool enough, all;
    } rows[] = {
        {{true, true, true}, true, true},
        {{true, false, true}, true, false},
        {{true, false, false}, false, false},
        {{false, false, true}, false, false},
    };
    for (const auto &row : rows) {
        probe.set(row.states);
        auto permissions = make();
        permissions->refresh();
        // System audio has to be settled in every round, or it would keep allDone() false. The
        // first round stores "asked" and the later ones find it there, which settles it just as
        // well.
        permissions->requestSystemAudio();
        QCoreApplication::processEvents();
        EXPECT_EQ(permissions->enoughToStart(), row.enough);
        EXPECT_EQ(permissions->allDone(), row.all);
    }
}

TEST_F(PermissionsProbeTest, TheServiceGetsFourGrantsAndNoSystemAudio)
{
    probe.set({true, false, true, false});
    auto permissions = make();
    permissions->refresh();
    const QList<std::pair<QString, bool>> expected{{QStringLiteral("microphone"), true},
                                                   {QStringLiteral("accessibility"), false},
                                                   {QStringLiteral("postEvents"), true},
                                                   {QStringLiteral("screenRecording"), false}};
    // Compares a list of pairs, so the names and their order are both fixed. Neighbouring values
    // differ, so an answer that slipped by one place would show.
    EXPECT_EQ(permissions->asDictionary(), expected);
}

TEST_F(PermissionsProbeTest, OnlyAChangeIsToldAndTheProbesNewsShowsAtOnce)
{
    auto permissions = make();
    // Done before the spy is attached, so the first read can't be counted as a change.
    permissions->refresh();
    QSignalSpy told(permissions.get(), &Permissions::grantsChanged);
    permissions->refresh();
    permissions->refresh();
    EXPECT_EQ(told.count(), 0) << "a steady refresh tells nothing";

    // Two grants change together and must give one signal. No refresh is called and the clock is
    // not moved, so the probe's own news has to trigger the read.
    probe.set({true, true});
    EXPECT_EQ(told.count(), 1) << "the probe's change is read without waiting for a tick";
    EXPECT_TRUE(permissions->microphone());
    EXPECT_TRUE(permissions->accessibility());
}

TEST_F(PermissionsProbeTest, TheWatchTicksEverySecondAndTwoStartsLeaveOneWatchThatStops)
{
    auto permissions = make();
    permissions->startWatching(clock);
    permissions->startWatching(clock);
    // Taken after both starts, so reads made while starting don't count towards the second that
    // follows.
    const int afterStart = probe.reads;
    // Two watches side by side would make ten reads here instead of five. The clock is a fake, so
    // no real time passes.
    clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.reads - afterStart, 5) << "one watch, one read of each of the five states per second";

    permissions->stopWatching();
    EXPECT_FALSE(permissions->watching());
    // The count is taken again after stopping. A watch that went on would add 25 reads in the five
    // seconds below, and one left over from the first start would show up in the same way.
    const int afterStop = probe.reads;
    clock->advance(5s);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.reads, afterStop) << "no watch is left running";
}
