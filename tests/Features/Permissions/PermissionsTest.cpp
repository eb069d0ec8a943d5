// Permission fixes open the desktop's settings, or say what to do by hand.

#include "Features/Permissions/Permissions.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Sim/SimAudio.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using Panel = Permissions::Panel;

namespace {

// Runs each pane with a settings opener that succeeds and one that fails. The call succeeds only
// if the pane has a panel and the panel opened. For the microphone with a failing opener, the
// panel is tried, the result is false, and one help text is told.
TEST(Permissions, EachPaneOpensItsPanelOrExplains)
{
    const struct {
        const char *pane;
        // Empty for a pane that has no panel. The opener must then not be called at all, and help
        // appears even in the round where it would succeed.
        std::optional<Panel> panel;
    } rows[] = {
        {"Privacy_Microphone", Panel::microphone},
        {"Privacy_Accessibility", Panel::accessibility},
        {"Privacy_ScreenCapture", std::nullopt},
    };
    for (const auto &row : rows) {
        for (bool opens : {true, false}) {
            QList<Panel> opened;
            Permissions permissions(nullptr, [&](Panel panel) {
                opened << panel;
                return opens;
            });
            QSignalSpy helpChanged(&permissions, &Permissions::helpChanged);
            const bool done = permissions.openSettings(QString::fromLatin1(row.pane));
            EXPECT_EQ(opened, row.panel ? QList<Panel>{*row.panel} : QList<Panel>{}) << row.pane;
            EXPECT_EQ(done, opens && row.panel) << row.pane;
            // Something always happens: a panel opens, or the help says what to do.
            EXPECT_EQ(permissions.help().isEmpty(), done) << row.pane << " " << opens;
            // On success the help was empty and stays so, which is no change and gives no signal.
            EXPECT_EQ(helpChanged.size(), done ? 0 : 1);
            EXPECT_FALSE(permissions.help().contains(QLatin1String("System Settings")));
        }
    }
}

TEST(Permissions, AnOpenedPanelClearsEarlierHelp)
{
    bool opens = false;
    // Captures opens by reference, so the same holder sees the first call fail and the second
    // succeed. The help from the first must not outlive the second.
    Permissions permissions(nullptr, [&](Panel) { return opens; });
    EXPECT_FALSE(permissions.openSettings(QStringLiteral("Privacy_Accessibility")));
    EXPECT_FALSE(permissions.help().isEmpty());
    opens = true;
    EXPECT_TRUE(permissions.openSettings(QStringLiteral("Privacy_Accessibility")));
    EXPECT_TRUE(permissions.help().isEmpty());
}

TEST(Permissions, ADecidedMicrophoneOpensItsSettings)
{
    Platform::DesktopMicPermission mic;
    QList<Panel> opened;
    Permissions permissions(&mic, [&](Panel panel) {
        opened << panel;
        return true;
    });
    permissions.requestMicrophone();
    EXPECT_EQ(opened, QList<Panel>{Panel::microphone});
}

TEST(Permissions, GrantsAreToldOnlyWhenTheyChangeAndAllDoneNeedsAllThree)
{
    Platform::Sim::SimMicPermission mic;
    // Denied reads as not granted, which is what a new holder already says, so the first refresh
    // finds no change.
    mic.current = Platform::MicPermission::Status::denied;
    bool trusted = false;
    Permissions permissions(&mic, [](Panel) { return true; });
    // The first check is the one for accessibility. The others are left empty, and allDone() still
    // becomes true further down, so it doesn't depend on them.
    permissions.setChecks({[&] { return trusted; }, {}, {}, {}});
    QSignalSpy told(&permissions, &Permissions::grantsChanged);
    EXPECT_FALSE(permissions.microphone()) << "nothing is granted before the first read";
    permissions.refresh();
    EXPECT_EQ(told.count(), 0) << "nothing changed";

    // Both grants change before a single refresh, so they are told together and the count goes to
    // 1, not 2.
    mic.current = Platform::MicPermission::Status::authorised;
    trusted = true;
    permissions.refresh();
    EXPECT_EQ(told.count(), 1);
    EXPECT_FALSE(permissions.allDone()) << "system audio was never asked for";
    // Opening the settings counts as having asked. This completes allDone() without another
    // refresh and gives the second signal; the repeated reads after it add none.
    permissions.openSystemAudio();
    EXPECT_EQ(permissions.systemAudioGrant(), QStringLiteral("asked"));
    EXPECT_TRUE(permissions.allDone());
    EXPECT_EQ(told.count(), 2);
    permissions.refresh();
    permissions.refresh();
    EXPECT_EQ(told.count(), 2);
}

} // namespace
