/*
 * Runs FocusProbe against a fake desktop and checks the FocusTarget it builds from the front
 * application, the focused element and the text around the caret. The fixture puts a Notes
 * application with one window in front; field() adds an element and focuses it, and read() runs
 * the probe to its end. Tests also read the desktop's log of calls and the switches' log of
 * writes, since what is asked, how often and on which thread matters too. Calls such as
 * readField() and sameTarget() take a target from an earlier read and ask the desktop again.
 */
#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Focus/FakeDesktopPids.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeDesktop.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;
using Platform::Accessibility::Attribute;
using Platform::Accessibility::TextRange;
using Platform::Sim::FakeDesktop;
using Testing::notesPid;
using Testing::ownPid;

namespace {

class FocusProbeTest : public ::testing::Test {
protected:
    FocusProbeTest()
    {
        desktop.setOwnPid(ownPid);
        addApp(notesPid, "org.example.Notes", "Notes");
        desktop.app(notesPid).focusedWindow = QStringLiteral("window");
        FakeDesktop::Element window;
        window.id = QStringLiteral("window");
        window.pid = notesPid;
        window.attributes = {{Attribute::role, QStringLiteral("AXWindow")},
                             {Attribute::title, QStringLiteral("Draft")}};
        desktop.add(window);
        desktop.setFrontmost(notesPid);
        // Ties the switches to the desktop, so that a desktop told its focus needs a wake can tell
        // when accessibility is switched on.
        switches.desktop = &desktop;
    }

    void addApp(qint32 pid, const char *bundle, const char *name)
    {
        desktop.addApp({pid, QString::fromLatin1(bundle), QString::fromLatin1(name), std::nullopt});
    }

    // Makes the new element the focus but leaves the front application alone, so a field of
    // another process also needs setFrontmost(). The parent is the Notes window whatever the pid;
    // tests that depend on the chain set another one through the returned reference.
    FakeDesktop::Element &field(const QString &text, TextRange selection, const char *role = "AXTextArea",
                                qint32 pid = notesPid, const QString &id = QStringLiteral("field"))
    {
        FakeDesktop::Element e;
        e.id = id;
        e.pid = pid;
        e.parent = QStringLiteral("window");
        e.attributes = {{Attribute::role, QString::fromLatin1(role)}};
        e.text = text;
        e.selection = selection;
        FakeDesktop::Element &added = desktop.add(e);
        desktop.setFocus(id);
        return added;
    }

    FocusTarget read() { return Testing::runTask(probe.read()); }

    // The order matters: probe points to wake, and wake is given switches and clock, so each must
    // be built before its user and destroyed after it.
    FakeDesktop desktop;
    Platform::Sim::FakeA11ySwitches switches;
    Platform::Sim::FakeClock clock;
    AccessibilityWake wake{switches, clock, ownPid};
    FocusProbe probe{desktop, &wake};
};

} // namespace

// The emoji takes units 3 and 4, so the selection starts at 5 and the text before it is 5 units
// long. charBefore must be the whole pair, not just its second half.
TEST_F(FocusProbeTest, ReadsTheFieldAroundTheCaret)
{
    // "Hi 😀|there" with "there" selected: offsets are UTF-16 units.
    field(QStringLiteral("Hi \U0001F600there, friend"), TextRange{5, 5});
    const FocusTarget t = read();
    EXPECT_EQ(t.app, (AppInfo{QStringLiteral("Notes"), QStringLiteral("org.example.Notes"), notesPid}));
    EXPECT_EQ(t.windowTitle, QStringLiteral("Draft"));
    EXPECT_EQ(t.role, QStringLiteral("AXTextArea"));
    EXPECT_EQ(t.before, QStringLiteral("Hi \U0001F600"));
    EXPECT_EQ(t.charBefore, QStringLiteral("\U0001F600"));
    EXPECT_EQ(t.selected, QStringLiteral("there"));
    EXPECT_EQ(t.after, QStringLiteral(", friend"));
    EXPECT_EQ(t.charAfter, QStringLiteral(","));
    EXPECT_TRUE(t.readable);
    EXPECT_TRUE(t.rangeSettable);
    EXPECT_TRUE(t.hasField);
    EXPECT_FALSE(t.fieldEmpty);
    EXPECT_FALSE(t.secure);
    // An application outside the class table with a settable text area is native.
    EXPECT_EQ(t.appClass, AppClass::native);
    ASSERT_TRUE(t.element);
    EXPECT_EQ(t.element->ref().objectPath, QStringLiteral("field"));
    // Nothing of another application was asked on the main thread.
    for (const auto &call : desktop.calls()) {
        // The question of which application is in front is exempt, so it may run on the main
        // thread.
        if (call.what != QLatin1String("frontmost")) {
            EXPECT_FALSE(call.mainThread) << call.what.toStdString();
        }
    }
}

