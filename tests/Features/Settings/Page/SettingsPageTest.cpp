// The settings page over doubles: the tab type, which tabs are listed and
// badged, the pane switch, the permission rows and their requests, the
// polling, the choice rows' conversions and the login switch on a real
// autostart folder.

#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/GeneralPane.h"
#include "Features/Settings/Page/MeetingsPane.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Page/SettingsPageModel.h"
#include "Features/Shell/SettingsTab.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/ModelRoles.h"
#include "Support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtTest/QSignalSpy>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace Velto;
using namespace std::chrono_literals;
using States = Platform::Sim::ScriptedPermissionProbe::States;

// Checks the settings page from its plain conversions up to its live panes. Tab, section and
// choice mappings are tested as tables, while the fixture wires a host to a scripted probe, a fake
// autostart and a fake clock; a page model takes the host and a general pane takes the page. A
// test changes an input and reads the result from row roles, pane getters or stored settings. The
// page polls only between `show()` and `leave()`, so a change that no signal announces needs a
// shown page and an advanced clock. One test swaps the fake autostart for real entries in
// temporary folders.
TEST(SettingsTab, RawValuesAreTheTitlesComparedExactly)
{
    const std::pair<const char *, std::optional<SettingsTab>> cases[] = {
        {"General", SettingsTab::general},   {"Dictation", SettingsTab::dictation},
        {"Meetings", SettingsTab::meetings}, {"Spotter", SettingsTab::spotter},
        {"Account", SettingsTab::account},   {"general", std::nullopt},
        {"ACCOUNT", std::nullopt},           {"", std::nullopt},
        {"General ", std::nullopt},
    };
    for (const auto &[raw, tab] : cases) {
        EXPECT_EQ(settingsTabFromRaw(QString::fromLatin1(raw)), tab) << raw;
        if (tab) {
            // The way back is checked only for real tabs, as nullopt has no raw value to return.
            EXPECT_EQ(rawValue(*tab), QString::fromLatin1(raw));
        }
    }
}

TEST(SettingsTab, ASettingOpensTheTabThatHoldsIt)
{
    // Ids are compared exactly, and those that match no setting open dictation. "account" and
    // "General" look like tabs but are not setting ids, so they land there too, as do "Calls" and
    // "calls " with its trailing space.
    const std::pair<const char *, SettingsTab> cases[] = {
        {"calls", SettingsTab::meetings},
        {"hideMeetingPanels", SettingsTab::meetings},
        {"launchAtLogin", SettingsTab::general},
        {"autoUpdate", SettingsTab::general},
        {"update", SettingsTab::general},
        {"spotter", SettingsTab::spotter},
        {"", SettingsTab::dictation},
        {"Calls", SettingsTab::dictation},
        {"account", SettingsTab::dictation},
        {"handsFree", SettingsTab::dictation},
        {"calls ", SettingsTab::dictation},
        {"General", SettingsTab::dictation},
    };
    for (const auto &[id, tab] : cases)
        EXPECT_EQ(settingsTabFromSettingID(QString::fromLatin1(id)), tab) << id;
}

TEST(SettingsPageModel, SpotterIsListedOnlyWhileAllowedAndOnlyGeneralIsBadged)
{
    using T = SettingsTab;
    // Order matters, because these lists are the rail's rows. Spotter goes in before account,
    // which moves account from row 3 to row 4.
    EXPECT_EQ(SettingsPageModel::sections(false), (QList<T>{T::general, T::dictation, T::meetings, T::account}));
    EXPECT_EQ(SettingsPageModel::sections(true),
              (QList<T>{T::general, T::dictation, T::meetings, T::spotter, T::account}));
    EXPECT_EQ(SettingsPageModel::badges(false), (QSet<T>{T::general}));
    EXPECT_TRUE(SettingsPageModel::badges(true).isEmpty());
    // Only a spotter tab that is not allowed is replaced, by general; the other tabs pass through
    // whatever the flag says.
    const std::tuple<T, bool, T> panes[] = {
        {T::spotter, false, T::general},  {T::spotter, true, T::spotter},      {T::account, false, T::account},
        {T::meetings, true, T::meetings}, {T::dictation, false, T::dictation},
    };
    for (const auto &[tab, allowed, pane] : panes)
        EXPECT_EQ(SettingsPageModel::pane(tab, allowed), pane) << rawValue(tab).toStdString() << allowed;
}

