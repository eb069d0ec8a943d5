/*
 * Checks the inserter against a simulated desktop by what can be seen afterwards: the result, the
 * field's text, the log line, the keys and the clipboard. A test puts the focus on a field or a
 * canvas, reads the target, often changes the desktop in between, and then inserts on the fake
 * clock. The inserter goes through its ways to deliver text (accessibility write, menu paste, key
 * paste, typed keys) and remembers in its ladder which ones failed for a class of application.
 * That memory lasts as long as the inserter, so the order of inserts within a test matters. Tests
 * with a table of cases share one desktop between rows and reset what the next row depends on.
 */
#include "Features/Dictation/Focus/FakeDesktopPids.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeDesktop.h"
#include "Platform/Sim/FakeDesktopKeys.h"
#include "Platform/Sim/SimClipboard.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <gtest/gtest.h>

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Accessibility::Attribute;
using Platform::Accessibility::TextRange;
using Platform::Sim::FakeDesktop;
using Write = FakeDesktop::Write;
using Testing::notesPid;
using Testing::otherPid;
using Testing::ownPid;

namespace {

// Runs a task on the fake clock: time moves, 1 ms at a time, only while
// something sleeps on it and nothing else is left to do.
template <typename T>
T runOnClock(QCoro::Task<T> task, Platform::Sim::FakeClock &clock)
{
    // Shared ownership lets the state outlive this function when a timeout leaves the task
    // suspended.
    auto state = std::make_shared<Testing::detail::RunState<T>>();
    Testing::detail::drive<T>(std::move(task), state);
    QElapsedTimer real;
    real.start();
    // Real time bounds the loop, since fake time can't run out for a task that isn't sleeping.
    while (!state->done && real.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Gives other threads a moment to post results; without it the clock could move ahead of
        // work already under way and change the milliseconds the tests compare.
        QThread::usleep(200);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!state->done && clock.pendingSleeps() > 0)
            clock.advance(1ms);
    }
    if (!state->done)
        throw Testing::TaskTimedOut();
    // An exception from the task surfaces in the test that ran it, and the value is touched only
    // when there was none.
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

// The log line without its elapsed milliseconds.
QString withoutMs(const QString &line)
{
    // Anchored to the end, so only the last field goes: `verified=true ms=208` becomes
    // `verified=true`. A line without the field, such as `insert kept: ...`, passes unchanged.
    QString out = line;
    out.replace(QRegularExpression(QStringLiteral(" ms=\\d+$")), QString());
    return out;
}

// Each test gets a new fixture, and with it a new ladder, so a way demoted in one test is tried
// again in the next.
class InserterTest : public ::testing::Test {
protected:
    InserterTest()
    {
        desktop.setOwnPid(ownPid);
        // Asked at the moment of a paste. Tests replace it with a source that returns nothing to
        // play an application that doesn't handle the paste.
        desktop.pasteSource = [this] { return clipboard.fetch(); };
        addApp(notesPid, "org.example.Notes");
        // A known text that isn't the inserter's, so a test can tell whether the user's clipboard
        // was put back.
        clipboard.foreignCopy(QStringLiteral("the user's own"));
    }

    void addApp(qint32 pid, const char *bundle)
    {
        desktop.addApp({pid, QString::fromLatin1(bundle), QString::fromLatin1(bundle), std::nullopt});
        // field() and canvas() derive the parent id in the same way, which ties their elements to
        // this window.
        const QString window = QStringLiteral("window-") + QString::number(pid);
        desktop.app(pid).focusedWindow = window;
        FakeDesktop::Element w;
        w.id = window;
        w.pid = pid;
        w.attributes = {{Attribute::role, QStringLiteral("AXWindow")}};
        desktop.add(w);
    }

    // A focused field of `pid` holding `text` with the caret at its end.
    FakeDesktop::Element &field(qint32 pid, const QString &text, const char *role = "AXTextArea",
                                const QString &id = QStringLiteral("field"))
    {
        FakeDesktop::Element e;
        e.id = id;
        e.pid = pid;
        e.parent = QStringLiteral("window-") + QString::number(pid);
        e.attributes = {{Attribute::role, QString::fromLatin1(role)}};
        e.text = text;
        // The caret is an empty selection behind the last UTF-16 unit, so inserted text is
        // appended: `Hi ` puts it at 3.
        e.selection = TextRange{text.size(), 0};
        FakeDesktop::Element &added = desktop.add(e);
        focus(pid, id);
        return added;
    }

    // An application `bundle` whose focus is on a canvas that takes no text.
    void canvas(qint32 pid, const char *bundle)
    {
        // Adds the application itself, unlike field(), which expects it to be there already.
        addApp(pid, bundle);
        FakeDesktop::Element b;
        b.id = QStringLiteral("canvas");
        b.pid = pid;
        b.parent = QStringLiteral("window-") + QString::number(pid);
        b.attributes = {{Attribute::role, QStringLiteral("AXGroup")}};
        // With neither the selected text nor the range settable, the element doesn't qualify as a
        // field, which leaves pastes and typed keys.
        b.selectedTextSettable = false;
        b.rangeSettable = false;
        desktop.add(b);
        focus(pid, QStringLiteral("canvas"));
    }

    // The field `id` turns into a password field (its role says so).
    void makePassword(const QString &id = QStringLiteral("field"))
    {
        desktop.element(id).attributes[Attribute::role] = QString(Platform::Accessibility::Roles::passwordText);
    }

