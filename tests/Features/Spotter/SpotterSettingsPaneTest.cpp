// The settings page's Spotter pane over a real controller asking the
// stand-in's access check, with the hot-key, panel and key monitor doubles:
// what shows while Spotter is on or off, the switches' keys, the modes and
// their editor, and recording a shortcut.

#include "Backend/Backend.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"
#include "Features/Spotter/SpotterController.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Keys/KeyEvent.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimEdgePanels.h"
#include "Platform/Sim/SimHotKeys.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/UserDefaults.h"
#include "Support/ModelRoles.h"
#include "Support/QStringPrint.h"
#include "Support/RunTask.h"

#include "CueAccess.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

using namespace Velto;
using Platform::Keys::EventType;
using Platform::Keys::Modifier;
using Platform::Keys::RawKeyEvent;

namespace {

// Only code 53 becomes the escape key. Any other code arrives as Key::other, and shortcutCode
// alone says which key it was.
RawKeyEvent pressed(int code, Platform::Keys::Modifiers flags)
{
    RawKeyEvent e;
    e.type = EventType::KeyDown;
    e.key = code == 53 ? Platform::Keys::Key::escape : Platform::Keys::Key::other;
    e.shortcutCode = code;
    e.modifiers = flags;
    return e;
}

// Members are public because the EndCase functions further down are not members of the fixture,
// yet reach access and spotter through a reference to it.
class SpotterSettingsPaneTest : public ::testing::Test {
public:
    SpotterSettingsPaneTest()
        : screens(clock), defaults(folder.filePath(QStringLiteral("defaults.json"))), settings(&defaults, &autostart)
    {
    }
    void SetUp() override
    {
        // The server has to be started before its base URL is handed to the API client below.
        ASSERT_NE(server.start(), 0);
        access = Standin::installCueAccess(server, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        screens.list = {{0, {0, 0, 1440, 900}, 1, {0, 0, 1440, 875}}};
        spotter = std::make_unique<SpotterController>(&settings, &capture,
                                                      APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                                                []() -> QCoro::Task<std::optional<QString>> {
                                                                    co_return QStringLiteral("t");
                                                                }),
                                                      &defaults);
        // The controller gets plain pointers to the fixture's doubles, so the tests can change or
        // inspect a double while the controller uses it.
        SpotterController::Deps deps;
        deps.panels = &panels;
        deps.screens = &screens;
        deps.anchorStore = &standard;
        deps.hotKeys = &hotKeys;
        spotter->setDeps(deps);
        // The pane reports a recorder starting or ending as a difference; summing them gives the
        // number recording now, which shows an end that was missed or reported twice.
        pane = std::make_unique<SpotterSettingsPane>(spotter.get(), monitor, [this](int delta) { recorders += delta; });
    }
    void TearDown() override
    {
        // The pane works on the controller's raw pointer, so it has to go first.
        pane.reset();
        spotter.reset();
    }
    // Nothing here turns the switch on: the final check relies on Spotter being on by default. A
    // failed assertion leaves only this helper, and the calling test runs on.
    void signIn()
    {
        Testing::runTask(spotter->signedIn());
        ASSERT_TRUE(pane->on());
    }
    /// The shortcut rows as "title|note|label|button" lines.
    QStringList rows() const
    {
        QStringList out;
        // An empty field still gets its separator: a resting row has no note and reads "New
        // chat||Super+R|Change", and one without a button ends in a bar.
        for (const QVariant &row : Testing::rowMaps(*pane->shortcutsModel(), {"title", "note", "label", "button"})) {
            const QVariantMap m = row.toMap();
            out << QStringList{m[QStringLiteral("title")].toString(), m[QStringLiteral("note")].toString(),
                               m[QStringLiteral("label")].toString(), m[QStringLiteral("button")].toString()}
                       .join(u'|');
        }
        return out;
    }
    // The selected mode carries a star, so comparing one string checks name and selection
    // together.
    QStringList chipNames() const
    {
        QStringList out;
        const QAbstractItemModel &chips = *pane->chipsModel();
        for (int chip = 0; chip < chips.rowCount(); ++chip)
            out << Testing::role(chips, chip, "name").toString()
                       + (Testing::role(chips, chip, "selected").toBool() ? QStringLiteral("*") : QString());
        return out;
    }
    // Only the ids, for checks of which actions are held; the combinations themselves are compared
    // on hotKeys.held.
    QSet<int> held() const
    {
        const auto ids = hotKeys.held.keys();
        return QSet<int>(ids.begin(), ids.end());
    }
    static int id(SpotterAction action) { return SpotterController::hotKeyId(action); }

