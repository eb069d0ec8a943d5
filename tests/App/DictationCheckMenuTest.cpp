// The tray's "Check dictation here" in the running app's composition, on a
// private desktop (Xvfb, session and accessibility buses, a private sound
// server): the real focus probe and inserter type the check's sentence into
// the Qt fixture's fields over AT-SPI and XTest, and the report reaches the
// check's log and the HUD.

#include "Features/Shell/Navigation.h"
#include "AppOnDesktop.h"
#include "App/TrayMenuModel.h"

#include "DesktopSession.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/SelfTest/DictationCheck.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/Notifications/FreedesktopNotifications.h"
#include "Platform/Services.h"
#include "StandinServer.h"
#include "Support/KeyCatchingTerminal.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

// Runs the check against other processes, mostly the Qt fixture, whose fields the tests fill and
// focus by command. A test brings a field or window into focus, starts the check, then compares
// the HUD's answer with what the target holds and what the check logged. The helpers poll, because
// focus, answer and log lines arrive while the test waits.
class DictationCheckMenu : public Testing::AppOnDesktop {
protected:
    void SetUp() override
    {
        // startApp() makes the same test, but the next step already dereferences privateDesktop.
        if (!Testing::privateDesktop)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
        fixture = Testing::privateDesktop->startQtFixture();
        if (!fixture || !fixture->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start");
        startApp();
        // A skip or fatal failure in startApp() returns only from that function; app may still be
        // null here, so nothing below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(app->dictationTyping(), nullptr);
        menu = std::make_unique<TrayMenuModel>(app->trayMenuParts(), nullptr, services.clock.get(), autostart.get());
    }

    void TearDown() override
    {
        // The menu was built from the app's parts and given raw clock and autostart pointers, so
        // it goes before the app. The base TearDown has to be called by hand, since this override
        // replaces it.
        menu.reset();
        AppOnDesktop::TearDown();
    }

    // Focuses the fixture's `field` and waits until the app's own probe
    // reads the fixture's focus as `shows` says.
    template <typename Shows>
    bool focus(const QString &field, Shows shows)
    {
        if (!fixture->command(QStringLiteral("focus ") + field))
            return false;
        FocusTarget last;
        FocusProbe *probe = app->dictationTyping()->probe();
        const bool seen = Testing::waitUntil([&] {
            last = Testing::runTask(probe->read());
            // The pid is checked along with the caller's condition, so a similar field in another
            // process doesn't count.
            return last.app.pid == fixture->pid() && shows(last);
        });
        if (!seen)
            ADD_FAILURE() << "the focus read: pid " << last.app.pid << ", "
                          << last.role.value_or(QString()).toStdString() << ", before \""
                          << last.before.value_or(QString()).toStdString() << '"';
        return seen;
    }

    // Chooses the item and waits for the HUD's answer (past what it says
    // while it is still at work).
    std::optional<WidgetState::Error> runCheck()
    {
        DictationWidget *hud = app->dictationController()->widget();
        // An answer left from an earlier check would satisfy answered() at once: in the password
        // test, the first check's "Words are" message would be taken for the refusal.
        hud->set(WidgetState::Idle{});
        menu->choose(MenuItem::Action::checkDictation);
        if (!Testing::waitUntil([&] { return answered(*hud); }, 30s))
            return std::nullopt;
        return *hud->state().as<WidgetState::Error>();
    }
    static bool answered(const DictationWidget &hud)
    {
        const auto *shown = hud.state().as<WidgetState::Error>();
        // Both the final answer and the request for a click are Error states; stays tells them
        // apart, as it is set on the request.
        return shown && !shown->stays;
    }

    // The check log's lines, without their stamps, once there are `count`.
    QStringList logLines(qsizetype count)
    {
        const QString path = DictationCheck::logFile(app->dictationLog().file());
        QStringList lines;
        Testing::waitUntil([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            // Each try reads the whole file again, so lines from the try before must go or they
            // would count twice.
            lines.clear();
            // Cuts the stamp and the one character after it, which relies on a stamp made now
            // being as long as those in the file.
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
                lines << line.mid(DictationLog::stamp().size() + 1);
            return lines.size() >= count;
        });
        // After a timeout this can hold fewer than count lines, so callers assert the size before
        // indexing.
        return lines;
    }

    std::unique_ptr<TrayMenuModel> menu;
    std::unique_ptr<Testing::FixtureApp> fixture;
};

// The atom for name, created if the server doesn't have it yet (the 0 is only_if_exists);
// XCB_ATOM_NONE when no reply came. The reply is allocated with malloc and belongs to the caller,
// hence free, which accepts null.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Reads up to 64 four-byte units, so 256 bytes at most. A missing property, another type or a
// window that has just gone gives an empty array, so the callers' size and prefix checks simply
// don't match. The bytes are copied out before the reply that holds them is freed.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 64), nullptr);
    QByteArray value;
    if (reply)
        value =
            QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The root's first child that `is` picks; none when none does.
template <typename Is>
xcb_window_t topLevelOf(xcb_connection_t *c, Is is)
{
    // The first screen's root. With no window manager to put frames around them, application
    // windows are its direct children, so one level is enough.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t found = XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i)
        if (is(children[i]))
            found = children[i];
    std::free(tree);
    return found;
}

} // namespace