    void focus(qint32 pid, const QString &id)
    {
        // All three have to agree: the application in front, the element it reports as focused and
        // the desktop's own focus.
        desktop.setFrontmost(pid);
        desktop.app(pid).focusedElement = id;
        desktop.setFocus(id);
    }

    // Runs without the fake clock, so taking a target adds nothing to the milliseconds an insert
    // logs.
    FocusTarget read() { return Testing::runTask(probe.read()); }
    InsertResult insert(const QString &text, const FocusTarget &target, std::optional<RichPaste> rich = {})
    {
        return runOnClock(inserter.insert(text, target, rich), clock);
    }
    QString fieldText(const QString &id = QStringLiteral("field"))
    {
        // An element without text reads as empty here, so an empty result alone doesn't tell the
        // two apart.
        return desktop.element(id).text.value_or(QString());
    }
    /// Inserts `text` with an inserter of its own that posts through
    /// `poster` and tries only `way`.
    InsertResult insertThrough(Platform::Keys::KeyPoster &poster, InsertStrategy way, const QString &text)
    {
        // Starts with an empty ladder but shares the desktop, clipboard, clock and log with the
        // fixture. It is gone when this function returns, so later checks can only look at what it
        // left behind.
        Inserter own{{probe, desktop, desktop.writer(), desktop.writer(), poster, clipboard, clock,
                      QStringLiteral("org.velto.Velto"), [this](const QString &line) { lines << line; }}};
        // With a single way allowed, a failure shows in the result and isn't covered up by the
        // next way.
        own.onlyTry(QList<InsertStrategy>{way});
        // The target is read here, so the focus has to be in place before the call.
        return runOnClock(own.insert(text, read()), clock);
    }
    void settle(std::chrono::milliseconds by)
    {
        // Single steps with events in between let a timer fire at its own millisecond, which the
        // checks at 1,199 and 1,200 ms rely on.
        for (auto left = by; left > 0ms; left -= 1ms) {
            clock.advance(1ms);
            QCoreApplication::processEvents();
        }
    }

    FakeDesktop desktop;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimClipboard clipboard;
    Platform::Sim::FakeDesktopKeys keys{desktop};
    FocusProbe probe{desktop, nullptr};
    QStringList lines;
    Inserter inserter{{probe, desktop, desktop.writer(), desktop.writer(), keys, clipboard, clock,
                       QStringLiteral("org.velto.Velto"), [this](const QString &line) { lines << line; }}};
};

using Landed = InsertOutcome::Landed;
using NotTyped = InsertOutcome::NotTyped;

// A keyboard the desktop lends: it takes each key 20 ms after it was
// posted, in order, and refuses the one numbered `refused` (from 1; 0:
// none), dropping the keys behind it and taking none after, as a revoked
// session does. Keys it takes reach `inner`.
class LentKeys final : public Platform::Keys::KeyPoster {
public:
    LentKeys(Platform::Keys::KeyPoster &inner, Platform::Sim::FakeClock &clock, quint64 refused)
        : m_inner(inner), m_clock(clock), m_refused(refused)
    {
    }

    // Turns false once a key has been refused, and nothing in this class opens it again; a test
    // makes a new keyboard for each case.
    bool canPost() override { return !m_closed && m_inner.canPost(); }
    bool post(Platform::Keys::PostKey key, bool press) override
    {
        // True means the key was queued. Whether it was taken is known only 20 ms later, from
        // tally().
        return accept([this, key, press] { m_inner.post(key, press); });
    }
    bool typeScalar(char32_t scalar) override
    {
        // A character counts as two keys, its press and its release. The press delivers the
        // character and the release delivers nothing, so refusing key 2 still leaves the first
        // character typed.
        return accept([this, scalar] { m_inner.typeScalar(scalar); }) && accept([] {});
    }
    void releaseSpares() override { m_inner.releaseSpares(); }
    Platform::Keys::KeyTally tally() override
    {
        // Brings the counts up to the present clock time first, so a caller that keeps asking
        // while time passes sees keys being taken.
        settle();
        return m_tally;
    }

private:
    struct Key {
        std::function<void()> deliver;
        qint64 at = 0;
    };
    // Queues one key. The tally keeps accepted equal to taken plus lost plus those still waiting.
    bool accept(std::function<void()> deliver)
    {
        // A refusal that is already due has to close the keyboard before this key is let in, or a
        // key would be accepted behind the refused one.
        settle();
        if (m_closed)
            return false;
        ++m_tally.accepted;
        // Every key waits the same 20 ms, so the queue is also in order of due time: a key posted
        // at 5 ms is due at 25 ms.
        m_waiting.append({std::move(deliver), m_clock.continuousMs() + 20});
        return true;
    }
    void settle()
    {
        // Looking at the first key is enough, because no later one can be due before it.
        while (!m_waiting.isEmpty() && m_waiting.first().at <= m_clock.continuousMs()) {
            const Key key = m_waiting.takeFirst();
            // Taken plus lost plus one is the number of the key in hand. Numbers start at 1, so a
            // `refused` of 0 matches none.
            if (m_tally.taken + m_tally.lost + 1 == m_refused) {
                // The key in hand has left the queue already, hence the extra one. With 32 keys
                // accepted and number 9 refused, 8 were taken and 1 + 23 = 24 are lost.
                m_tally.lost += 1 + quint64(m_waiting.size());
                m_waiting.clear();
                m_closed = true;
                return;
            }
            key.deliver();
            ++m_tally.taken;
        }
    }