    Standin::StandinServer server;
    // Shared with the server's handler: script() changes what the next access check is told, and
    // the controller learns of it only when it asks again.
    std::shared_ptr<Standin::CueAccess> access;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimScreenSource screens;
    Platform::Sim::SimEdgePanels panels;
    Platform::Sim::SimHotKeys hotKeys;
    Platform::Keys::FakeLocalKeyMonitor monitor;
    // Declared before defaults, because members are built in this order and the defaults file's
    // path is taken from the folder.
    QTemporaryDir folder;
    Platform::UserDefaults defaults;
    // Holds the panel's anchor, apart from the defaults that carry the settings, modes and keys.
    Platform::UserDefaults standard;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    CaptureStore capture;
    std::unique_ptr<SpotterController> spotter;
    int recorders = 0; // how many key recorders record now
    std::unique_ptr<SpotterSettingsPane> pane;
};

// The order counts, as tests pick rows by position: 0 is toggle, 1 is listen. The ask row shows
// its key although only toggle and listen are held with the system while the panel is hidden.
const QStringList restingRows{
    "Show or hide||Super+\\|Change",
    "Start or stop listening||Super+Shift+\\|Change",
    "Ask, or help with what's on screen||Super+Return|Change",
    "New chat||Super+R|Change",
};

} // namespace

TEST_F(SpotterSettingsPaneTest, TheGroupsShowOnlyWhileAccessAndTheSwitchAreBothOn)
{
    // Access not checked yet (signed out): the switch stores its value, but
    // the pane stays collapsed.
    pane->setOn(false);
    EXPECT_FALSE(settings.spotterOn());
    pane->setOn(true);
    EXPECT_TRUE(settings.spotterOn());
    EXPECT_FALSE(pane->on());

    signIn();
    pane->setOn(false);
    // The pane needs both conditions; here access is still granted and only the switch is off.
    EXPECT_FALSE(pane->on());
    EXPECT_TRUE(hotKeys.held.isEmpty()) << "switching off disarms";
    pane->setOn(true);
    EXPECT_TRUE(pane->on());

    // Takes effect with the refresh that follows. Losing access collapses the pane but must not
    // touch the user's stored choice, so the switch is still on when access returns.
    access->script(Standin::CueAccess::Answer::notAllowed);
    Testing::runTask(spotter->refreshAccess());
    EXPECT_FALSE(pane->on());
    EXPECT_TRUE(settings.spotterOn());
}

TEST_F(SpotterSettingsPaneTest, ThePanelAndGuideButtonsFollowTheController)
{
    signIn();
    EXPECT_EQ(pane->panelButton(), "Show");
    EXPECT_EQ(pane->guideButton(), "Start");
    pane->togglePanel();
    EXPECT_TRUE(spotter->visible());
    EXPECT_EQ(pane->panelButton(), "Hide");
    pane->togglePanel();
    EXPECT_FALSE(spotter->visible());

    // Closed from its frame by the window manager, it reads as hidden too.
    pane->togglePanel();
    // Stops the test before a null panel is dereferenced, and makes sure there is a shown panel to
    // dismiss.
    ASSERT_TRUE(panels.last() && panels.last()->shown);
    // The close comes from the panel's side here, not through the pane, so the controller has to
    // hear of it and bring its own visible state in line.
    panels.last()->dismiss();
    EXPECT_FALSE(spotter->visible());
    EXPECT_FALSE(panels.last()->shown);
    EXPECT_EQ(pane->panelButton(), "Show");

    // One call from a hidden panel does it all: the guide shows the panel and expands it by
    // itself.
    pane->startGuide();
    EXPECT_TRUE(spotter->learning());
    EXPECT_TRUE(spotter->visible());
    EXPECT_TRUE(spotter->expanded());
    spotter->finishLearning();
    EXPECT_EQ(pane->guideButton(), "Again");
}