// Runs two checks in one app: the first lands in a writable field and is undone, the second meets
// a password field. The log keeps growing across both, from two lines to four.
TEST_F(DictationCheckMenu, TypesAndTakesBackTheSentenceAndRefusesAPasswordField)
{
    ASSERT_TRUE(fixture->command(QStringLiteral("text multi Dear Ana, ")));
    // The text is ten characters long, counting the space after the comma, so 10 10 is an empty
    // selection at its end, and before must equal the whole text.
    ASSERT_TRUE(fixture->command(QStringLiteral("select multi 10 10")));
    ASSERT_TRUE(focus(QStringLiteral("multi"), [](const FocusTarget &t) {
        return t.role == QLatin1String("AXTextArea") && t.before == QStringLiteral("Dear Ana, ");
    }));
    const auto landed = runCheck();
    ASSERT_TRUE(landed);
    EXPECT_FALSE(landed->action);
    // A sentence users read, naming the application as its window does.
    EXPECT_TRUE(landed->message.startsWith(QStringLiteral("Words are "))) << landed->message.toStdString();
    EXPECT_TRUE(landed->message.contains(QStringLiteral("so corrections are on. The test sentence is out again.")))
        << landed->message.toStdString();
    EXPECT_FALSE(landed->message.contains(QStringLiteral("com."))) << "no application ids";
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value multi Dear Ana, "))) << "the field ends as it began";
    // One check writes two lines: first the signals it read, then the outcome as fields parted by
    // a comma and a space.
    QStringList lines = logLines(2);
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = lines[1].split(QStringLiteral(", "));
    ASSERT_EQ(fields.size(), 7) << lines[1].toStdString();
    EXPECT_TRUE(landed->message.contains(fields[0])) << "the answer names the application the log names";
    EXPECT_FALSE(fields[0].startsWith(QStringLiteral("com."))) << lines[1].toStdString();
    // Any of these five ways of insertion passes; "refused", which the password field gives in the
    // same place, does not.
    EXPECT_TRUE((QStringList{QStringLiteral("ax"), QStringLiteral("axVerified"), QStringLiteral("pasteHID"),
                             QStringLiteral("pasteMenu"), QStringLiteral("keys")}
                     .contains(fields[3])))
        << lines[1].toStdString();
    EXPECT_EQ(fields[4], QStringLiteral("true")) << "read back in the field";
    EXPECT_EQ(fields[5], QStringLiteral("true")) << "taken back out";
    EXPECT_GE(fields[6].toLongLong(), DictationCheck::settleMs);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("signals ") + fields[0] + QStringLiteral(", pane=")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(", read: [focused role=AXTextArea"))) << lines[0].toStdString();

    ASSERT_TRUE(focus(QStringLiteral("password"), [](const FocusTarget &t) { return t.secure; }));
    const auto refused = runCheck();
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->action);
    EXPECT_EQ(refused->message, QStringLiteral("That's a password field: Velto never types into one."));
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value password "))) << "nothing typed";
    lines = logLines(4);
    ASSERT_EQ(lines.size(), 4);
    // section() includes both ends: fields 3, 4 and 5, the places that held the method, the
    // read-back and the take-back in the first check.
    EXPECT_EQ(lines[3].section(QStringLiteral(", "), 3, 5), QStringLiteral("refused, false, none"))
        << lines[3].toStdString();
}