    Platform::Keys::KeyPoster &m_inner;
    Platform::Sim::FakeClock &m_clock;
    quint64 m_refused = 0;
    Platform::Keys::KeyTally m_tally;
    // Keys accepted but not yet due, oldest first.
    QList<Key> m_waiting;
    bool m_closed = false;
};

} // namespace

// Compares texts the way verification needs to: a field that swaps quotes, spaces or accents for
// their equivalents still counts as holding the text.
TEST(InserterNormalise, FoldsWhatApplicationsChange)
{
    // Curly and low quotes become straight ones, and the three no-break spaces become plain spaces
    // while the thin space U+2009 stays. A letter with a combining accent becomes the single
    // composed letter. Just one trailing space is dropped, so two leave one, and a lone space
    // leaves nothing.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("it\u2019s \u201Cfine\u201D"), QStringLiteral("it's \"fine\"")},
        {QStringLiteral("\u201A\u201B\u201E\u201F\u2018"), QStringLiteral("''\"\"'")},
        {QStringLiteral("a\u00a0b\u2007c\u202Fd\u2009e"), QStringLiteral("a b c d\u2009e")},
        {QStringLiteral("e\u0301"), QStringLiteral("\u00e9")},
        {QStringLiteral("end "), QStringLiteral("end")},
        {QStringLiteral("end  "), QStringLiteral("end ")},
        {QStringLiteral(" "), QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(Inserter::normalise(in), out) << in.toStdString();
}

TEST_F(InserterTest, AnEmptyTextReadsNothingAndLogsNothing)
{
    field(notesPid, QStringLiteral("x"));
    const FocusTarget target = read();
    // Forgets the calls made by read(), so that the list checked at the end belongs to the insert
    // alone.
    desktop.clearCalls();
    const InsertResult r = insert(QString(), target);
    EXPECT_EQ(r.outcome, InsertOutcome(InsertOutcome::Failed{QStringLiteral("empty")}));
    // The target comes back as it was given, although no new reading was made.
    EXPECT_EQ(r.target, target);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(desktop.calls().isEmpty());
}

TEST_F(InserterTest, AFieldThatTakesTheAccessibilityWriteIsConfirmedAtOnce)
{
    field(notesPid, QStringLiteral("Dear "));
    // A line break, an accent and a character outside the basic plane go in with the one write;
    // none of them needs a key here.
    const InsertResult r = insert(QStringLiteral("Ana,\nthanks \u00e9\U0001F600"), read());
    EXPECT_EQ(r.outcome, InsertOutcome(Landed{InsertMethod::accessible, true}));
    EXPECT_EQ(fieldText(), QStringLiteral("Dear Ana,\nthanks \u00e9\U0001F600"));
    // Zero milliseconds means the first reading already showed the text, so no sleep was needed.
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "insert bundle=org.example.Notes class=native strategy=ax verified=true ms=0")});
    EXPECT_EQ(inserter.lastStrategy(), InsertStrategy::accessible);
    // The clipboard stays out of it when the write succeeds, so there is nothing to restore.
    EXPECT_EQ(clipboard.writes, 0);
}