namespace {

// Holds the fakes and one host with a page attached but not yet shown, so a test decides when
// polling starts. Members are destroyed in reverse order: the page goes before the host, and the
// host before the objects its Deps point at. A new dependency therefore belongs above `host`.
class SettingsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsPageHost::Deps deps;
        deps.settings = &settings;
        deps.autostart = &autostart;
        deps.clock = &clock;
        // Each call builds a new Permissions over the same probe and defaults, so separate pages
        // work from the same scripted state.
        deps.makePermissions = [this] {
            // The coroutine only counts its runs and never suspends, so a caller that awaits it
            // needs no event loop to go on.
            Permissions::SystemAudio audio{&defaults, [this]() -> QCoro::Task<> {
                                               ++taps;
                                               co_return;
                                           }};
            return std::make_unique<Permissions>(&probe, std::move(audio));
        };
        deps.refreshDictation = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        // Read at call time, so a test can flip the plain bool later. The flip itself tells
        // nobody: `spotterAllowedChanged` has to be emitted after it.
        deps.spotterAllowed = [this] { return spotterAllowed; };
        deps.navigation = &navigation;
        host = std::make_unique<SettingsPageHost>(std::move(deps));
        page.setHost(host.get());
    }

    // Returns one flag per rail row, so a comparison covers the number of rows as well as the
    // selected one: four while spotter is hidden, five once it is listed.
    QList<bool> railSelection()
    {
        QList<bool> out;
        for (int row = 0; row < page.sectionsModel()->rowCount(); ++row)
            out << Testing::role(*page.sectionsModel(), row, "selected").toBool();
        return out;
    }

    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    // Takes pointers to the two members above, which must stay declared before it.
    Settings settings{&defaults, &autostart};
    Platform::Sim::ScriptedPermissionProbe probe;
    int taps = 0;
    int refreshes = 0;
    bool spotterAllowed = false;
    Navigation navigation;
    std::unique_ptr<SettingsPageHost> host;
    SettingsPageModel page;
};

} // namespace

TEST_F(SettingsPageFixture, TheBadgeFollowsWhatCountsAndNotEventPostingOrScreenRecording)
{
    struct Case {
        States states;
        const char *grant;
        bool badge;
    };
    // The first two states and the grant decide the badge. {true, true, false, false} with "asked"
    // gives none although the last two are off, while {true, false, true, true} with "allowed"
    // gives one. A "denied" grant counts as settled; "unasked" and an unknown word such as
    // "surprise" do not.
    const Case cases[] = {
        {{true, true, false, false}, "asked", false},   {{true, true, false, false}, "denied", false},
        {{true, true, true, true}, "allowed", false},   {{true, true, true, true}, "unasked", true},
        {{true, false, true, true}, "allowed", true},   {{false, true, true, true}, "allowed", true},
        {{true, true, false, false}, "surprise", true},
    };
    page.show();
    for (const Case &c : cases) {
        defaults.set(QStringLiteral("systemAudioGrant"), QString::fromLatin1(c.grant));
        probe.set(c.states);
        // One poll interval lets the page read the new grant and states. The badge set and the
        // role of row 0, which is general, must then agree.
        clock.advance(1s);
        EXPECT_EQ(page.badges().contains(SettingsTab::general), c.badge) << c.grant;
        EXPECT_EQ(Testing::role(*page.sectionsModel(), 0, "badge").toBool(), c.badge);
    }
}

