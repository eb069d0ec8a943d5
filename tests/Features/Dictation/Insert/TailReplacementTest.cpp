/*
 * Exercises the replacement and removal of text that was just inserted at the end of a field,
 * against a simulated desktop, clipboard and clock. The static steps of Inserter are checked first
 * on plain values, then the whole operation runs through replaceTail and undo. A FocusTarget read
 * beforehand tells which field is meant, and the accessible path or simulated keys then change it.
 * An outcome is either Skipped with a reason or Replaced with the method and whether the result
 * was verified. Tests therefore compare the outcome together with the field, caret, key presses
 * and clipboard.
 */
#include "InsertRig.h"

#include "Features/Dictation/Insert/Reconciler.h"
#include "Support/Utf8.h"

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Accessibility::TextRange;
using Write = Platform::Sim::FakeDesktop::Write;
using Replaced = ReplaceOutcome::Replaced;
using Skipped = ReplaceOutcome::Skipped;

namespace {
using Velto::Testing::u8;
// Wraps the reason in the ReplaceOutcome variant, so that EXPECT_EQ compares two values of the
// same type.
ReplaceOutcome skipped(const char *reason)
{
    return Skipped{QString::fromLatin1(reason)};
}
} // namespace

TEST(TailReplacement, PureSteps)
{
    // The arguments are text, caret, characters to delete and characters to keep before the caret.
    // Start is caret minus kept minus deleted: 10 - 0 - 4 = 6, and with two kept 10 - 2 - 4 = 4.
    EXPECT_EQ(Inserter::tailRange(u8("0123456789"), 10, 4, 0), (TextRange{6, 4}));
    EXPECT_EQ(Inserter::tailRange(u8("0123456789"), 10, 4, 2), (TextRange{4, 4}));
    // Counts are in characters but ranges in UTF-16 units: the one emoji is two units, so the
    // range starts at 5 - 2 = 3 with length 2.
    EXPECT_EQ(Inserter::tailRange(u8("ab \xf0\x9f\x98\x80"), 5, 1, 0), (TextRange{3, 2}));
    // Too few characters give no range instead of a clamped one: with one kept, only two of the
    // three wanted remain.
    EXPECT_EQ(Inserter::tailRange(u8("abc"), 3, 3, 1), std::nullopt);
    EXPECT_EQ(Inserter::tailRange(u8("abc"), 1, 3, 0), std::nullopt);
    EXPECT_EQ(Inserter::tailRange(u8("abc"), 3, -1, 0), std::nullopt);

    // With the last member false, the keys path is refused even without a reading of the field.
    EXPECT_EQ(Inserter::keysPathRefusal({2, 0, u8("x"), false}, std::nullopt), u8("complex_script"));
    // Two deletions back from caret 4 reach the Devanagari letter, which refuses the keys path.
    EXPECT_EQ(Inserter::keysPathRefusal({2, 0, u8("x"), true}, FieldRead{u8("a \xe0\xa4\x95x"), 4}),
              u8("complex_script"));
    // Only characters within reach count: one deletion takes the "b", so the emoji further left
    // does not matter.
    EXPECT_EQ(Inserter::keysPathRefusal({1, 0, u8("x"), true}, FieldRead{u8("\xf0\x9f\x98\x80 ab"), 5}), std::nullopt);

    // The result is the number of characters to delete. One trailing space in the field is
    // included, which turns 11 into 12, and a curly apostrophe matches a straight one.
    EXPECT_EQ(Inserter::ownTail(u8("Hi. hello world"), u8("hello world")), 11);
    EXPECT_EQ(Inserter::ownTail(u8("Hi. hello world "), u8("hello world")), 12);
    EXPECT_EQ(Inserter::ownTail(u8("it\xe2\x80\x99s"), u8("it's")), 4);
    EXPECT_EQ(Inserter::ownTail(u8("hello there"), u8("hello world")), std::nullopt);
    // Text that is blank once trimmed matches nothing, so it can't yield a deletion.
    EXPECT_EQ(Inserter::ownTail(u8("abc"), u8(" ")), std::nullopt);

    FocusTarget a;
    a.app.pid = 1;
    a.element = AccessibleElement({u8(":x"), u8("/1")});
    FocusTarget b = a;
    EXPECT_EQ(Inserter::replaceGuard(a, b), std::nullopt);
    b.secure = true;
    EXPECT_EQ(Inserter::replaceGuard(a, b), u8("secure"));
    b.secure = false;
    b.element = AccessibleElement({u8(":x"), u8("/2")});
    EXPECT_EQ(Inserter::replaceGuard(a, b), u8("moved"));
    // Without an element to compare, the guard goes by the process alone, so the same pid passes
    // and pid 2 below counts as moved.
    b.element.reset();
    EXPECT_EQ(Inserter::replaceGuard(a, b), std::nullopt);
    b.app.pid = 2;
    EXPECT_EQ(Inserter::replaceGuard(a, b), u8("moved"));
}