TEST_F(InserterTest, VerificationGivesThreeVerdictsOnTheClock)
{
    // One way for the field to react to the write, with the result, the exact log line and whether
    // the write is demoted for the class.
    struct Case {
        Write write;
        int lagReads;
        InsertOutcome outcome;
        QString line;
        bool demoted;
    };
    // The times show the budget at work: a confirmed write stops early at 50 ms, an unconfirmed
    // one uses all 200 ms, and the ignored one logs 208 ms because the paste adds 8 ms to the 200
    // already spent. A reformatted field isn't given a second way, which could put the words in
    // twice.
    const QList<Case> cases = {
        // Shows after a few readings: confirmed within the 200 ms budget.
        {Write::accept, 3, Landed{InsertMethod::accessible, true},
         QStringLiteral("insert bundle=org.example.Notes class=native strategy=ax verified=true ms=50"), false},
        // Reformatted: the field changed but does not end with the text.
        {Write::reformat, 0, Landed{InsertMethod::accessible, false},
         QStringLiteral("insert bundle=org.example.Notes class=native strategy=ax verified=false ms=200"), false},
        // Ignored: untouched for 200 ms, demoted, and the paste lands.
        {Write::ignore, 0, Landed{InsertMethod::paste, true},
         QStringLiteral("insert bundle=org.example.Notes class=native strategy=pasteHID verified=true ms=208"), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        lines.clear();
        // Each row has a field id of its own (`f1`, `f2`, `f3`), so text left by an earlier row
        // can't affect the comparison.
        FakeDesktop::Element &e = field(notesPid, QStringLiteral("Hi "), "AXTextArea", QStringLiteral("f%1").arg(++n));
        e.accessibleWrite = c.write;
        e.writeLagReads = c.lagReads;
        // A new inserter for each row starts with an empty ladder; with a shared one, a demotion
        // would carry over to the rows behind it.
        Inserter fresh{{probe, desktop, desktop.writer(), desktop.writer(), keys, clipboard, clock,
                        QStringLiteral("org.velto.Velto"), [this](const QString &line) { lines << line; }}};
        const InsertResult r = runOnClock(fresh.insert(QStringLiteral("there"), read(), {}), clock);
        EXPECT_EQ(r.outcome, c.outcome) << c.line.toStdString();
        EXPECT_EQ(lines, QStringList{c.line});
        // Demotions are kept under the class and the way together, here `native` and `ax`, so they
        // hold for other applications of the same class as well.
        EXPECT_EQ(fresh.ladder().demoted().contains(QStringLiteral("native:ax")), c.demoted);
    }
}

TEST_F(InserterTest, ADemotedWayIsSkippedByTheNextInsertIntoTheClass)
{
    // The write is ignored without an error, so only verification can find out, and the paste then
    // delivers the words.
    field(notesPid, QStringLiteral("")).accessibleWrite = Write::ignore;
    EXPECT_EQ(insert(QStringLiteral("one"), read()).outcome, InsertOutcome(Landed{InsertMethod::paste, true}));
    // Cleared between the inserts, so the count of zero below speaks for the second one only.
    desktop.clearCalls();
    lines.clear();
    EXPECT_EQ(insert(QStringLiteral(" two"), read()).outcome, InsertOutcome(Landed{InsertMethod::paste, true}));
    EXPECT_EQ(desktop.callCount(QStringLiteral("setSelectedText")), 0);
    EXPECT_EQ(fieldText(), QStringLiteral("one two"));
    EXPECT_EQ(withoutMs(lines.value(0)),
              QStringLiteral("insert bundle=org.example.Notes class=native strategy=pasteHID verified=true"));
    // The user's clipboard came back once the paste was seen.
    EXPECT_EQ(clipboard.text, QStringLiteral("the user's own"));
    // A paste that was confirmed restores at once and leaves no delayed restore behind.
    EXPECT_FALSE(inserter.restorePending());
}

TEST_F(InserterTest, EachEndingWritesItsOneLine)
{
    struct Case {
        const char *name;
        // Prepares the desktop and returns the target; it runs after the resets in the loop, so it
        // may override them.
        std::function<FocusTarget()> setUp;
        InsertOutcome outcome;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"secure input",
         [this] {
             field(notesPid, QStringLiteral("pw"));
             // Read while the field is still an ordinary one. The refusal therefore has to come
             // from the new reading at insert time, not from this target.
             const FocusTarget t = read();
             makePassword();
             return t;
         },
         InsertOutcome::RefusedSecure{},
         // Read again at insert time: a password field has no text class.
         {QStringLiteral("insert bundle=org.example.Notes class=unknown strategy=refused verified=false")}},
        {"own window without a field",
         [this] {
             // Uses the same bundle name the inserter was given as its own, which is what makes
             // this its own window.
             addApp(ownPid, "org.velto.Velto");
             FakeDesktop::Element b;
             b.id = QStringLiteral("button");
             b.pid = ownPid;
             b.parent = QStringLiteral("window-42");
             b.attributes = {{Attribute::role, QStringLiteral("AXButton")}};
             b.selectedTextSettable = false;
             b.rangeSettable = false;
             desktop.add(b);
             focus(ownPid, QStringLiteral("button"));
             return read();
         },
         NotTyped{NotTypedReason::refused},
         {QStringLiteral("insert bundle=org.velto.Velto class=unknown strategy=own-no-field verified=false")}},
        {"no posting, ax ignored",
         [this] {
             // With posting refused, neither the key paste nor typing is possible, and the ignored
             // write leaves nothing else. The reason given is the missing permission, not a
             // refusal by the application.
             keys.refuse = true;
             field(notesPid, QStringLiteral("a")).accessibleWrite = Write::ignore;
             return read();
         },
         NotTyped{NotTypedReason::needsPermission},
         {QStringLiteral("insert bundle=org.example.Notes class=native strategy=no-post-events verified=false")}},
        {"everything ignored",
         [this] {
             addApp(otherPid, "com.microsoft.Word");
             field(otherPid, QStringLiteral("a"), "AXTextArea", QStringLiteral("doc")).write = Write::ignore;
             // The paste finds nothing to fetch and the field doesn't change, so way after way
             // fails until none is left.
             desktop.pasteSource = [] { return std::optional<QString>(); };
             return read();
         },
         NotTyped{NotTypedReason::refused},
         {QStringLiteral("insert bundle=com.microsoft.Word class=office strategy=exhausted verified=false")}},
    };
    for (const Case &c : cases) {
        lines.clear();
        // Undone before setUp(), since two of the rows change the keys or the paste source for
        // themselves.
        keys.refuse = false;
        desktop.pasteSource = [this] { return clipboard.fetch(); };
        const FocusTarget target = c.setUp();
        const InsertResult r = insert(QStringLiteral("words"), target);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        // None of these endings put in part of the text, so `sent` stays empty.
        EXPECT_FALSE(r.sent) << c.name;
        QStringList bare;
        for (const QString &l : std::as_const(lines))
            bare << withoutMs(l);
        EXPECT_EQ(bare, c.lines) << c.name;
        EXPECT_FALSE(inserter.lastStrategy()) << c.name;
    }
}