TEST_F(SettingsPageFixture, TheBadgeGoesWithinASecondOfTheLastGrantAndPollingEndsWithThePage)
{
    EXPECT_TRUE(page.badges().contains(SettingsTab::general)) << "a fresh holder has read nothing";
    probe.set({true, true, false, false});
    page.show();
    EXPECT_TRUE(page.badges().contains(SettingsTab::general)) << "system audio was never asked";

    // Granted where no signal tells: only the poll sees it.
    defaults.set(QStringLiteral("systemAudioGrant"), QStringLiteral("asked"));
    // The two steps add up to exactly one interval: the badge still stands at 999 ms and goes at
    // 1000 ms, which pins the poll to one second.
    clock.advance(999ms);
    EXPECT_TRUE(page.badges().contains(SettingsTab::general));
    clock.advance(1ms);
    EXPECT_TRUE(page.badges().isEmpty());

    page.leave();
    EXPECT_FALSE(page.watching());
    // Counting the probe's reads shows that the timer really stopped; an unchanged badge would
    // look the same with polling still running.
    const int reads = probe.reads;
    clock.advance(5s);
    EXPECT_EQ(probe.reads, reads) << "no polling while the page is gone";

    page.show();
    EXPECT_TRUE(page.watching());
    EXPECT_GT(probe.reads, reads) << "a fresh read on return";
    // A second count is taken because `show()` has just read without any clock step. Only a rise
    // above this one proves that polling runs again.
    const int shown = probe.reads;
    clock.advance(1s);
    EXPECT_GT(probe.reads, shown);
}

TEST_F(SettingsPageFixture, EachShowRefreshesTheDictationStore)
{
    page.show();
    page.leave();
    page.show();
    EXPECT_EQ(refreshes, 2);
}

TEST_F(SettingsPageFixture, TheRailWritesTheTabAndASpotterSelectionShowsGeneralUntilAllowed)
{
    QSignalSpy changed(&page, &SettingsPageModel::changed);
    // `select()` takes the title "Meetings", while `paneName()` answers in lower case. The pane's
    // own name is therefore not accepted back, as the "account" call below shows by leaving the
    // tab alone.
    page.select(QStringLiteral("Meetings"));
    EXPECT_EQ(navigation.settingsTab(), SettingsTab::meetings);
    EXPECT_EQ(page.paneName(), QStringLiteral("meetings"));
    EXPECT_EQ(railSelection(), (QList<bool>{false, false, true, false}));
    page.select(QStringLiteral("account")); // not a raw value
    EXPECT_EQ(navigation.settingsTab(), SettingsTab::meetings);

    // The navigation keeps spotter while the page falls back to general. No rail row is selected
    // then, since spotter is not listed and general was not chosen. Once spotter is allowed, the
    // kept tab takes effect without a new selection.
    navigation.setSettingsTab(SettingsTab::spotter); // set by another feature
    EXPECT_EQ(page.paneName(), QStringLiteral("general"));
    EXPECT_EQ(railSelection(), (QList<bool>{false, false, false, false}));

    spotterAllowed = true;
    emit host->spotterAllowedChanged();
    EXPECT_EQ(page.paneName(), QStringLiteral("spotter"));
    EXPECT_EQ(railSelection(), (QList<bool>{false, false, false, true, false}));
    // A lower bound for the rail selection, the tab set on the navigation and the change of
    // permission; further emissions are accepted.
    EXPECT_GE(changed.count(), 3);
}