TEST_F(DictationCheckMenu, FromVeltosOwnWindowItChecksTheFieldTheUserClicksIntoNext)
{
    // The palette and Settings leave Velto's own window in front: the check
    // asks for a click and checks the field that gets it.
    QWindow own;
    own.resize(200, 100);
    own.show();
    own.requestActivate();
    FocusProbe *probe = app->dictationTyping()->probe();
    // The request for a click is expected only with Velto in front, so the check must not start
    // until the probe itself reports this process.
    ASSERT_TRUE(
        Testing::waitUntil([&] { return probe->frontmostPid() == qint32(QCoreApplication::applicationPid()); }));
    ASSERT_TRUE(fixture->command(QStringLiteral("text multi Dear Ana, ")));
    DictationWidget *hud = app->dictationController()->widget();
    hud->set(WidgetState::Idle{});
    // Not runCheck(): that would block until the final answer, while here the test has to supply
    // the click in between.
    app->navigation()->checkDictationHere();
    ASSERT_TRUE(Testing::waitUntil([&] {
        const auto *shown = hud->state().as<WidgetState::Error>();
        return shown && shown->message == DictationCheck::clickPrompt(true) && shown->stays;
    })) << "the question stays while the check waits";
    // The user clicks into the fixture's field: its window takes the input
    // focus (no window manager here hands it over), then the field.
    xcb_connection_t *c = xcb_connect(Testing::privateDesktop->display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto close = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_window_t window = topLevelOf(c, [&](xcb_window_t w) {
        const QByteArray pid = property(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
        // The pid is a 32-bit CARDINAL, which xcb hands over in native byte order. A window
        // without it gives an empty array, and the size check keeps the read within bounds.
        // Comparing with the fixture's pid also passes over Velto's own window.
        return pid.size() >= 4 && *reinterpret_cast<const quint32 *>(pid.constData()) == quint32(fixture->pid());
    });
    ASSERT_NE(window, XCB_WINDOW_NONE);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // xcb queues requests, and this one has no reply to wait for, so without the flush it could
    // stay in the buffer.
    xcb_flush(c);
    ASSERT_TRUE(
        focus(QStringLiteral("multi"), [](const FocusTarget &t) { return t.role == QLatin1String("AXTextArea"); }));
    // The prompt has stays set, so this wait can't end on it.
    ASSERT_TRUE(Testing::waitUntil([&] { return answered(*hud); }, 30s));
    const QString answer = hud->state().as<WidgetState::Error>()->message;
    EXPECT_TRUE(answer.startsWith(QStringLiteral("Words are "))) << answer.toStdString();
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value multi Dear Ana, "))) << "the field ends as it began";
}

TEST_F(DictationCheckMenu, InAnXTermItTypesNothingAndSaysInASentenceHowWordsWouldGoThere)
{
    // From the tray, with an xterm in front: a terminal runs what reaches
    // its prompt, so the check types nothing there and names the terminal as
    // the desktop's menus do.
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("xterm is not installed");
    // Every key that reaches the terminal goes to the file at once.
    const Testing::KeyCatchingTerminal xterm(Testing::privateDesktop->environment(),
                                             dir.filePath(QStringLiteral("xterm-typed")));
    ASSERT_TRUE(xterm.started());

    // No window manager here: the xterm's window is given the input focus.
    xcb_connection_t *c = xcb_connect(Testing::privateDesktop->display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto close = qScopeGuard([c] { xcb_disconnect(c); });
    const auto xtermWindow = [&] {
        return topLevelOf(c, [&](xcb_window_t w) {
            // WM_CLASS holds the instance name, a zero byte, then the class name, so the prefix is
            // matched against the instance.
            return property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).startsWith("xterm");
        });
    };
    xcb_window_t window = XCB_WINDOW_NONE;
    // xterm opens its window some time after its process starts; the assignment keeps the id of
    // the one found.
    ASSERT_TRUE(Testing::waitUntil([&] { return (window = xtermWindow()) != XCB_WINDOW_NONE; }));
    FocusProbe *probe = app->dictationTyping()->probe();
    ASSERT_TRUE(Testing::waitUntil([&] {
        // Asked again on each try: the server refuses the focus to a window that isn't viewable
        // yet, and the window can be found before it is mapped.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_flush(c);
        return Testing::runTask(probe->read()).app.name == QStringLiteral("XTerm");
    })) << "named by its desktop entry, as the menus name it";

    const auto answer = runCheck();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message.toStdString(),
              "Words would be typed into XTerm by simulated keys; Velto can't read this field, so corrections are "
              "off. Nothing was typed to check it.");
    // A key typed now reaches the file; anything the check typed would be
    // there before it.
    Platform::Keys::PostedKeys posted(*services.clock);
    Platform::Keys::X11KeyPoster keys(posted);
    ASSERT_TRUE(keys.typeScalar(U'Z'));
    QByteArray inTerminal;
    ASSERT_TRUE(Testing::waitUntil([&] {
        inTerminal = xterm.typed();
        return inTerminal.contains('Z');
    }));
    EXPECT_EQ(inTerminal, QByteArray("Z")) << "the check typed into the terminal";
    const QStringList lines = logLines(2);
    ASSERT_EQ(lines.size(), 2);
    // The outcome line begins with the application's name and then the kind of target, here a
    // terminal.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("XTerm, terminal, "))) << lines[1].toStdString();
}