TEST_F(InserterTest, NeverTypesIntoAnApplicationOtherThanTheOneMeant)
{
    // The words were spoken for the notes app; by the time they are ready
    // another application is in front, or none is (the notes window closed).
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        const char *front;
    } cases[] = {
        {"another application came in front",
         [this] {
             addApp(otherPid, "com.apple.Terminal");
             field(otherPid, QStringLiteral("$ "), "AXTextArea", QStringLiteral("term"));
         },
         "com.apple.Terminal"},
        {"the window closed and nothing is in front",
         [this] {
             // No application and no focused element: the log then says `none` where the front
             // application would stand.
             desktop.setFrontmost(std::nullopt);
             desktop.setFocus(QString());
         },
         "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        keys.presses.clear();
        keys.typed.clear();
        // Puts an empty field back and brings the notes application to the front again, which the
        // previous row had moved away.
        field(notesPid, QStringLiteral(""));
        // Has to be read before `meanwhile` runs: this is the target as it was when the words were
        // spoken.
        const FocusTarget began = read();
        c.meanwhile();
        const InsertResult r = insert(QStringLiteral("echo one"), began);
        EXPECT_EQ(r.outcome, (InsertOutcome{InsertOutcome::NotTyped{NotTypedReason::moved}}));
        EXPECT_EQ(r.target.app, began.app) << "the result names the application the words were meant for";
        EXPECT_FALSE(r.sent);
        EXPECT_EQ(lines, QStringList{QStringLiteral("insert kept: org.example.Notes is no longer in front (front: ")
                                     + QString::fromLatin1(c.front) + u')'});
        // Keys, clipboard and field are each checked, because every way of delivering leaves its
        // trace in a different one.
        EXPECT_TRUE(keys.presses.isEmpty() && keys.typed.isEmpty()) << "no key went out";
        EXPECT_EQ(clipboard.text, QStringLiteral("the user's own")) << "nothing was pasted";
        EXPECT_EQ(fieldText(), QString());
    }
}

