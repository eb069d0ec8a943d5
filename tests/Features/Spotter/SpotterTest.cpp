#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include "ChatService.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;

struct LabelCase {
    quint32 modifiers;
    const char *key;
    const char *label;
};

class SpotterShortcutLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(SpotterShortcutLabel, WritesTheDesktopsKeyNamesWithCommandAsSuper)
{
    // The key code 42 is the same in all cases and must not show in the label, which comes from
    // the modifiers and the key text alone.
    const SpotterShortcut s{42, GetParam().modifiers, QString::fromUtf8(GetParam().key)};
    EXPECT_EQ(s.label(), QString::fromUtf8(GetParam().label));
}

// The bits are 0x100 for Super, 0x1000 for Ctrl, 0x800 for Alt and 0x200 for Shift, written in
// that order whatever their value: 0x300 is 0x100 | 0x200 and gives "Super+Shift+". The return
// sign is spelled out as "Return", while a key text without a name of its own, such as "Nokey", is
// kept.
INSTANTIATE_TEST_SUITE_P(Masks, SpotterShortcutLabel,
                         ::testing::Values(LabelCase{0x100, "\\", "Super+\\"}, LabelCase{0x300, "\\", "Super+Shift+\\"},
                                           LabelCase{0x1000 | 0x800 | 0x200 | 0x100, "R", "Super+Ctrl+Alt+Shift+R"},
                                           LabelCase{0, "F5", "F5"}, LabelCase{0x1000 | 0x800, "↩", "Ctrl+Alt+Return"},
                                           LabelCase{0x800, "Nokey", "Alt+Nokey"}));

TEST(SpotterController, OffersNoTourWhileNotAllowedAndSignsOutQuietly)
{
    Platform::UserDefaults defaults;
    defaults.set(QStringLiteral("onboardingDone"), true);
    defaults.set(QStringLiteral("cueModeID"), QStringLiteral("sales"));
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    settings.setSpotterOn(true);
    CaptureStore capture;
    SpotterController spotter(&settings, &capture, APIClient(), &defaults);

    Testing::runTask(spotter.signedIn());
    EXPECT_FALSE(spotter.allowed());
    // Onboarding is stored as done and Spotter is switched on, but the account is not allowed, so
    // the offer must open nothing.
    spotter.offerGuide();
    EXPECT_FALSE(spotter.learning());
    EXPECT_FALSE(spotter.visible());

    // The modes come from the defaults it was given.
    EXPECT_EQ(spotter.modes()->selected().name, QStringLiteral("Sales"));

    spotter.setLearn(SpotterLearnFlow{});
    // Leaves a half-typed question and an open window behind, so that signing out has something to
    // clear.
    spotter.store()->setInput(QStringLiteral("Half a question"));
    spotter.open(false);
    EXPECT_TRUE(spotter.visible());
    spotter.signedOut();
    EXPECT_FALSE(spotter.visible());
    EXPECT_FALSE(spotter.learning());
    EXPECT_TRUE(spotter.store()->input().isEmpty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("cueKeys"))); // the defaults are not written
    spotter.showSettings();                                     // the initial callback does nothing
}

TEST(SpotterController, QuestionsReadTheScreenOnlyWhileTheSettingAllowsIt)
{
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Standin::installChat(server, std::make_shared<Standin::NotesBook>(),
                         Standin::bearerOwner("t", QStringLiteral("usr_ada")));
    Platform::QtHttpTransport transport;
    const APIClient api(Backend::BaseUrls::at(server.baseUrl()), &transport,
                        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    CaptureStore capture;
    SpotterController spotter(&settings, &capture, api, &defaults);
    SpotterStore *store = spotter.store();

    // One controller serves both rounds, so the second shows that a changed setting counts from
    // the next question on, without building anything anew.
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "switched off");
        settings.setSpotterScreen(allowed);
        QList<SpotterStore::Phase> phases;
        const auto seen = QObject::connect(store, &SpotterStore::phaseChanged, [&] { phases << store->phase(); });
        // Nothing is typed, and the question still goes out: the store puts its standing request
        // in place of the empty text.
        store->ask();
        ASSERT_TRUE(Testing::waitUntil([&] { return !store->busy(); }));
        // The handler writes to the list of this round by reference, so it has to be gone before
        // the list is, or the next round's signals would reach a dead object.
        QObject::disconnect(seen);
        EXPECT_EQ(phases.first() == SpotterStore::Phase::readingScreen(), allowed);
        // No window can be read yet: the question goes without one.
        EXPECT_EQ(store->phase(), SpotterStore::Phase::done());
        EXPECT_FALSE(store->usedScreen());
    }
}