TEST_F(SettingsPageFixture, EachPermissionRowShowsOnOrAllowAndAllowAsksWhatItsStateCallsFor)
{
    struct Case {
        GeneralPane::Row row;
        States states;
        const char *grant;
        bool undecided;
        bool on;
        QStringList requests; ///< the probe's, after "Allow"
        const char *grantAfter;
        int taps;
    };
    using R = GeneralPane::Row;
    // An undecided microphone is only asked for, while a decided one that is off is asked for and
    // has its settings opened too. Unasked system audio runs the tap once and becomes "asked",
    // which already counts as on. A denied one opens the settings and stays "denied".
    const Case cases[] = {
        {R::microphone, {false, false}, "unasked", true, false, {"microphone"}, "unasked", 0},
        {R::microphone, {false, false}, "unasked", false, false, {"microphone", "open:microphone"}, "unasked", 0},
        {R::microphone, {true, false}, "unasked", false, true, {}, "unasked", 0},
        {R::accessibility, {true, false, true, true}, "unasked", false, false, {"accessibility"}, "unasked", 0},
        {R::accessibility, {false, true, false, false}, "unasked", false, true, {}, "unasked", 0},
        {R::systemAudio, {true, true}, "unasked", false, false, {}, "asked", 1},
        {R::systemAudio, {true, true}, "asked", false, true, {}, "asked", 0},
        {R::systemAudio, {true, true}, "allowed", false, true, {}, "allowed", 0},
        {R::systemAudio, {true, true}, "denied", false, false, {"open:systemAudio"}, "denied", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.row) << " " << c.grant);
        probe.set(c.states);
        probe.microphoneUndecided = c.undecided;
        // The probe, the counter and the defaults belong to the fixture and carry over between
        // cases, so they are reset before the new page reads them.
        probe.requests.clear();
        taps = 0;
        defaults.set(QStringLiteral("systemAudioGrant"), QString::fromLatin1(c.grant));
        // A new page per case takes its first readings in `show()`, so this case's values arrive
        // without a clock step.
        SettingsPageModel shown;
        shown.setHost(host.get());
        shown.show();
        GeneralPane pane;
        pane.setPage(&shown);
        ASSERT_EQ(Testing::role(*pane.rowsModel(), int(c.row), "on").toBool(), c.on);
        // "Allow" is pressed only on a row that is off. For a row that is on, the checks below
        // confirm that merely showing it asks for nothing and leaves the grant alone.
        if (!c.on)
            pane.allow(int(c.row));
        EXPECT_EQ(probe.requests, c.requests);
        EXPECT_EQ(shown.permissions()->systemAudioGrant(), QString::fromLatin1(c.grantAfter));
        // The stored value is checked besides the holder's own, because later pages start from the
        // defaults. A missing key turns into an empty string, which matches none of the expected
        // grants.
        EXPECT_EQ(defaults.stringValue(QStringLiteral("systemAudioGrant")).value_or(QString()),
                  QString::fromLatin1(c.grantAfter));
        EXPECT_EQ(taps, c.taps);
    }
}