TEST_F(InserterTest, WordsGoOnlyToTheWindowTheyWereSpokenFor)
{
    // Two top-level windows of one program are two targets; where a reading
    // names no window (Wayland), the process decides.
    constexpr quint32 meant = 7, sibling = 8;
    const struct {
        const char *name;
        // Zero stands for a reading that names no window.
        quint32 keyDownWindow;
        std::function<void()> meanwhile;
        bool typed;
        const char *front; ///< in the kept line, when nothing is typed
    } cases[] = {
        {"the same window is still in front", meant, [] {}, true, nullptr},
        {"another window of the same program came in front", meant,
         [this] {
             desktop.setFocusedWindow(notesPid, sibling);
             // The sibling gets a field of its own that would take text, so a wrong insert would
             // show in it.
             field(notesPid, QString(), "AXTextArea", QStringLiteral("sibling"));
         },
         false, "another window of org.example.Notes"},
        {"the window closed and another program's window is in front", meant,
         [this] {
             addApp(otherPid, "com.apple.Terminal");
             desktop.setFocusedWindow(otherPid, meant + 100);
             field(otherPid, QStringLiteral("$ "), "AXTextArea", QStringLiteral("term"));
         },
         false, "com.apple.Terminal"},
        {"the window closed and its number came back under another program", meant,
         [this] {
             addApp(otherPid, "com.apple.Terminal");
             // The same window number, 7, under another process. The number alone doesn't identify
             // a window, so the process has to match too.
             desktop.setFocusedWindow(otherPid, meant);
             field(otherPid, QStringLiteral("$ "), "AXTextArea", QStringLiteral("term"));
         },
         false, "com.apple.Terminal"},
        {"key-down named no window: the same program decides", 0,
         [this] { desktop.setFocusedWindow(notesPid, sibling); }, true, nullptr},
        {"now names no window: the same program decides", meant, [this] { desktop.setFocusedWindow(notesPid, 0); },
         true, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        keys.presses.clear();
        keys.typed.clear();
        // Set before read(), so that the target carries this window; `meanwhile` then changes it
        // for the insert.
        desktop.setFocusedWindow(notesPid, c.keyDownWindow);
        field(notesPid, QString());
        const FocusTarget began = read();
        // Stops the test if the window was not carried over, since the rows below would then be
        // deciding on the process alone.
        ASSERT_EQ(began.window, c.keyDownWindow) << "the probe carries the window";
        c.meanwhile();
        const InsertResult r = insert(QStringLiteral("echo one"), began);
        if (c.typed) {
            EXPECT_TRUE(r.outcome.is<Landed>());
            EXPECT_EQ(fieldText(), QStringLiteral("echo one"));
            // The remaining checks are for words that were held back, and these rows have no
            // `front` text to build the expected line from.
            continue;
        }
        EXPECT_EQ(r.outcome, (InsertOutcome{NotTyped{NotTypedReason::moved}}));
        EXPECT_EQ(r.target, began) << "the result names the window the words were meant for";
        EXPECT_EQ(lines, QStringList{QStringLiteral("insert kept: org.example.Notes is no longer in front (front: ")
                                     + QString::fromLatin1(c.front) + u')'});
        EXPECT_TRUE(keys.presses.isEmpty() && keys.typed.isEmpty()) << "no key went out";
        EXPECT_EQ(clipboard.text, QStringLiteral("the user's own")) << "nothing was pasted";
        EXPECT_EQ(fieldText(), QString());
        // Compares the characters, not the pointers. `front` is null only in the rows that have
        // already gone on to the next case.
        if (c.front == std::string_view("another window of org.example.Notes")) {
            EXPECT_EQ(fieldText(QStringLiteral("sibling")), QString()) << "nor into the sibling window";
        }
    }
}

TEST_F(InserterTest, ATargetReadWithoutAnApplicationTypesWhereTheFocusIs)
{
    // Nothing could be read at key-down: there is nothing to hold the words
    // to, so they go where the focus is now.
    field(notesPid, QStringLiteral("a "));
    const InsertResult r = insert(QStringLiteral("b"), FocusTarget{});
    EXPECT_TRUE(r.outcome.is<InsertOutcome::Landed>());
    EXPECT_EQ(fieldText(), QStringLiteral("a b"));
}

// The reading at insert time finds a button, which takes no text. As the application is still the
// same, the field from the first reading stays the target.
TEST_F(InserterTest, WithinTheSameApplicationAFocusOffTheFieldKeepsTheField)
{
    field(notesPid, QStringLiteral("x"));
    const FocusTarget began = read();
    FakeDesktop::Element b;
    b.id = QStringLiteral("button");
    b.pid = notesPid;
    b.parent = QStringLiteral("window-100");
    b.attributes = {{Attribute::role, QStringLiteral("AXButton")}};
    b.selectedTextSettable = false;
    b.rangeSettable = false;
    desktop.add(b);
    focus(notesPid, QStringLiteral("button"));
    const InsertResult r = insert(QStringLiteral("y"), began);
    // The result names the field read at the start, not the button that has the focus now.
    EXPECT_EQ(r.target, began);
    EXPECT_EQ(fieldText(), QStringLiteral("xy"));
}

TEST_F(InserterTest, AnApplicationWithoutAFieldGetsTypedKeys)
{
    canvas(otherPid, "org.example.Player");
    // The tab is pressed as a key of its own while the letters around it are typed, which is why
    // `typed` holds `ab` and `presses` holds `Tab`.
    const InsertResult r = insert(QStringLiteral("a\tb"), read());
    EXPECT_EQ(r.outcome, InsertOutcome(Landed{InsertMethod::keys, false}));
    EXPECT_EQ(keys.typed, QStringLiteral("ab"));
    // Tab alone also shows that no paste chord was tried before typing.
    EXPECT_EQ(keys.presses, QStringList{QStringLiteral("Tab")});
    EXPECT_EQ(withoutMs(lines.last()),
              QStringLiteral("insert bundle=org.example.Player class=unknown strategy=keys verified=false"));
}

// Keys typed through a lent keyboard land after the typing is done, and
// one it refuses takes the rest of the text with it: the insert waits for
// the keys and says how much of the text they typed.
TEST_F(InserterTest, KeysTheDesktopTakesLaterAreWaitedForAndAKeyItRefusesEndsTheTextThere)
{
    // Characters cost two keys and the line break four. `hello world` is keys 1 to 22, the break
    // 23 to 26 and `bye` 27 to 32. Refusing key 9 thus leaves `hell`, whose keys are 1 to 8.
    const struct {
        const char *name;
        quint64 refused;
        InsertOutcome outcome;
        // What counts as delivered, in whole strokes. With key 25 refused, Return went down as key
        // 24 and the field shows the break, but its stroke wasn't completed, so `sent` stops
        // before it and the break stays in the rest.
        std::optional<QString> sent;
        const char *typed;
        const char *strategy;
    } cases[] = {
        {"all taken", 0, Landed{InsertMethod::keys, true}, QStringLiteral("hello world\nbye"), "hello world\nbye",
         "keys"},
        // "o" down, the ninth key, is refused.
        {"refused half-way", 9, NotTyped{NotTypedReason::partly, QStringLiteral("o world\nbye")},
         QStringLiteral("hell"), "hell", "partly"},
        // The line break is a stroke of its own: Shift down, Return down
        // and up, Shift up; its Return release refused.
        {"refused in a line break", 25, NotTyped{NotTypedReason::partly, QStringLiteral("\nbye")},
         QStringLiteral("hello world"), "hello world\n", "partly"},
        {"refused at once", 1, NotTyped{NotTypedReason::refused}, std::nullopt, "", "exhausted"},
    };
    addApp(otherPid, "com.google.Chrome");
    desktop.app(otherPid).pasteMenu = true;
    desktop.pasteSource = [] { return std::optional<QString>(); };
    field(otherPid, QString(), "AXTextArea", QStringLiteral("box"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Sim::FakeDesktopKeys inner{desktop};
        // A new keyboard for each row starts its numbering at 1 and is open again after a refusal.
        LentKeys lent{inner, clock, c.refused};
        // Restricted to typed keys, so the outcome depends on the tally and not on a paste
        // stepping in.
        const InsertResult r = insertThrough(lent, InsertStrategy::keys, QStringLiteral("hello world\nbye"));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.sent, c.sent);
        EXPECT_EQ(fieldText(QStringLiteral("box")), QString::fromLatin1(c.typed));
        EXPECT_EQ(withoutMs(lines.last()),
                  QStringLiteral("insert bundle=com.google.Chrome class=chromium strategy=%1 verified=%2")
                      .arg(QLatin1String(c.strategy),
                           c.outcome.is<Landed>() ? QStringLiteral("true") : QStringLiteral("false")));
        desktop.element(QStringLiteral("box")).text = QString();
        // The caret goes back together with the text; after the first row it would otherwise sit
        // at 15 in an empty field.
        desktop.element(QStringLiteral("box")).selection = TextRange{0, 0};
    }
}

// Where the field can't be read back, only the desktop's answer to the
// keys tells whether Ctrl+V reached the application.
TEST_F(InserterTest, APasteWhoseKeysTheDesktopRefusedPastedNothing)
{
    // The chord starts with Ctrl as key 1 and V as key 2. Refusing the second leaves Ctrl pressed
    // without a paste, although both keys were accepted when posted.
    const struct {
        const char *name;
        quint64 refused;
        InsertOutcome outcome;
        const char *clipboard;
    } cases[] = {
        {"V refused", 2, NotTyped{NotTypedReason::refused}, "the user's own"},
        // Last: its text stays on the clipboard for a late paste.
        {"taken", 0, Landed{InsertMethod::paste, false}, "hello"},
    };
    canvas(otherPid, "org.example.Player");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the fixture's own keys, so a chord that is taken reaches the desktop and fetches
        // from the fixture's clipboard.
        LentKeys lent{keys, clock, c.refused};
        const InsertResult r = insertThrough(lent, InsertStrategy::pasteKeys, QStringLiteral("hello"));
        EXPECT_EQ(r.outcome, c.outcome);
        // Keys known to be refused can't cause a late paste, so the user's text is already back.
        // When they were taken and the field can't confirm it, the dictated text stays for now.
        EXPECT_EQ(clipboard.text, QString::fromUtf8(c.clipboard));
    }
}

