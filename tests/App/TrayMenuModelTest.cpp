/*
 * Checks the tray menu from its plain data up to the real QMenu. The first tests need no app: a
 * MenuInputs value goes into build(), and the items that come out are compared as lines of text.
 * The fixture tests put a TrayMenuModel over a running app, where choose() acts on the stores and
 * the next inputs() must show the change. TrayMenu then turns those items into actions, anew each
 * time the menu is about to show. The last test drives a fake clock to check the delay between
 * choosing the dictation check and its message.
 */
#include "App/TrayMenuModel.h"
#include "Features/Shell/Navigation.h"

#include "App/TrayMenu.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterShortcut.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimServices.h"
#include "ShellFixture.h"
#include "Support/RunTask.h"

#include <QtTest/QTest>
#include <QtWidgets/QMenu>

using namespace Velto;
using Action = MenuItem::Action;
using Kind = MenuItem::Kind;

namespace {
/// The menu as lines: "-" a separator, "[x] " / "[ ] " a toggle, "(text) " a
/// plain line, then the title and any key after a tab.
QStringList lines(const QList<MenuItem> &items)
{
    QStringList out;
    for (const MenuItem &i : items) {
        // A kind without a case here would add no line at all, so a new kind has to be added
        // before its rows can be compared.
        switch (i.kind) {
        case Kind::separator: out << QStringLiteral("-"); break;
        case Kind::text: out << QStringLiteral("(text) ") + i.title; break;
        case Kind::toggle: out << (i.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + i.title; break;
        // A shortcut is joined to the title with a tab, giving "Quit Velto\tCtrl+Q", which is also
        // how the real menu's text is checked further down.
        case Kind::button: out << (i.shortcut.isEmpty() ? i.title : i.title + u'\t' + i.shortcut); break;
        }
    }
    return out;
}

// The stretch between the state-dependent head and the toggles, as it looks without Alt. The row
// with Alt held writes its own, because the test call card goes before the separator.
const QStringList kTail{QStringLiteral("Open Velto"), QStringLiteral("Check dictation here"), QStringLiteral("-")};
// The arguments follow the order in which the menu shows the toggles. The separator and the quit
// line are included because they close each menu below.
QStringList toggles(bool notice, bool without, bool login)
{
    auto t = [](bool on, const char *title) {
        return (on ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + QString::fromUtf8(title);
    };
    return {t(notice, "Notice calls"), t(without, "Record without asking"), t(login, "Open at login"),
            QStringLiteral("-"), QStringLiteral("Quit Velto\tCtrl+Q")};
}
} // namespace

TEST(TrayMenuModel, ListsItsItemsPerState)
{
    // The other inputs are copied from this one and change a few fields, so a difference between
    // two rows comes from those fields alone.
    MenuInputs idle;
    idle.status = QStringLiteral("Watching for calls");
    idle.noticeCalls = true;

    MenuInputs recording = idle;
    recording.status = QStringLiteral("Recording · 03:12");
    recording.recording = true;
    recording.uploadsLine = QStringLiteral("Uploading 1 recording");

    // Paused keeps `recording` true: it is a form of recording, and just "Pause" turns into
    // "Resume".
    MenuInputs paused = recording;
    paused.paused = true;

    // Four changes at once: the offer takes the place of "Record now", the permission line moves
    // up under the status, the update gets a section of its own, and the login toggle is checked.
    MenuInputs offered = idle;
    offered.offerLabel = QStringLiteral("Record this Slack huddle");
    offered.permissionFix = QStringLiteral("Allow the microphone…");
    offered.updateLine = QStringLiteral("Update to 2.0");
    offered.openAtLogin = true;

    // While an update installs, its line is plain text and cannot be chosen. `alternateHeld` is
    // set as well, which is why this row has the test call card in its tail.
    MenuInputs installing = idle;
    installing.updateLine = QStringLiteral("Installing Velto, 40%");
    installing.updateInstalling = true;
    installing.alternateHeld = true;

    MenuInputs spotter = idle;
    // Spotter's items depend on all three flags; the "spotter off" row clears just the last one
    // and loses both items.
    spotter.signedIn = spotter.spotterAllowed = spotter.spotterOn = true;
    spotter.spotterShortcut = QStringLiteral("Super+\\");
    MenuInputs spotterShown = spotter;
    // `spotterVisible` turns the title into "Hide…" and `spotterLearned` removes the "Learn" item,
    // so this row has one line fewer.
    spotterShown.spotterVisible = spotterShown.spotterLearned = true;
    MenuInputs spotterOff = spotter;
    spotterOff.spotterOn = false;

    // Each expected menu is written as head plus tail, so a row spells out only the part that its
    // state changes.
    const struct {
        const char *name;
        MenuInputs in;
        QStringList head;
        QStringList tail;
    } rows[] = {
        {"idle", idle, {"(text) Watching for calls", "-", "Record now", "-"}, kTail + toggles(true, false, false)},
        {"recording",
         recording,
         {"(text) Recording · 03:12", "(text) Uploading 1 recording", "-", "Pause", "Stop and save", "-"},
         kTail + toggles(true, false, false)},
        {"paused",
         paused,
         {"(text) Recording · 03:12", "(text) Uploading 1 recording", "-", "Resume", "Stop and save", "-"},
         kTail + toggles(true, false, false)},
        {"offered",
         offered,
         {"(text) Watching for calls", "Allow the microphone…", "-", "Record this Slack huddle", "-", "Update to 2.0",
          "-"},
         kTail + toggles(true, false, true)},
        {"installing",
         installing,
         {"(text) Watching for calls", "-", "Record now", "-", "(text) Installing Velto, 40%", "-"},
         QStringList{QStringLiteral("Open Velto"), QStringLiteral("Check dictation here"),
                     QStringLiteral("Show a test call card"), QStringLiteral("-")}
             + toggles(true, false, false)},
        {"spotter",
         spotter,
         {"(text) Watching for calls", "-", "Record now", "-", "Velto Spotter (Super+\\)", "Learn Velto Spotter"},
         kTail + toggles(true, false, false)},
        {"spotter shown",
         spotterShown,
         {"(text) Watching for calls", "-", "Record now", "-", "Hide Velto Spotter (Super+\\)"},
         kTail + toggles(true, false, false)},
        {"spotter off",
         spotterOff,
         {"(text) Watching for calls", "-", "Record now", "-"},
         kTail + toggles(true, false, false)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(lines(TrayMenuModel::build(r.in)), r.head + r.tail) << r.name;
}

TEST(TrayMenuModel, OffersThePermissionThatIsMissing)
{
    using W = MeetingDetector::Watch;
    // During a recording no fix is offered, whatever is missing. Otherwise a missing microphone
    // comes first, and Accessibility is asked for only while calls are being watched, so off and
    // signed out offer nothing.
    const struct {
        bool recording;
        W watch;
        bool ax;
        std::optional<QString> fix;
    } rows[] = {
        {false, W::watching, false, QStringLiteral("Calls in a browser need Accessibility…")},
        {false, W::watching, true, std::nullopt},
        {false, W::noMicrophone, false, QStringLiteral("Allow the microphone…")},
        {false, W::off, false, std::nullopt},
        {false, W::signedOut, false, std::nullopt},
        {true, W::watching, false, std::nullopt},
        {true, W::noMicrophone, false, std::nullopt},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TrayMenuModel::permissionFix(r.recording, int(r.watch), r.ax), r.fix) << int(r.watch) << r.recording;
    EXPECT_EQ(TrayMenuModel::defaultSpotterShortcut(), QStringLiteral("Super+\\"));
}

// Keys shown in the menu are written the way this desktop writes them.
TEST(TrayMenuModel, WritesKeysTheLinuxWay)
{
    EXPECT_EQ(TrayMenuModel::keyLabel(TrayMenuModel::quitKeys()), QStringLiteral("Ctrl+Q"));
    // The rows fix the order of the modifiers as well as their names: Super before Shift, and Ctrl
    // before Alt.
    const struct {
        quint32 modifiers;
        const char *key;
        const char *label;
    } rows[] = {
        {SpotterShortcut::super, "\\", "Super+\\"},
        {SpotterShortcut::super | SpotterShortcut::shift, "K", "Super+Shift+K"},
        {SpotterShortcut::control | SpotterShortcut::alt, "Space", "Ctrl+Alt+Space"},
        {SpotterShortcut::alt, "/", "Alt+/"},
        {SpotterShortcut::super, "§", "Super+§"},
    };
    for (const auto &r : rows) {
        // Read as UTF-8 because "§" takes two bytes there; read as Latin-1 it would turn into two
        // characters and the label would not match.
        const QString label = SpotterShortcut{std::nullopt, r.modifiers, QString::fromUtf8(r.key)}.label();
        EXPECT_EQ(label, QString::fromUtf8(r.label)) << r.key;
        // The four code points are the symbols macOS uses for Command, Option, Control and Shift,
        // none of which belongs in a label here.
        EXPECT_FALSE(label.contains(QChar(0x2318)) || label.contains(QChar(0x2325)) || label.contains(QChar(0x2303))
                     || label.contains(QChar(0x21E7)))
            << r.key;
    }
    // No key beside an item the app can't answer from outside the window.
    MenuInputs in;
    for (const MenuItem &item : TrayMenuModel::build(in))
        if (item.action == Action::open) {
            EXPECT_TRUE(item.shortcut.isEmpty());
        }
}

class TrayMenuModelTest : public Testing::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Built after the base SetUp(), because it takes its parts from the model made there. It
        // shares the fixture's clock and autostart entry, so a test can move or read the same
        // ones.
        menu = std::make_unique<TrayMenuModel>(model->trayMenuParts(), nullptr, services.clock.get(), &autostart);
        // The callbacks count instead of acting, so choosing "Quit" does not end the test program.
        // The counts run on through a test and are compared as totals.
        menu->open = [this] { ++opened; };
        menu->quit = [this] { ++quits; };
    }
    std::unique_ptr<TrayMenuModel> menu;
    int opened = 0;
    int quits = 0;
};

TEST_F(TrayMenuModelTest, ReadsTheAppAndCarriesOutChoices)
{
    MenuInputs in = menu->inputs(false);
    EXPECT_FALSE(in.recording);
    // The expected text comes from the detector itself, so this checks that the line is passed on
    // and not how it is worded.
    EXPECT_EQ(in.status, model->meetings()->statusLine(QStringLiteral("00:00"), false));
    EXPECT_EQ(in.noticeCalls, model->settings()->noticeCalls());
    EXPECT_FALSE(in.openAtLogin);
    // Spotter's key is named only where something holds it: without an X
    // display (as here, offscreen) nothing does.
    EXPECT_EQ(in.spotterShortcut,
              model->spotter()->hasKey(SpotterAction::toggle) ? TrayMenuModel::defaultSpotterShortcut() : QString());

    // The toggle is compared with its value before the choice, so the check holds whatever the
    // setting starts as.
    const bool notice = model->settings()->noticeCalls();
    menu->choose(Action::noticeCalls);
    EXPECT_EQ(model->settings()->noticeCalls(), !notice);
    menu->choose(Action::recordWithoutAsking);
    EXPECT_TRUE(model->settings()->recordWithoutAsking());

    // The autostart entry's own status decides the check mark, read afresh.
    menu->choose(Action::openAtLogin);
    // Read through inputs() and not from a setting, so the check mark follows the autostart entry
    // on the way in and on the way out again.
    EXPECT_TRUE(menu->inputs(false).openAtLogin);
    menu->choose(Action::openAtLogin);
    EXPECT_FALSE(menu->inputs(false).openAtLogin);

    // A pending release opens the welcome and the window.
    UpdateFeed::Release r;
    r.version = QStringLiteral("2.0");
    r.build = 200;
    // Both are set: the phase says that a release is available, and the offered release is the one
    // the menu and the welcome are about.
    model->updates()->setPhase(UpdateStore::Phase::available(r));
    model->updates()->setOffered(r);
    // Run from its build folder, this copy can't install it itself.
    EXPECT_EQ(menu->inputs(false).updateLine, QStringLiteral("Velto 2.0 is available"));
    menu->choose(Action::update);
    EXPECT_TRUE(model->updates()->welcomeOpen());
    EXPECT_EQ(opened, 1);

    menu->choose(Action::open);
    menu->choose(Action::quit);
    // The running total: one from the update, which opens the window beside the welcome, and one
    // from "Open". The refused recording below brings it to three.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(quits, 1);

    // A recording refused at once brings the window forward to say why.
    menu->choose(Action::recordNow);
    EXPECT_FALSE(model->capture()->error().isEmpty());
    EXPECT_EQ(opened, 3);

    menu->choose(Action::spotter);
    // One and the same action shows and hides, so choosing it twice must end where it began.
    EXPECT_TRUE(model->spotter()->visible());
    menu->choose(Action::spotter);
    EXPECT_FALSE(model->spotter()->visible());
    menu->choose(Action::learnSpotter);
    EXPECT_TRUE(model->spotter()->learning());
    EXPECT_TRUE(model->spotter()->visible());
    // Chosen again over a running tour it starts afresh.
    model->spotter()->learnNext();
    menu->choose(Action::learnSpotter);
    // A flow built from defaults stands at the beginning, so being equal to it means that no
    // progress was kept.
    EXPECT_EQ(*model->spotter()->learn(), SpotterLearnFlow{});
}

TEST_F(TrayMenuModelTest, TrayMenuIsRebuiltEachTimeWithKeysShownButNotBound)
{
    TrayMenu tray(menu.get());
    bool alternate = false;
    // Replaces the reading of the real Alt key with a variable, so the test decides what each
    // rebuild sees.
    tray.alternateHeld = [&] { return alternate; };
    tray.rebuild();

    auto titles = [&] {
        QStringList out;
        for (QAction *a : tray.menu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_TRUE(titles().contains(QStringLiteral("Check dictation here"))) << "a plain click reaches the check";
    EXPECT_FALSE(titles().contains(QStringLiteral("Show a test call card")));
    for (QAction *a : tray.menu()->actions()) {
        // The key is part of the item's text, after the tab, and is not set as the action's
        // shortcut. A bound shortcut would make the menu itself answer the key.
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        if (a->text() == QStringLiteral("Notice calls")) {
            EXPECT_TRUE(a->isCheckable());
            EXPECT_EQ(a->isChecked(), model->settings()->noticeCalls());
        }
        // The status line's wording depends on the detector's state, so both possible beginnings
        // are looked for.
        if (a->text().startsWith(QStringLiteral("Watching")) || a->text().startsWith(QStringLiteral("Not "))) {
            EXPECT_FALSE(a->isEnabled()) << "the status line cannot be chosen";
        }
    }
    EXPECT_TRUE(titles().contains(QStringLiteral("Open Velto")));
    EXPECT_TRUE(titles().contains(QStringLiteral("Quit Velto\tCtrl+Q")));

    // Opening again with Alt held adds the test call card after the check.
    alternate = true;
    // Sent by hand in place of a real popup. It is the signal QMenu gives before it shows, and the
    // rebuild hangs on it, so the changed Alt state is picked up here.
    emit tray.menu()->aboutToShow();
    const QStringList now = titles();
    const qsizetype open = now.indexOf(QStringLiteral("Open Velto"));
    // A missing title gives -1, and the slice below would then quietly start at the top of the
    // menu.
    ASSERT_GE(open, 0);
    EXPECT_EQ(now.mid(open + 1, 2),
              (QStringList{QStringLiteral("Check dictation here"), QStringLiteral("Show a test call card")}));

    // Choosing an item acts once the menu has closed.
    const bool notice = model->settings()->noticeCalls();
    for (QAction *a : tray.menu()->actions())
        if (a->text() == QStringLiteral("Notice calls"))
            a->trigger();
    // Still the old value straight after the trigger: the choice is queued and carried out by the
    // next turn of the event loop, which processEvents() provides.
    EXPECT_EQ(model->settings()->noticeCalls(), notice);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->settings()->noticeCalls(), !notice);

    EXPECT_FALSE(TrayIcon::image().isNull());
    // A mask gives just the shape, which lets the desktop colour the icon to suit its panel.
    EXPECT_TRUE(TrayIcon::image().isMask());
}

TEST_F(TrayMenuModelTest, CheckingDictationWithoutTypingSaysSoInTheHudOnceTheMenuClosed)
{
    // A simulated desktop has no typing stack to check. The tray's item, and
    // the palette's and the Dictation settings' (through the app), run the
    // same check.
    auto *clock = Platform::Sim::fakeClock(services);
    ASSERT_NE(clock, nullptr);
    DictationWidget *hud = model->dictationController()->widget();
    // Both entrances are run through the same steps below, so a delay or message that differed
    // between them would show up under the name in the trace.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"tray", [&] { menu->choose(Action::checkDictation); }},
        {"palette or settings", [&] { model->navigation()->checkDictationHere(); }},
    };
    for (const auto &[name, ask] : ways) {
        SCOPED_TRACE(name);
        // Clears the error left by the previous round; otherwise the second entrance would fail
        // the idle check, or seem to succeed without having done anything.
        hud->set(WidgetState::Idle{});
        ask();
        // The check waits 400 ms: after 399 the widget must still be idle, and the 1 ms added
        // below completes the delay. Processing events in between gives a timer that fired too
        // early the chance to show itself.
        clock->advance(std::chrono::milliseconds(399));
        QCoreApplication::processEvents();
        EXPECT_TRUE(hud->state().is<WidgetState::Idle>()) << "the menu is still closing";
        clock->advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(Testing::waitUntil([&] { return hud->state().is<WidgetState::Error>(); }));
        // The whole value is compared, so the error must have exactly this text and nothing in its
        // second, optional part.
        EXPECT_EQ(*hud->state().as<WidgetState::Error>(),
                  (WidgetState::Error{QStringLiteral("Dictation can't type in this run, so there is nothing to check."),
                                      std::nullopt}));
    }
}