class TailTest : public Testing::InsertRig {};

// Each row changes one condition after the target was read and names the reason expected. A row
// without a set-up relies on its counts alone.
TEST_F(TailTest, EverySkipReason)
{
    struct Case {
        const char *reason;
        std::function<void(FakeDesktop::Element &)> setUp;
        TailReplacement r;
        InsertMethod landedBy;
    };
    // Deletes the three characters of "old" from "Hello old", keeping none behind them.
    const TailReplacement fix{3, 0, u8("new"), true};
    const QList<Case> cases = {
        {"range", {}, {-1, 0, u8("x"), true}, InsertMethod::accessible},
        {"empty", {}, {0, 0, QString(), true}, InsertMethod::keys},
        {"moved", [this](auto &) { field(otherPid, u8("elsewhere"), u8("other")); }, fix, InsertMethod::accessible},
        {"secure", [this](auto &) { makePassword(); }, fix, InsertMethod::accessible},
        {"unreadable", [](auto &e) { e.stringForRangeFails = e.valueFails = true; }, fix, InsertMethod::accessible},
        {"selection",
         [](auto &e) {
             // A selection of length 2 in place of a bare caret: there is no single spot to count
             // back from.
             e.selection = TextRange{5, 2};
         },
         fix, InsertMethod::accessible},
        {"short", {}, {30, 0, u8("x"), true}, InsertMethod::accessible},
        {"ax_ignored", [](auto &e) { e.accessibleWrite = Write::ignore; }, fix, InsertMethod::accessible},
        {"range", [](auto &e) { e.selectedTextSettable = false; }, fix, InsertMethod::accessible},
        {"no_post_events",
         [this](auto &e) {
             // With the range not settable the accessible path is closed, so the reasons of the
             // keys path come into play.
             e.rangeSettable = false;
             keys.refuse = true;
         },
         fix, InsertMethod::keys},
        {"too_long", [](auto &e) { e.rangeSettable = false; }, {121, 0, u8("x"), true}, InsertMethod::keys},
        {"blind_cap",
         [](auto &e) {
             // An unreadable field has a lower limit than a readable one: 41 deletions are refused
             // here, while the blind test further down gets 40 through.
             e.rangeSettable = false;
             e.stringForRangeFails = e.valueFails = true;
         },
         {41, 0, u8("x"), true},
         InsertMethod::paste},
        {"complex_script",
         [](auto &e) {
             e.rangeSettable = false;
             // The text is eight UTF-16 units long, so the caret stands at its end, and three
             // deletions would take the emoji.
             e.text = u8("abc ol\xf0\x9f\x98\x80");
             e.selection = TextRange{8, 0};
         },
         fix, InsertMethod::keys},
        {"keys",
         [this](auto &e) {
             e.rangeSettable = false;
             keys.missing = {Platform::Keys::Keysym::backSpace};
         },
         fix, InsertMethod::keys},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        // The rows share one fixture, so what an earlier row scripted on the keyboard must be
        // cleared first.
        keys.refuse = false;
        keys.missing.clear();
        FakeDesktop::Element &e = field(appPid, u8("Hello old"));
        // Read before the set-up runs, so the target describes the field as it was and the "moved"
        // and "secure" rows differ from it.
        const FocusTarget target = read();
        if (c.setUp)
            c.setUp(e);
        keys.presses.clear();
        EXPECT_EQ(run(inserter.replaceTail(c.r, target, c.landedBy)), skipped(c.reason));
        // The "keys" row is left out because its failure comes from the key sending itself, not
        // from a check ahead of it.
        if (QByteArray(c.reason) != "keys") {
            EXPECT_TRUE(keys.presses.isEmpty()) << "no key before a refusal";
        }
    }
    FocusTarget noField = read();
    noField.hasField = false;
    EXPECT_EQ(run(inserter.replaceTail(fix, noField, InsertMethod::accessible)), skipped("no_field"));
}