// Method pointers let one test body run for each switch. The key is the name in the stored
// defaults and differs from the method names; renaming it would leave values already stored
// unread.
struct ToggleCase {
    const char *key;
    bool (SpotterSettingsPane::*read)() const;
    void (SpotterSettingsPane::*write)(bool);
    bool (Settings::*setting)() const;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class SpotterSettingsToggles : public SpotterSettingsPaneTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(SpotterSettingsToggles, EachSwitchWritesItsOwnKey)
{
    const ToggleCase &c = GetParam();
    const QString key = QString::fromLatin1(c.key);
    // Whatever the value was before, one of the two writes changes it, so a setter that does
    // nothing can't pass.
    for (bool value : {true, false}) {
        (pane.get()->*c.write)(value);
        EXPECT_EQ((pane.get()->*c.read)(), value);
        EXPECT_EQ((settings.*c.setting)(), value);
        // Read from the defaults directly: the pane and Settings could agree with each other and
        // still use the wrong key.
        EXPECT_EQ(defaults.object(key), Platform::DefaultsValue(value)) << c.key;
    }
}

// The key doubles as the test's name, so it has to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, SpotterSettingsToggles,
                         ::testing::Values(ToggleCase{"cueScreen", &SpotterSettingsPane::readScreen,
                                                      &SpotterSettingsPane::setReadScreen, &Settings::spotterScreen},
                                           ToggleCase{"cueAutoAnswer", &SpotterSettingsPane::autoAnswer,
                                                      &SpotterSettingsPane::setAutoAnswer,
                                                      &Settings::spotterAutoAnswer},
                                           ToggleCase{"cueKeepNote", &SpotterSettingsPane::keepNote,
                                                      &SpotterSettingsPane::setKeepNote, &Settings::spotterKeepNote}),
                         [](const auto &info) { return std::string(info.param.key); });

TEST_F(SpotterSettingsPaneTest, TheEditorStoresEachEditWholeAndCountsEveryCharacterOfTheNotes)
{
    SpotterModeStore *modes = spotter->modes();
    EXPECT_EQ(chipNames().first(), "General*");
    EXPECT_EQ(pane->draft(), modes->selected());
    // Stored modes appear with the first change only; merely looking at the editor must not write
    // the built-in ones out.
    EXPECT_FALSE(defaults.contains(QStringLiteral("cueModes"))) << "showing the editor stores nothing";

    // The new mode goes to the end of the list and is selected at once, so the edits below land in
    // it.
    pane->addMode();
    EXPECT_EQ(chipNames().last(), "New mode*");
    EXPECT_EQ(pane->draft().name, "New mode");
    EXPECT_TRUE(pane->canDelete());
    EXPECT_EQ(pane->notesCaption(), "Notes to use, such as a resume, a job description or talking points (0/6000)");

    EXPECT_FALSE(defaults.writeWaiting()) << "adding is written at once";
    pane->setDraftName(QStringLiteral("Recruiter call"));
    EXPECT_TRUE(defaults.writeWaiting()) << "typing is written once it pauses, not per keystroke";
    pane->setDraftPrompt(QStringLiteral("Help me answer."));
    pane->setDraftUseScreen(false);
    // Counted in characters as the user sees them: é written as e and a
    // combining accent is one.
    const QString notes = QString(6010, u'x') + QStringLiteral("e\u0301e\u0301");
    pane->setDraftNotes(notes);
    // 6010 x and two accented letters make 6012, although the string holds 6014 code units. The
    // caption counts past the limit, so the user sees by how much the notes are too long.
    EXPECT_TRUE(pane->notesCaption().endsWith(QStringLiteral("(6012/6000)")));
    EXPECT_EQ(pane->draftNotes(), notes) << "the draft keeps what was typed";
    // Taken from the store, not the pane, to show that the edits arrived there. The notes are cut
    // to their first 6000 characters here, while the draft stays whole.
    const SpotterMode stored = modes->selected();
    EXPECT_EQ(stored.name, "Recruiter call");
    EXPECT_EQ(stored.prompt, "Help me answer.");
    EXPECT_FALSE(stored.useScreen);
    EXPECT_EQ(stored.notes, QString(6000, u'x'));
    EXPECT_EQ(chipNames().last(), "Recruiter call*");

    pane->deleteMode();
    EXPECT_FALSE(chipNames().join(u',').contains(QStringLiteral("Recruiter call")));
    EXPECT_EQ(pane->draft(), modes->selected()) << "the fallback selection gets a fresh editor";
}