TEST_F(FocusProbeTest, EdgesOfTheText)
{
    struct Row {
        const char *name;
        QString text;
        TextRange selection;
        std::optional<qint64> reportedCount;
        bool rangeFails;
        // Absent and empty differ: with the caret at the start, before is an empty string, while
        // an empty selection, or nothing after the caret, is absent.
        std::optional<QString> before, selected, after;
        bool readable, fieldEmpty;
        int rangeCalls; // -1: not checked
    };
    // 60,000 units in all, ending in 300 of b, so with the caret at the end the letters alone show
    // how far back the probe read.
    const QString huge = QString(59'700, u'a') + QString(300, u'b');
    // When the range read fails, the value is split at the caret instead, but not for the
    // 60,000-unit text, which ends up unreadable. Splitting x, emoji, y at offset 2 falls between
    // the emoji's two units, and each half becomes U+FFFD. The selection at 4 with length 5
    // reaches the end of the 9 units, so two range reads are enough, one for before and one for
    // selected; an empty field needs none.
    const Row rows[] = {
        {"empty field", QString(), {0, 0}, std::nullopt, false, QString(), std::nullopt, std::nullopt, true, true, 0},
        {"caret at the start",
         QStringLiteral("abc"),
         {0, 0},
         std::nullopt,
         false,
         QString(),
         std::nullopt,
         QStringLiteral("abc"),
         true,
         false,
         -1},
        {"range read fails, value stands in",
         QStringLiteral("hello world!"),
         {5, 0},
         std::nullopt,
         true,
         QStringLiteral("hello"),
         std::nullopt,
         QStringLiteral(" world!"),
         true,
         false,
         -1},
        {"range read fails in a huge field",
         huge,
         {100, 2},
         std::nullopt,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         false,
         -1},
        {"selection at the end",
         QStringLiteral("all of it"),
         {4, 5},
         std::nullopt,
         false,
         QStringLiteral("all "),
         QStringLiteral("of it"),
         std::nullopt,
         true,
         false,
         2},
        {"only the last 300 units before the caret",
         huge,
         {60'000, 0},
         std::nullopt,
         false,
         QString(300, u'b'),
         std::nullopt,
         std::nullopt,
         true,
         false,
         -1},
        {"emoji cut in half by the value fallback",
         QStringLiteral("x\U0001F600y"),
         {2, 0},
         std::nullopt,
         true,
         QStringLiteral("x\uFFFD"),
         std::nullopt,
         QStringLiteral("\uFFFDy"),
         true,
         false,
         -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto &e = field(row.text, row.selection);
        e.reportedCount = row.reportedCount;
        e.stringForRangeFails = row.rangeFails;
        // Drops the calls of earlier rows, so that the count belongs to this read alone.
        desktop.clearCalls();
        const FocusTarget t = read();
        EXPECT_EQ(t.before, row.before);
        EXPECT_EQ(t.selected, row.selected);
        EXPECT_EQ(t.after, row.after);
        EXPECT_EQ(t.readable, row.readable);
        EXPECT_EQ(t.fieldEmpty, row.fieldEmpty);
        if (row.rangeCalls >= 0) {
            EXPECT_EQ(desktop.callCount(QStringLiteral("stringForRange")), row.rangeCalls);
        }
        // The character after the caret follows from the text after it, and is absent when that
        // is.
        EXPECT_EQ(t.charAfter, t.after ? std::optional<QString>(t.after->left(1)) : std::nullopt);
    }
}

// The 400 ms delay is longer than the probe waits for an answer. It goes on without one, which
// leaves an empty role and no field instead of a failed read.
TEST_F(FocusProbeTest, SlowAnswersCountAsAbsent)
{
    auto &e = field(QStringLiteral("abc"), TextRange{3, 0});
    e.delayMs = 400;
    const FocusTarget t = read();
    EXPECT_EQ(t.role, QString());
    EXPECT_EQ(t.before, std::nullopt);
    EXPECT_FALSE(t.hasField);
}

// It is not enough that the target holds no text: the desktop must not have been asked for it
// either, whether by range or as a value. The last check comes after readField() and readValue(),
// so it covers those calls as well.
TEST_F(FocusProbeTest, SecureFieldsKeepTheirText)
{
    field(QStringLiteral("Hunter2Secret"), TextRange{6, 0}, "AXSecureTextField");
    const FocusTarget t = read();
    EXPECT_TRUE(t.secure);
    // Still reported as a field, so a secure field can be told from no field at all.
    EXPECT_TRUE(t.hasField);
    EXPECT_EQ(t.before, std::nullopt);
    EXPECT_EQ(t.charBefore, std::nullopt);
    EXPECT_EQ(t.selected, std::nullopt);
    EXPECT_EQ(t.after, std::nullopt);
    EXPECT_EQ(t.url, std::nullopt);
    // Text that was withheld must not pass for an empty field.
    EXPECT_FALSE(t.fieldEmpty);
    EXPECT_EQ(desktop.callCount(QStringLiteral("stringForRange")), 0);
    EXPECT_EQ(Testing::runTask(probe.readField(t)), std::nullopt);
    EXPECT_EQ(Testing::runTask(probe.readValue(t)), std::nullopt);
    // The fake logs an attribute read as text: followed by the attribute's number.
    EXPECT_EQ(desktop.callCount(QStringLiteral("text:") + QString::number(int(Attribute::value))), 0);
}

// The text is 5,004 units long with the caret at its end. readField() gives the last 4,000 units,
// which are 3,996 of x and then tail, while readValue() gives the whole text.
TEST_F(FocusProbeTest, FieldAndValueReads)
{
    const QString text = QString(5000, u'x') + QStringLiteral("tail");
    field(text, TextRange{5004, 0});
    const FocusTarget t = read();
    const auto fieldRead = Testing::runTask(probe.readField(t));
    ASSERT_TRUE(fieldRead);
    EXPECT_EQ(fieldRead->caret, 5004);
    EXPECT_EQ(fieldRead->before, text.right(4000));
    EXPECT_EQ(Testing::runTask(probe.readValue(t)), text);

    // Only the reported count changes, not the text: readValue() goes by the count and gives
    // nothing at 50,001.
    desktop.element(QStringLiteral("field")).reportedCount = 50'001;
    EXPECT_EQ(Testing::runTask(probe.readValue(t)), std::nullopt);
    // Without a selection there is no caret to read around. The target was read earlier, so this
    // also shows that readField() asks the element afresh.
    desktop.element(QStringLiteral("field")).selection.reset();
    EXPECT_EQ(Testing::runTask(probe.readField(t)), std::nullopt);
}

// The address comes from the web area two parents above the box. Blanks around it are trimmed, the
// host is put in lower case, and the query and fragment are dropped, so the path ends at /pull/3.
TEST_F(FocusProbeTest, WebAreasGivePageAddresses)
{
    addApp(200, "com.google.Chrome", "Chrome");
    desktop.setFrontmost(200);
    desktop.app(200).focusedWindow.clear();
    FakeDesktop::Element area;
    area.id = QStringLiteral("page");
    area.pid = 200;
    area.attributes = {{Attribute::role, QStringLiteral("AXWebArea")},
                       {Attribute::url, QStringLiteral(" https://GitHub.com/org/repo/pull/3?tab=files#top \n")}};
    desktop.add(area);
    FakeDesktop::Element group;
    group.id = QStringLiteral("group");
    group.pid = 200;
    group.parent = QStringLiteral("page");
    group.attributes = {{Attribute::role, QStringLiteral("AXGroup")}};
    desktop.add(group);
    auto &box = field(QStringLiteral("LGTM"), TextRange{4, 0}, "AXTextArea", 200, QStringLiteral("box"));
    box.parent = QStringLiteral("group");

    FocusTarget t = read();
    EXPECT_EQ(t.appClass, AppClass::chromium);
    EXPECT_EQ(t.url, QUrl(QStringLiteral("https://github.com/org/repo/pull/3")));

    // A page opened from a local file gives no address.
    desktop.element(QStringLiteral("page")).attributes[Attribute::url] = QStringLiteral("file:///home/me/a.html");
    EXPECT_EQ(read().url, std::nullopt);

    // Unknown browsers: a focus inside a web area makes the app webkit.
    addApp(300, "org.example.Browser", "Browser");
    desktop.setFrontmost(300);
    auto &link = field(QString(), TextRange{0, 0}, "AXLink", 300, QStringLiteral("link"));
    link.parent = QStringLiteral("page");
    // With no text, no selection and nothing settable, the link is not a field, yet its place
    // inside the web area still decides the application's class.
    link.rangeSettable = false;
    link.selectedTextSettable = false;
    link.text.reset();
    link.selection.reset();
    t = read();
    EXPECT_EQ(t.appClass, AppClass::webkit);
    EXPECT_FALSE(t.hasField);
}

TEST_F(FocusProbeTest, ChromiumIsWokenOnEveryReadAndReadAgain)
{
    addApp(200, "com.google.Chrome", "Chrome");
    desktop.setFrontmost(200);
    // The focus stays hidden until accessibility is switched on, so the text below can only come
    // from a look after the wake.
    desktop.setFocusNeedsWake(true);
    field(QStringLiteral("hello"), TextRange{5, 0}, "AXTextArea", 200);
    const FocusTarget first = read();
    EXPECT_EQ(first.before, QStringLiteral("hello"));
    EXPECT_EQ(switches.writes, QStringList{QStringLiteral("enabled=on")});
    // False, not absent: the process has been woken, but without setting the screen reader flag.
    EXPECT_EQ(wake.record(200), false);
    desktop.clearCalls();
    read();
    // A single read asks for the focus twice, even though this process was already woken by the
    // read before.
    EXPECT_EQ(desktop.callCount(QStringLiteral("focusedElement")), 2);
}

// The system-wide question does not find this focus, so the application itself has to be asked,
// which happens exactly once. Notes is not a browser, so here it is the missing focus that brings
// on the wake.
TEST_F(FocusProbeTest, AFocusOnlyVisibleInsideItsAppIsFoundAfterTheWake)
{
    field(QStringLiteral("hidden"), TextRange{6, 0});
    desktop.setFocus(QStringLiteral("field"), /*systemWideVisible=*/false);
    const FocusTarget t = read();
    EXPECT_EQ(t.before, QStringLiteral("hidden"));
    EXPECT_EQ(desktop.callCount(QStringLiteral("focusedElementOf")), 1);
    EXPECT_EQ(switches.writes, QStringList{QStringLiteral("enabled=on")});
}

// The chain is the terminal field, its panel and the window, which makes 3. The field's Terminal 1
// description outweighs the panel's monaco-editor class.
TEST_F(FocusProbeTest, CodeEditorsReadTheirPaneChain)
{
    addApp(500, "com.microsoft.VSCode", "Code");
    desktop.setFrontmost(500);
    desktop.app(500).focusedWindow = QStringLiteral("codewin");
    FakeDesktop::Element win;
    win.id = QStringLiteral("codewin");
    win.pid = 500;
    win.attributes = {{Attribute::role, QStringLiteral("AXWindow")}, {Attribute::title, QStringLiteral("app.ts")}};
    desktop.add(win);
    FakeDesktop::Element panel;
    panel.id = QStringLiteral("panel");
    panel.pid = 500;
    panel.parent = QStringLiteral("codewin");
    panel.attributes = {{Attribute::role, QStringLiteral("AXGroup")}};
    panel.domClasses = {QStringLiteral("monaco-editor")};
    desktop.add(panel);
    auto &term = field(QStringLiteral("$ ls"), TextRange{4, 0}, "AXTextArea", 500, QStringLiteral("term"));
    term.parent = QStringLiteral("panel");
    term.attributes[Attribute::description] = QStringLiteral("Terminal 1");

    const FocusTarget t = read();
    EXPECT_EQ(t.pane, EditorPane::terminal);
    ASSERT_TRUE(t.paneSignals);
    EXPECT_EQ(t.paneSignals->chain.size(), 3);
    EXPECT_EQ(t.paneSignals->windowTitle, QStringLiteral("app.ts"));
    // Reading the chain again for the same target must give the signals already stored in it.
    EXPECT_EQ(Testing::runTask(probe.readPaneSignals(t)), t.paneSignals);

    // Outside the code editors no chain is read.
    field(QStringLiteral("x"), TextRange{1, 0});
    desktop.setFrontmost(notesPid);
    const FocusTarget other = read();
    EXPECT_EQ(other.paneSignals, std::nullopt);
    EXPECT_EQ(other.pane, EditorPane::unknown);
}

// Other applications are asked off the main thread, but Qt ties a program's own user interface
// objects to its main thread, so here every logged call has to run there.
TEST_F(FocusProbeTest, OwnWindowsAreReadOnTheMainThread)
{
    addApp(ownPid, "com.velto.Velto", "Velto");
    desktop.setFrontmost(ownPid);
    field(QStringLiteral("note"), TextRange{4, 0}, "AXTextField", ownPid, QStringLiteral("own"));
    desktop.clearCalls();
    const FocusTarget t = read();
    EXPECT_EQ(t.appClass, AppClass::velto);
    EXPECT_EQ(t.before, QStringLiteral("note"));
    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(desktop.calls().isEmpty());
    for (const auto &call : desktop.calls())
        EXPECT_TRUE(call.mainThread) << call.what.toStdString();
    // readField() goes back to the element on its own, so it has to choose the main thread again;
    // the cleared log shows its calls alone.
    desktop.clearCalls();
    EXPECT_TRUE(Testing::runTask(probe.readField(t)));
    for (const auto &call : desktop.calls())
        EXPECT_TRUE(call.mainThread) << call.what.toStdString();
    EXPECT_TRUE(switches.writes.isEmpty()); // never woken
}

TEST_F(FocusProbeTest, SameTarget)
{
    field(QStringLiteral("abc"), TextRange{3, 0});
    // Read before a window number is set, so this target can later be matched by its field alone.
    const FocusTarget t = read();
    EXPECT_TRUE(Testing::runTask(probe.sameTarget(t)));

    // The same field seen in another window of the program is not the same
    // target (the field is the fake's; the window number decides).
    desktop.setFocusedWindow(notesPid, 7);
    const FocusTarget inWindow = read();
    EXPECT_EQ(inWindow.window, 7u);
    desktop.setFocusedWindow(notesPid, 8);
    EXPECT_FALSE(Testing::runTask(probe.sameTarget(inWindow)));
    EXPECT_TRUE(Testing::runTask(probe.sameTarget(t))) << "a target without a window goes by its field";
    // Takes the number away again, so that the next check turns on the changed field only.
    desktop.setFocusedWindow(notesPid, 0);

    field(QStringLiteral("other"), TextRange{0, 0}, "AXTextField", notesPid, QStringLiteral("field2"));
    EXPECT_FALSE(Testing::runTask(probe.sameTarget(t)));

    // The front application is compared first: with another one in front the answer is no, and its
    // focus is not looked up.
    addApp(200, "org.example.Other", "Other");
    desktop.setFrontmost(200);
    desktop.clearCalls();
    EXPECT_FALSE(Testing::runTask(probe.sameTarget(t)));
    EXPECT_EQ(desktop.calls().size(), 1); // only the front application was asked
}

TEST_F(FocusProbeTest, UntrustedAndNoFrontApplication)
{
    field(QStringLiteral("abc"), TextRange{3, 0});
    // When accessibility does not answer, the front application is still known, but its window
    // title and focused element are not.
    desktop.setBusAnswers(false);
    FocusTarget t = read();
    EXPECT_EQ(t.app.pid, notesPid);
    EXPECT_EQ(t.element, std::nullopt);
    EXPECT_FALSE(t.hasField);
    EXPECT_EQ(t.windowTitle, std::nullopt);

    // With nothing in front the read still returns a target, only an empty one of unknown class.
    desktop.setFrontmost(std::nullopt);
    t = read();
    EXPECT_TRUE(t.app.isEmpty());
    EXPECT_EQ(t.appClass, AppClass::unknown);
    EXPECT_EQ(probe.frontmostPid(), std::nullopt);
}