TEST_F(TailTest, ByAccessibilityTheCaretStepsOverKeptCharacters)
{
    field(appPid, u8("I went their."));
    const FocusTarget target = read();
    // The two sentences differ inside the last word only, so the full stop at index 12 is kept.
    // std::get throws if decide picks anything but a replacement.
    const auto d = Reconciler::decide(u8("I went their."), u8("I went there."), 10, FieldRead{u8("I went their."), 13},
                                      false, true);
    const TailReplacement r = std::get<TailReplacement>(d);
    EXPECT_EQ(run(inserter.replaceTail(r, target, InsertMethod::accessible)),
              ReplaceOutcome(Replaced{InsertMethod::accessible, true}));
    EXPECT_EQ(fieldText(), u8("I went there."));
    EXPECT_EQ(caret(), 13) << "behind the kept full stop";
    EXPECT_TRUE(keys.presses.isEmpty());
}

TEST_F(TailTest, AnIgnoredWriteOfPastedTextFallsBackToKeys)
{
    FakeDesktop::Element &e = field(appPid, u8("0123456789"));
    e.accessibleWrite = Write::ignore;
    const FocusTarget target = read();
    // Traced from caret 10: two Left go to 8, four BackSpace remove "4567", the paste leaves the
    // caret at 9, and two Right bring it to 11 behind the kept "89".
    const ReplaceOutcome out = run(inserter.replaceTail({4, 2, u8("abcde"), true}, target, InsertMethod::paste));
    EXPECT_EQ(out, ReplaceOutcome(Replaced{InsertMethod::paste, true}));
    EXPECT_EQ(fieldText(), u8("0123abcde89"));
    EXPECT_EQ(caret(), 11);
    EXPECT_EQ(keys.presses, (QStringList{u8("Left"), u8("Left"), u8("BackSpace"), u8("BackSpace"), u8("BackSpace"),
                                         u8("BackSpace"), u8("ctrl+v"), u8("Right"), u8("Right")}));
    EXPECT_EQ(clipboard.text, u8("the user's own")) << "restored at once after the verified paste";
}

TEST_F(TailTest, ByKeysTypesAndVerifies)
{
    FakeDesktop::Element &e = field(appPid, u8("Caf\xc3\xa9 old, ok"));
    e.rangeSettable = false;
    const FocusTarget target = read();
    // Deletes "old" while stepping over the four characters ", ok"; both old and new text hold
    // accented letters, which the keys path accepts.
    const ReplaceOutcome out = run(inserter.replaceTail({3, 4, u8("n\xc3\xa9w"), true}, target, InsertMethod::keys));
    EXPECT_EQ(out, ReplaceOutcome(Replaced{InsertMethod::keys, true}));
    EXPECT_EQ(fieldText(), u8("Caf\xc3\xa9 n\xc3\xa9w, ok"));
    EXPECT_EQ(caret(), fieldText().size());
}

TEST_F(TailTest, BlindDeletionPausesThenTypesUnverified)
{
    FakeDesktop::Element &e = field(appPid, QString(50, u'a'));
    e.rangeSettable = false;
    e.stringForRangeFails = e.valueFails = true;
    const FocusTarget target = read();
    const qint64 start = clock.continuousMs();
    const ReplaceOutcome out = run(inserter.replaceTail({40, 0, u8("b"), true}, target, InsertMethod::keys));
    EXPECT_EQ(out, ReplaceOutcome(Replaced{InsertMethod::keys, false}));
    EXPECT_EQ(fieldText(), QString(10, u'a') + u8("b"));
    // Nothing can be read back, so time stands in for the check: 40 deletions at 4 ms plus 60 ms
    // make at least 220 ms.
    EXPECT_GE(clock.continuousMs() - start, 40 * 4 + 60);
}