TEST_F(SettingsPageFixture, ThePermissionRowsAreNamedAsShown)
{
    GeneralPane pane;
    pane.setPage(&page);
    QStringList titles, notes;
    // The row order is part of the contract: other tests use the `GeneralPane::Row` values as
    // indexes into this model.
    for (int row = 0; row < pane.rowsModel()->rowCount(); ++row) {
        titles << Testing::role(*pane.rowsModel(), row, "title").toString();
        notes << Testing::role(*pane.rowsModel(), row, "note").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Microphone", "Accessibility", "System audio"}));
    EXPECT_EQ(notes, (QStringList{"", "Types your words", "Hears the other side of a call"}));
}

TEST_F(SettingsPageFixture, AnAllowThatDidNotHoldSaysWhyInTheAccessibilityRow)
{
    GeneralPane pane;
    pane.setPage(&page);
    // Fetches the role anew on each call, so the same lambda serves before and after the probe
    // changes.
    const auto row = [&](const char *name) {
        return Testing::role(*pane.rowsModel(), GeneralPane::accessibility, name);
    };
    const QString why =
        QStringLiteral("No accessibility bus on this computer: install at-spi2-core, then log out of the "
                       "desktop and back in.");
    // The page is never shown and the clock never moves in this test, so the row and the help text
    // must follow the probe without the poll.
    probe.setProblem(why);
    EXPECT_FALSE(row("on").toBool()) << "never shown as allowed";
    EXPECT_EQ(row("note").toString(), why);
    EXPECT_EQ(page.permissions()->help(), why);

    // Once it holds, the row is on with its usual note and the words go.
    probe.setProblem({});
    probe.set({.accessibility = true});
    EXPECT_TRUE(row("on").toBool());
    EXPECT_EQ(row("note").toString(), "Types your words");
    EXPECT_TRUE(page.permissions()->help().isEmpty());
}

TEST_F(SettingsPageFixture, OpenAtLoginIsReadFromTheItemAndARefusalKeepsItOffWithTheReason)
{
    autostart.on = true;
    GeneralPane pane;
    pane.setPage(&page);
    EXPECT_TRUE(pane.launchAtLogin());

    // Changed elsewhere: the pane shows it when it comes on screen again.
    autostart.on = false;
    // Still true, because the pane keeps the value it last read; setting the fake's field directly
    // does not update it. `reread()` is what fetches the new state.
    EXPECT_TRUE(pane.launchAtLogin());
    pane.reread();
    EXPECT_FALSE(pane.launchAtLogin()) << "the entry went off";

    // With a refusal set, the pane must show the state the item really has and not the one
    // requested. The reason "no room" ends up behind the fixed prefix in the settings' error text.
    autostart.refusal = QStringLiteral("no room");
    pane.setLaunchAtLogin(true);
    EXPECT_FALSE(pane.launchAtLogin());
    EXPECT_EQ(settings.launchAtLoginErrorText(), QStringLiteral("Linux didn't allow that: no room"));

    autostart.refusal.reset();
    pane.setLaunchAtLogin(true);
    EXPECT_TRUE(pane.launchAtLogin());
    // A later success has to clear the stored error, or the old reason would stay beside a switch
    // that is on.
    EXPECT_EQ(settings.launchAtLoginError(), std::nullopt);
}

namespace {

/// A folder nothing can write to: a read-only mount where the test may
/// mount (root ignores file modes), else a folder without write permission.
class ReadOnlyFolder {
public:
    // The folder is created first, because mounting and changing the mode both need an existing
    // path. If the mount is not permitted or fails, the constructor falls back to mode 0555, which
    // allows listing and entering but not creating files.
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QDir().mkpath(path);
        const QByteArray where = QFile::encodeName(path);
        if (Testing::detail::privateMounts)
            m_mounted = ::mount("velto-test", where.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!m_mounted)
            ::chmod(where.constData(), 0555);
    }
    // Undoes whichever of the two was applied. An object of this class has to be declared after
    // the temporary folder it locks, so that it is destroyed first and the folder can then be
    // removed.
    ~ReadOnlyFolder()
    {
        const QByteArray where = QFile::encodeName(m_path);
        if (m_mounted)
            ::umount(where.constData());
        else
            ::chmod(where.constData(), 0755);
    }

private:
    QString m_path;
    // Set only when the mount succeeded, so it also tells the destructor which step to reverse.
    bool m_mounted = false;
};

} // namespace