TEST_F(InserterTest, KeysTypeLineBreaksWithTheApplicationsKey)
{
    // Chromium, its menu paste and key paste both silently dropped: keys.
    addApp(otherPid, "com.google.Chrome");
    desktop.app(otherPid).pasteMenu = true;
    // Applies to the menu and the key chord alike: both go through, and both find nothing to
    // paste.
    desktop.pasteSource = [] { return std::optional<QString>(); };
    field(otherPid, QStringLiteral(""), "AXTextArea", QStringLiteral("box"));
    const InsertResult r = insert(QStringLiteral("caf\u00e9\nok \U0001F44D"), read());
    EXPECT_EQ(r.outcome, InsertOutcome(Landed{InsertMethod::keys, true}));
    EXPECT_EQ(fieldText(QStringLiteral("box")), QStringLiteral("caf\u00e9\nok \U0001F44D"));
    // The order tells the story: one paste chord, then typing with Shift+Return for the break. The
    // letters aren't in this list because they are typed as characters.
    EXPECT_EQ(keys.presses, (QStringList{QStringLiteral("ctrl+v"), QStringLiteral("shift+Return")}));
    EXPECT_EQ(withoutMs(lines.last()),
              QStringLiteral("insert bundle=com.google.Chrome class=chromium strategy=keys verified=true"));
    // A menu press that fails says so: passed over, not demoted.
    EXPECT_EQ(inserter.ladder().demoted(), QSet<QString>{QStringLiteral("chromium:pasteHID")});
    EXPECT_GE(keys.spareReleases, 1);
}

TEST_F(InserterTest, TheEditMenuPastesWithinItsDeadline)
{
    addApp(otherPid, "com.google.Chrome");
    desktop.app(otherPid).pasteMenu = true;
    field(otherPid, QStringLiteral(""), "AXTextArea", QStringLiteral("box"));
    // The menu comes before the key chord for this class, and pressing it takes no key event at
    // all.
    EXPECT_EQ(insert(QStringLiteral("menu"), read()).outcome, InsertOutcome(Landed{InsertMethod::paste, true}));
    EXPECT_EQ(inserter.lastStrategy(), InsertStrategy::pasteMenu);
    EXPECT_TRUE(keys.presses.isEmpty());
    // Too slow a menu is not pressed; the key chord takes over.
    desktop.app(otherPid).pasteMenuMs = 400;
    EXPECT_EQ(insert(QStringLiteral(" keys"), read()).outcome, InsertOutcome(Landed{InsertMethod::paste, true}));
    EXPECT_EQ(inserter.lastStrategy(), InsertStrategy::pasteKeys);
    // The second text appears once, so the menu that was passed over didn't paste it as well.
    EXPECT_EQ(fieldText(QStringLiteral("box")), QStringLiteral("menu keys"));
}

TEST_F(InserterTest, APasteTheTargetFetchedIsDeliveredEvenWhenTheFieldShowsNothing)
{
    // The field takes the paste but shows it only later (or reads back
    // stale): the fetch says it arrived, so it is neither demoted nor
    // typed a second time.
    addApp(otherPid, "com.tinyspeck.slackmacgap");
    FakeDesktop::Element &box = field(otherPid, QStringLiteral(""), "AXTextArea", QStringLiteral("box"));
    // The field stays as it is, while the paste source is left in place. The fetch is therefore
    // the only sign that the paste arrived.
    box.write = Write::ignore;
    const InsertResult r = insert(QStringLiteral("once"), read());
    EXPECT_EQ(r.outcome, InsertOutcome(Landed{InsertMethod::paste, false}));
    EXPECT_TRUE(inserter.ladder().demoted().isEmpty());
    EXPECT_TRUE(keys.typed.isEmpty());
    // Already restored when the insert returns, with no settle() in between.
    EXPECT_EQ(clipboard.text, QStringLiteral("the user's own"));
}

TEST_F(InserterTest, AnUnfetchedPasteKeepsTheTextOnTheClipboardForTheGracePeriod)
{
    addApp(otherPid, "com.microsoft.Word");
    field(otherPid, QStringLiteral(""), "AXTextArea", QStringLiteral("doc")).write = Write::ignore;
    desktop.pasteSource = [] { return std::optional<QString>(); }; // the chord is not handled yet
    insert(QStringLiteral("late"), read());
    // A late paste still finds the dictated text, not the user's.
    EXPECT_EQ(clipboard.text, QStringLiteral("late"));
    // The full grace period from here is enough, and until it ends a late paste would get the
    // dictated words.
    settle(std::chrono::milliseconds(Inserter::restoreGraceMs));
    EXPECT_EQ(clipboard.text, QStringLiteral("the user's own"));
}