TEST_F(SpotterSettingsPaneTest, ABuiltInModeIsEditedButNotDeletedAndResetBringsItsTextsBack)
{
    SpotterModeStore *modes = spotter->modes();
    // A copy, so it still holds the shipped texts after the mode is edited.
    const SpotterMode shipped = modes->templates().at(1);
    pane->pick(shipped.id);
    EXPECT_EQ(pane->draft(), shipped);
    EXPECT_FALSE(pane->canDelete());
    pane->setDraftName(QStringLiteral("Mine now"));
    // Does nothing for a built-in mode: the selection and its edited name are still there
    // afterwards.
    pane->deleteMode();
    EXPECT_EQ(modes->selected().name, "Mine now");

    pane->resetTemplates();
    EXPECT_EQ(modes->selected(), shipped);
    EXPECT_EQ(pane->draft(), shipped) << "the editor shows the shipped texts, not the old draft";
    // An edit stores the whole draft. Had the editor kept its old one after the reset, this change
    // to the prompt would bring the name "Mine now" back.
    pane->setDraftPrompt(shipped.prompt + QStringLiteral("!"));
    EXPECT_EQ(modes->selected().name, shipped.name);

    // A selection made elsewhere (the panel's picker) replaces the draft too.
    modes->setSelectedID(modes->templates().at(2).id);
    EXPECT_EQ(pane->draft(), modes->templates().at(2));
}

TEST_F(SpotterSettingsPaneTest, ChangeLetsGoOfTheShortcutsUntilTheNextHeldKeyIsTaken)
{
    signIn();
    EXPECT_EQ(rows(), restingRows);
    // With the panel hidden, only these two are held with the system.
    EXPECT_EQ(held(), (QSet<int>{id(SpotterAction::toggle), id(SpotterAction::listen)}));

    pane->shortcutButton(QStringLiteral("toggle"));
    EXPECT_TRUE(hotKeys.held.isEmpty()) << "the recorder must see Spotter's own combinations";
    EXPECT_EQ(recorders, 1);
    EXPECT_EQ(rows().first(), "Show or hide|Press it with Super, Ctrl or Alt. Esc cancels.|Super+\\|Cancel");
    EXPECT_EQ(rows().mid(1), restingRows.mid(1));

    // A second row takes the recording over; the keys stay let go.
    pane->shortcutButton(QStringLiteral("listen"));
    EXPECT_EQ(rows().first(), restingRows.first());
    EXPECT_TRUE(rows().at(1).endsWith(QStringLiteral("|Cancel")));
    EXPECT_TRUE(hotKeys.held.isEmpty());
    // Still one: the first recorder's end and the second's start cancel out.
    EXPECT_EQ(recorders, 1);

    EXPECT_FALSE(monitor.send(pressed(40, {}))) << "a key alone is passed over";
    EXPECT_EQ(pane->recording(), SpotterAction::listen);
    // send() gives false for the key that is taken as well as for the one passed over, so
    // recording() is what tells them apart. Code 40 with Super becomes Super+K.
    EXPECT_FALSE(monitor.send(pressed(40, Modifier::super)));
    EXPECT_FALSE(pane->recording());
    EXPECT_EQ(recorders, 0);
    EXPECT_EQ(rows().at(1), "Start or stop listening||Super+K|Change");
    EXPECT_EQ(hotKeys.held.value(id(SpotterAction::listen)),
              (Platform::Sim::SimHotKeys::Combo{40, SpotterShortcut::super}));

    // The shipped combination is held again at once, without a new sign-in: code 42 with Super and
    // Shift, shown as Super+Shift+\.
    pane->resetKeys();
    EXPECT_EQ(rows(), restingRows);
    EXPECT_EQ(hotKeys.held.value(id(SpotterAction::listen)),
              (Platform::Sim::SimHotKeys::Combo{42, SpotterShortcut::super | SpotterShortcut::shift}));
}

// One way for a recording to end without a new key. armedAfter tells whether Spotter is still on
// and allowed then, and so whether its shortcuts must be held again.
struct EndCase {
    const char *name;
    std::function<void(SpotterSettingsPaneTest &, SpotterSettingsPane &, Platform::Keys::FakeLocalKeyMonitor &)> end;
    bool armedAfter;
};

class SpotterSettingsRecordingEnds : public SpotterSettingsPaneTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SpotterSettingsRecordingEnds, UnchangedAndWithTheShortcutsHeldAgain)
{
    signIn();
    pane->shortcutButton(QStringLiteral("ask"));
    ASSERT_EQ(pane->recording(), SpotterAction::ask);
    GetParam().end(*this, *pane, monitor);
    EXPECT_FALSE(pane->recording());
    EXPECT_EQ(recorders, 0);
    // The recorder must take its key handler out however it ends, or it would go on seeing keys
    // typed later.
    EXPECT_EQ(monitor.installed(), 0);
    // A map built without a store has the shipped keys, so equality proves that no shortcut was
    // changed.
    EXPECT_EQ(spotter->keys()->keys(), SpotterKeyMap().keys());
    // Two are toggle and listen. When Spotter was switched off or lost access, ending the
    // recording must not take them back.
    EXPECT_EQ(hotKeys.held.size(), GetParam().armedAfter ? 2 : 0);
}