TEST_F(SettingsPageFixture, OpenAtLoginWritesAndRemovesTheAutostartEntryAndAReadOnlyFolderRefuses)
{
    QTemporaryDir config;
    Platform::XdgAutostart item(config.path() + QStringLiteral("/autostart"), QStringLiteral("/opt/velto/velto"));
    // Starts from a copy of the fixture's Deps and replaces autostart and settings as a pair. Both
    // must use the same item, otherwise the pane could read one entry while the settings write
    // another.
    SettingsPageHost::Deps deps = host->deps();
    deps.autostart = &item;
    Settings realSettings(&defaults, &item);
    deps.settings = &realSettings;
    SettingsPageHost realHost(std::move(deps));
    SettingsPageModel shown;
    shown.setHost(&realHost);
    GeneralPane pane;
    pane.setPage(&shown);
    EXPECT_FALSE(pane.launchAtLogin());

    pane.setLaunchAtLogin(true);
    EXPECT_TRUE(pane.launchAtLogin());
    // The autostart subfolder was not created by the test, so switching on has to make it before
    // it can write the entry.
    EXPECT_TRUE(QFile::exists(config.path() + QStringLiteral("/autostart/velto.desktop")));
    pane.setLaunchAtLogin(false);
    EXPECT_FALSE(pane.launchAtLogin());
    EXPECT_FALSE(QFile::exists(config.path() + QStringLiteral("/autostart/velto.desktop")));
    EXPECT_EQ(realSettings.launchAtLoginError(), std::nullopt);

    QTemporaryDir lockedConfig;
    // The parent folder is the one locked, so neither the autostart subfolder nor the entry in it
    // can be created.
    const ReadOnlyFolder locked(lockedConfig.path());
    Platform::XdgAutostart lockedItem(lockedConfig.path() + QStringLiteral("/autostart"),
                                      QStringLiteral("/opt/velto/velto"));
    // Taken from `realHost`, since the local `deps` was moved into it above.
    SettingsPageHost::Deps lockedDeps = realHost.deps();
    lockedDeps.autostart = &lockedItem;
    Settings lockedSettings(&defaults, &lockedItem);
    lockedDeps.settings = &lockedSettings;
    SettingsPageHost lockedHost(std::move(lockedDeps));
    SettingsPageModel lockedPage;
    lockedPage.setHost(&lockedHost);
    GeneralPane lockedPane;
    lockedPane.setPage(&lockedPage);
    lockedPane.setLaunchAtLogin(true);
    EXPECT_FALSE(lockedPane.launchAtLogin());
    // The reason comes from the system and can vary, so only the prefix is compared; the size
    // check below makes sure that some reason follows it.
    EXPECT_TRUE(lockedSettings.launchAtLoginErrorText().startsWith(QStringLiteral("Linux didn't allow that: ")))
        << lockedSettings.launchAtLoginErrorText().toStdString();
    EXPECT_GT(lockedSettings.launchAtLoginErrorText().size(), QStringLiteral("Linux didn't allow that: ").size());
}

TEST(MeetingsPane, EachChoiceRowConvertsBothWays)
{
    using Mode = Settings::CallMode;
    // Text that is not exactly one of the options becomes "Ask first", including "off" in lower
    // case and "Automatically " with a trailing space. An unreadable choice thus never starts
    // recording by itself.
    const std::pair<const char *, Mode> modes[] = {
        {"Ask first", Mode::ask}, {"Automatically", Mode::autoRecord}, {"Off", Mode::off}, {"off", Mode::ask},
        {"", Mode::ask},          {"Automatically ", Mode::ask},
    };
    for (const auto &[text, mode] : modes)
        EXPECT_EQ(MeetingsPane::callModeFrom(QString::fromLatin1(text)), mode) << text;
    EXPECT_EQ(MeetingsPane::callModeOptions(), (QStringList{"Ask first", "Automatically", "Off"}));

    // The number must open the text: "15 min" gives 15 and a bare "7" gives 7. With a leading
    // space, no digits or an empty string the result is 5.
    const std::pair<const char *, int> silence[] = {
        {"2 min", 2}, {"10 min", 10}, {"15 min", 15}, {"7", 7}, {"", 5}, {"min", 5}, {" 10 min", 5}, {"ten min", 5},
    };
    for (const auto &[text, minutes] : silence)
        EXPECT_EQ(MeetingsPane::silenceFrom(QString::fromLatin1(text)), minutes) << text;

    // 1 and 365 have wordings of their own, and the other values are written as a number of days.
    const std::pair<int, const char *> keepTexts[] = {{1, "1 day"},    {7, "7 days"},   {30, "30 days"},
                                                      {365, "1 year"}, {14, "14 days"}, {2, "2 days"}};
    for (const auto &[days, text] : keepTexts)
        EXPECT_EQ(MeetingsPane::keepText(days), QString::fromLatin1(text));
    // The way back knows only the offered texts, and others give 7. So 30 survives the round trip,
    // while 14 is shown as "14 days" but reads back as 7.
    const std::pair<const char *, int> keep[] = {
        {"1 day", 1}, {"7 days", 7}, {"30 days", 30}, {"1 year", 365}, {"14 days", 7}, {"365 days", 7}, {"", 7},
    };
    for (const auto &[text, days] : keep)
        EXPECT_EQ(MeetingsPane::keepFrom(QString::fromLatin1(text)), days) << text;
}