TEST_F(TailTest, DeletionsThatShowLateOrNeverStillGetTheNewText)
{
    struct Case {
        int lagReads;
        bool never;
        const char *field;
    };
    // Late: past the 300 ms check the new text follows the deletion.
    // Never: the field never shows the deletion; the text is typed anyway.
    for (const Case &c : {Case{40, false, "Hello new"}, Case{0, true, "Hello oldnew"}}) {
        FakeDesktop::Element &e = field(appPid, u8("Hello old"));
        e.rangeSettable = false;
        e.deleteLagReads = c.lagReads;
        e.deletesNeverShow = c.never;
        const FocusTarget target = read();
        const ReplaceOutcome out = run(inserter.replaceTail({3, 0, u8("new"), true}, target, InsertMethod::keys));
        EXPECT_EQ(out, ReplaceOutcome(Replaced{InsertMethod::keys, false})) << c.field;
        // Sixty reads outlast the lag of 40, so the late deletion has surfaced before the text is
        // compared.
        for (int i = 0; i < 60; ++i)
            Testing::runTask(probe.readField(target));
        EXPECT_EQ(fieldText(), u8(c.field));
    }
}

TEST_F(TailTest, AFailedTypingPutsTheDeletedWordsBack)
{
    FakeDesktop::Element &e = field(appPid, u8("Hello old"));
    e.rangeSettable = false;
    const FocusTarget target = read();
    // The paste of the new text fails after the backspaces went out.
    keys.missing = {Platform::Keys::Keysym::v};
    // The outcome is a skip although keys went out, so the field must end up as it began.
    EXPECT_EQ(run(inserter.replaceTail({3, 0, u8("new"), true}, target, InsertMethod::paste)), skipped("keys"));
    EXPECT_EQ(fieldText(), u8("Hello old"));
    EXPECT_EQ(clipboard.text, u8("the user's own"));
}

TEST_F(TailTest, UndoDeletesTheInsertedText)
{
    FakeDesktop::Element &e = field(appPid, u8("Note: d\xc3\xa9j\xc3\xa0"));
    e.rangeSettable = false;
    const FocusTarget target = read();
    // Empty text is refused before anything is deleted.
    EXPECT_EQ(run(inserter.undo(QString(), target, InsertMethod::keys)), skipped("empty"));
    EXPECT_EQ(run(inserter.undo(u8("d\xc3\xa9j\xc3\xa0"), target, InsertMethod::keys)),
              ReplaceOutcome(Replaced{InsertMethod::keys, true}));
    EXPECT_EQ(fieldText(), u8("Note: "));

    // An emoji can't be stepped over by keys; accessibility undoes it.
    field(appPid, u8("ok \xf0\x9f\x98\x80"), u8("emoji")).rangeSettable = false;
    EXPECT_EQ(run(inserter.undo(u8("\xf0\x9f\x98\x80"), read(), InsertMethod::keys)), skipped("complex_script"));
    field(appPid, u8("ok \xf0\x9f\x98\x80"), u8("emoji2"));
    EXPECT_EQ(run(inserter.undo(u8("\xf0\x9f\x98\x80"), read(), InsertMethod::accessible)),
              ReplaceOutcome(Replaced{InsertMethod::accessible, true}));
    EXPECT_EQ(fieldText(u8("emoji2")), u8("ok "));
}

TEST_F(TailTest, ARepastedCorrectionWithoutAReadingRestoresLater)
{
    FakeDesktop::Element &e = field(appPid, u8("Hello old"));
    e.rangeSettable = false;
    e.stringForRangeFails = e.valueFails = true;
    const FocusTarget target = read();
    EXPECT_EQ(run(inserter.replaceTail({3, 0, u8("new"), true}, target, InsertMethod::paste)),
              ReplaceOutcome(Replaced{InsertMethod::paste, false}));
    EXPECT_EQ(clipboard.text, u8("new"));
    // The paste can't be confirmed, so the clipboard keeps the new text for a while: it is still
    // there after 1199 ms and gone by 1201 ms, leaving the application time to fetch it.
    settle(1199ms);
    EXPECT_EQ(clipboard.text, u8("new"));
    settle(2ms);
    EXPECT_EQ(clipboard.text, u8("the user's own"));
}