TEST_F(InserterTest, PastesInARowRestoreTheUsersClipboardOnce)
{
    // A field that can't be read: every paste lands unverified and its
    // restore waits 1,200 ms.
    addApp(otherPid, "com.apple.Safari");
    FakeDesktop::Element &f = field(otherPid, QStringLiteral("x"), "AXTextArea", QStringLiteral("web"));
    f.stringForRangeFails = true;
    f.valueFails = true;
    FocusTarget t = read();
    // Makes sure the two failing readings really give an unreadable target; with a readable one
    // the paste could be confirmed and the delayed restore wouldn't be tested.
    ASSERT_FALSE(t.readable);
    EXPECT_EQ(insert(QStringLiteral("one"), t).outcome, InsertOutcome(Landed{InsertMethod::paste, false}));
    // Shorter than the 1,200 ms, so the second paste comes while the first restore is still
    // waiting. It has to keep the copy saved earlier, or `one` would be taken for the user's text.
    settle(500ms);
    EXPECT_EQ(insert(QStringLiteral(" two"), t).outcome, InsertOutcome(Landed{InsertMethod::paste, false}));
    EXPECT_EQ(fieldText(QStringLiteral("web")), QStringLiteral("xone two"));
    // Counted after both pastes, so the one write expected below can only be the restore.
    const int writesBefore = clipboard.writes;
    // The wait starts anew with the second paste. Had the first one's timer kept running, the
    // user's text would be back after 700 ms.
    settle(1199ms);
    EXPECT_EQ(clipboard.text, QStringLiteral(" two"));
    settle(1ms);
    EXPECT_EQ(clipboard.text, QStringLiteral("the user's own"));
    // Long enough for a second restore to show up, if one had been left waiting.
    settle(2000ms);
    EXPECT_EQ(clipboard.writes, writesBefore + 1);
}

TEST_F(InserterTest, AUserCopyBetweenPastesWins)
{
    addApp(otherPid, "com.apple.Safari");
    FakeDesktop::Element &f = field(otherPid, QStringLiteral("x"), "AXTextArea", QStringLiteral("web"));
    f.stringForRangeFails = true;
    f.valueFails = true;
    const FocusTarget t = read();
    insert(QStringLiteral("one"), t);
    settle(300ms);
    // Comes 300 ms into the wait. When the restore is due the clipboard no longer holds the
    // inserter's text, so putting the old copy back would destroy the user's new one.
    clipboard.foreignCopy(QStringLiteral("copied meanwhile"));
    settle(2000ms);
    EXPECT_EQ(clipboard.text, QStringLiteral("copied meanwhile"));
    // The next paste saves the new copy and puts it back.
    insert(QStringLiteral(" two"), t);
    // The restore brings back the copy made in between and not the text from before the first
    // paste.
    settle(1200ms);
    EXPECT_EQ(clipboard.text, QStringLiteral("copied meanwhile"));
}

TEST_F(InserterTest, AnEmptyClipboardComesBackEmpty)
{
    // No flavours at all, which is different from a copied empty text.
    clipboard.foreignWrite({});
    addApp(otherPid, "com.apple.Safari");
    FakeDesktop::Element &f = field(otherPid, QStringLiteral("x"), "AXTextArea", QStringLiteral("web"));
    f.stringForRangeFails = true;
    f.valueFails = true;
    insert(QStringLiteral("x"), read());
    settle(1200ms);
    // Restoring nothing still has to clear the dictated text, so both the flavours and the text
    // must be gone.
    EXPECT_TRUE(clipboard.item.isEmpty());
    EXPECT_FALSE(clipboard.text);
}

TEST_F(InserterTest, TheRichFormTravelsWithAPasteOnlyWhenTheTextIsUnchanged)
{
    std::optional<QList<Platform::ClipboardFlavor>> staged;
    clipboard.onWrite = [&] {
        // Keeps the first write only. The later restore also goes through this hook and would
        // replace the dictated flavours with the user's.
        if (!staged)
            staged = clipboard.item;
    };
    // The refused write sends the text on to the paste, the way that can carry a rich form.
    field(notesPid, QStringLiteral("")).accessibleWrite = Write::refuse;
    const RichPaste rich{QStringLiteral("<p><strong>Hi</strong></p>"), QByteArrayLiteral("{\\rtf1 Hi}")};
    insert(QStringLiteral("Hi"), read(), rich);
    ASSERT_TRUE(staged);
    QStringList types;
    for (const auto &f : *staged)
        types << f.type;
    // The order is checked too: the rich forms stand before the plain text, and the markers for
    // clipboard managers follow. They tell such tools that the content is temporary and not to be
    // kept.
    EXPECT_EQ(
        types,
        (QStringList{QStringLiteral("text/rtf"), QStringLiteral("text/html"), QStringLiteral("text/plain"),
                     QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("org.nspasteboard.TransientType"),
                     QStringLiteral("org.nspasteboard.ConcealedType"),
                     QStringLiteral("org.nspasteboard.AutoGeneratedType"), QStringLiteral("org.nspasteboard.source")}));
    // The source marker carries the inserter's own bundle name, not that of the application being
    // pasted into.
    EXPECT_EQ(staged->last().data, QByteArrayLiteral("org.velto.Velto"));

    // A one-line field flattens the text: plain text alone.
    staged.reset();
    addApp(otherPid, "com.apple.Terminal");
    field(otherPid, QStringLiteral(""), "AXTextArea", QStringLiteral("term"));
    // The line break can't stay in a one-line field, so the text pasted no longer matches the rich
    // form, which is left out.
    insert(QStringLiteral("Hi\nthere"), read(), rich);
    ASSERT_TRUE(staged);
    // Rich forms would come first, as in the list above, so plain text in first place shows that
    // neither was added.
    EXPECT_EQ(staged->first().type, QStringLiteral("text/plain"));
}