TEST(MeetingsPane, StoredValuesOutsideTheChoicesSelectNothingAndChoosingReplacesThem)
{
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    MeetingsPane pane;
    pane.setSettings(&settings);

    // Neither value is among the choices, yet both are kept and shown as they are. Their text is
    // missing from the option lists, so no option matches until the user picks one.
    settings.setSilenceStopMinutes(7);
    settings.setKeepDays(14);
    EXPECT_EQ(pane.silenceText(), QStringLiteral("7 min"));
    EXPECT_FALSE(pane.silenceOptions().contains(pane.silenceText()));
    EXPECT_EQ(pane.keepText(), QStringLiteral("14 days"));
    EXPECT_FALSE(pane.keepOptions().contains(pane.keepText()));
    pane.pickSilence(QStringLiteral("10 min"));
    pane.pickKeep(QStringLiteral("1 year"));
    EXPECT_EQ(settings.silenceStopMinutes(), 10);
    EXPECT_EQ(settings.keepDays(), 365);

    // "Off" clears recording without asking too: "Ask first" then asks.
    settings.setCallMode(Settings::CallMode::autoRecord);
    // Starting from automatic recording makes this a real test, as "Off" has two flags to clear:
    // noticing calls and recording without asking. The second is also checked under its stored
    // key.
    pane.pickCallMode(QStringLiteral("Off"));
    EXPECT_FALSE(settings.noticeCalls());
    EXPECT_FALSE(settings.recordWithoutAsking());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("recordWithoutAsking")), false);
    pane.pickCallMode(QStringLiteral("Ask first"));
    EXPECT_EQ(settings.callMode(), Settings::CallMode::ask);
    EXPECT_EQ(pane.callModeText(), QStringLiteral("Ask first"));
}

TEST(MeetingsPane, TheWatchedAppsHaveTheirNamesAndTilesAndDimWhileCallsAreOff)
{
    // The mapping covers more platforms than the chips below show. FaceTime still has a name and a
    // tile, and an unknown platform becomes "Call" with the "mic" tile.
    const std::tuple<MeetingPlatform, const char *, const char *> platforms[] = {
        {MeetingPlatform::googleMeet, "Google Meet", "meet"}, {MeetingPlatform::zoom, "Zoom", "zoom"},
        {MeetingPlatform::teams, "Teams", "teams"},           {MeetingPlatform::webex, "Webex", "webex"},
        {MeetingPlatform::facetime, "FaceTime", "facetime"},  {MeetingPlatform::slack, "Slack", "slack"},
        {MeetingPlatform::whatsApp, "WhatsApp", "whatsapp"},  {MeetingPlatform::unknown, "Call", "mic"},
    };
    for (const auto &[platform, name, tile] : platforms) {
        EXPECT_EQ(MeetingsPane::watchedName(platform), QString::fromLatin1(name));
        EXPECT_EQ(MeetingsPane::watchedTile(platform), QString::fromLatin1(tile));
    }

    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    MeetingsPane pane;
    pane.setSettings(&settings);
    // Collected in row order, so the comparison fixes the order of the chips as well as the
    // selection.
    QStringList names;
    for (int chip = 0; chip < pane.watchedModel()->rowCount(); ++chip)
        names << Testing::role(*pane.watchedModel(), chip, "name").toString();
    // The calls a Linux user takes: FaceTime has no client here.
    EXPECT_EQ(names, (QStringList{"Zoom", "Google Meet", "Teams", "Slack", "WhatsApp", "Webex"}));

    // Only "off" dims the chips. It sits between the other two modes so that the last step also
    // shows the opacity returning from 0.4 to 1.0.
    const std::pair<Settings::CallMode, double> opacities[] = {{Settings::CallMode::ask, 1.0},
                                                               {Settings::CallMode::off, 0.4},
                                                               {Settings::CallMode::autoRecord, 1.0}};
    for (const auto &[mode, opacity] : opacities) {
        settings.setCallMode(mode);
        EXPECT_DOUBLE_EQ(pane.watchedOpacity(), opacity);
    }
}