// Cancelling is a second press on the same row's button. The last two ways end the recording from
// outside the recorder, through the switch and through a refused access check.
INSTANTIATE_TEST_SUITE_P(
    Ways, SpotterSettingsRecordingEnds,
    ::testing::Values(
        EndCase{"cancel", [](auto &, SpotterSettingsPane &p, auto &) { p.shortcutButton(QStringLiteral("ask")); },
                true},
        EndCase{"escape", [](auto &, auto &, Platform::Keys::FakeLocalKeyMonitor &m) { m.send(pressed(53, {})); },
                true},
        EndCase{"leaving_the_pane", [](auto &, SpotterSettingsPane &p, auto &) { p.leave(); }, true},
        EndCase{"switching_spotter_off", [](auto &, SpotterSettingsPane &p, auto &) { p.setOn(false); }, false},
        EndCase{"losing_access",
                [](SpotterSettingsPaneTest &t, auto &, auto &) {
                    t.access->script(Standin::CueAccess::Answer::forbidden);
                    Testing::runTask(t.spotter->refreshAccess());
                },
                false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SpotterSettingsPaneTest, OnlyARowWhoseKeyVeltoHoldsOffersChange)
{
    signIn();
    // words has three cases for an action: no map at all means Velto grabs the keys itself, a text
    // is the desktop's own wording, and an empty text means the desktop has bound no key.
    struct Desktop {
        const char *name;
        /// What the desktop says it bound (none: Velto grabs the keys itself).
        std::optional<QMap<int, QString>> words;
        bool keys; ///< false: nothing holds Spotter's system-wide keys

        QStringList rows;
    };
    const Desktop desktops[] = {
        {"X11: Velto grabs the keys", std::nullopt, true, restingRows},
        {"KDE: the portal holds them, the ask key unbound",
         QMap<int, QString>{{id(SpotterAction::toggle), QStringLiteral("Meta+\\")},
                            {id(SpotterAction::listen), QStringLiteral("Meta+Shift+\\")},
                            {id(SpotterAction::ask), QString()}},
         true,
         {"Show or hide||Meta+\\|", "Start or stop listening||Meta+Shift+\\|",
          "Ask, or help with what's on screen||No key|", "New chat||Super+R|Change"}},
        {"GNOME: nothing holds them",
         std::nullopt,
         false,
         {"Show or hide||No key|", "Start or stop listening||No key|", "Ask, or help with what's on screen||No key|",
          "New chat||Super+R|Change"}},
    };
    for (const Desktop &d : desktops) {
        SCOPED_TRACE(d.name);
        hotKeys.desktopWords = d.words;
        SpotterController::Deps deps;
        deps.panels = &panels;
        deps.screens = &screens;
        deps.anchorStore = &standard;
        // Null stands for a desktop where nothing can hold system-wide keys. The first three rows
        // then show no key and offer no button.
        deps.hotKeys = d.keys ? &hotKeys : nullptr;
        spotter->setDeps(deps);
        EXPECT_EQ(rows(), d.rows);
        for (SpotterAction action : {SpotterAction::toggle, SpotterAction::listen, SpotterAction::ask}) {
            pane->shortcutButton(rawValue(action));
            // Recording may start only on the first desktop, the one whose rows equal restingRows.
            // On the others a press on the button's action must be ignored, even for the unbound
            // ask key.
            EXPECT_EQ(pane->recording().has_value(), d.rows == restingRows) << rawValue(action).toStdString();
            pane->leave();
        }
        // The panel's own key is Velto's on every desktop.
        pane->shortcutButton(QStringLiteral("newChat"));
        EXPECT_EQ(pane->recording(), SpotterAction::newChat);
        pane->leave();
    }

    // The desktop binding a key later shows at once.
    hotKeys.desktopWords = QMap<int, QString>{{id(SpotterAction::toggle), QString()}};
    SpotterController::Deps deps;
    deps.hotKeys = &hotKeys;
    spotter->setDeps(deps);
    EXPECT_EQ(rows().first(), "Show or hide||No key|");
    // Changes the desktop's answer behind the controller's back; relabel() then gives the notice,
    // and the row has to follow without the dependencies being set again.
    hotKeys.desktopWords->insert(id(SpotterAction::toggle), QStringLiteral("Meta+\\"));
    hotKeys.relabel();
    EXPECT_EQ(rows().first(), "Show or hide||Meta+\\|");
}
