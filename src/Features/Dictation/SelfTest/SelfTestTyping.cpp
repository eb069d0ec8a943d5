/*
 * Runs dictations into the open document, then types and removes two texts with a separate
 * inserter, and judges each step by reading the field back. The coroutines do a step, wait where
 * the field needs time to settle, reread it and hand the texts to a check function, which logs its
 * verdicts through the script. The dictation steps share one field and build on each other: the
 * first expects it empty, and the undo expects the hands-free sentence to be the latest text. A
 * failed verdict does not stop the steps after it.
 */
#include "Features/Dictation/SelfTest/SelfTestTyping.h"

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/SelfTest/SelfTestInspect.h"
#include "Features/Dictation/SelfTest/SelfTestScript.h"
#include "Features/Dictation/SelfTest/SelfTestText.h"
#include "Models/TextUnits.h"

#include <QtCore/QRegularExpression>

// The coroutines below only sequence the steps; each verdict is made by a
// plain function beside them (GCC 12 builds no string literal macro inside
// a coroutine body).

namespace Velto {

namespace TypingSteps {

using Outcome = DictationSelfTest::Outcome;

// Spoken without a capital or a period; the checks look for "Send" and "." in the field, so those
// must come from the formatting.
const QString firstSentence = QStringLiteral("send the notes after the call");
const QString firstLabel = QStringLiteral("first sentence");
// The join check looks for ". I", so this sentence has to keep "I" as its first word.
const QString secondSentence = QStringLiteral("I will review it tonight");
const QString secondLabel = QStringLiteral("second sentence");
const QString paragraphSentence = QStringLiteral("new paragraph");
// escapeCheck searches for the closing words "never land"; change both together.
const QString escapeSentence = QStringLiteral("this should never land");
const QString escapeLabel = QStringLiteral("esc cancel");
constexpr qint64 escapeAfterMs = 900;
const QString handsFreeSentence = QStringLiteral("hands free works as well");
const QString handsFreeLabel = QStringLiteral("hands-free");
constexpr qint64 tapMs = 90;
constexpr qint64 afterTapMs = 800;
constexpr qint64 afterUndoMs = 1200;
constexpr qint64 afterInsertMs = 250;
constexpr qint64 afterRemovalMs = 300;

// What the script's own inserter types: a line break, and compound emoji (a
// skin tone, a family of four joined by zero-width joiners, a flag), each of
// which must arrive as one character.
struct DirectInsert {
    QString label;
    QString text;
};

// The emoji text is 27 characters (10 + 1 + 8 + 1 + 6 + 1) but 43 UTF-16 units, so a removal that
// mixes up the two counts takes out the wrong amount and shows in removedCheck.
QList<DirectInsert> directInserts()
{
    return {
        {QStringLiteral("a multi-line insert"), QStringLiteral("Line one\nLine two")},
        {QStringLiteral("an emoji insert"),
         QStringLiteral("Thumbs up \U0001F44D\U0001F3FD family "
                        "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 flag \U0001F1EE\U0001F1F3")},
    };
}

QString fieldDetail(const QString &field)
{
    return QStringLiteral("field=") + SelfTestScript::shown(field);
}

QString fieldAndOutcome(const QString &field, const Outcome &outcome)
{
    return fieldDetail(field) + QStringLiteral(" outcome=") + SelfTestScript::describe(outcome);
}

QString outcomeAndField(const Outcome &outcome, const QString &field)
{
    return QStringLiteral("outcome=") + SelfTestScript::describe(outcome) + u' ' + fieldDetail(field);
}

// Cuts as many whole characters from `text` as `head` has, then compares. "Send" followed by a
// combining accent does not start with "Send", because the accent belongs to the fourth character.
// A shorter `text` simply compares unequal.
bool startsWithCharacters(const QString &text, const QString &head)
{
    return TextUnits::graphemePrefix(text, TextUnits::graphemeCount(head)) == head;
}

void firstSentenceChecks(SelfTestScript &script, const QString &field, const Outcome &outcome)
{
    script.check(QStringLiteral("first sentence landed"), SelfTestText::matches(field, firstSentence),
                 fieldAndOutcome(field, outcome));
    // The document started empty, so the whole text must read as a sentence.
    const QString trimmed = TextUnits::trimSpacesAndTabs(field);
    // Uses the trimmed text because a blank after the period would otherwise be the last character
    // and fail the test.
    script.check(QStringLiteral("sentence case and a period"),
                 startsWithCharacters(trimmed, QStringLiteral("Send"))
                     && SelfTestScript::endsWithCharacters(trimmed, QStringLiteral(".")),
                 fieldDetail(field));
    // With "draft" required as the first entry, an "inserted" found anywhere in the list must come
    // after it, so no positions need comparing. The empty test comes first because first() needs
    // an entry.
    const QStringList kinds = SelfTestInspect::historyKinds(script.host().dictationRoot(), outcome.clientKey);
    script.check(QStringLiteral("history: draft before inserted"),
                 !kinds.isEmpty() && kinds.first() == QStringLiteral("draft")
                     && kinds.contains(QStringLiteral("inserted")),
                 QStringLiteral("kinds=") + SelfTestScript::list(kinds));
}

void secondSentenceChecks(SelfTestScript &script, const QString &field, const Outcome &outcome)
{
    // The match searches the whole field, first sentence included; that this one follows the
    // earlier period shows in the ". I" of the next check.
    script.check(QStringLiteral("second sentence appended"), SelfTestText::matches(field, secondSentence),
                 fieldAndOutcome(field, outcome));
    static const QRegularExpression twoBlanks(QStringLiteral("[ \\t]{2}"));
    script.check(QStringLiteral("joined with one space"),
                 !field.contains(QStringLiteral("..")) && !field.contains(twoBlanks)
                     && field.contains(QStringLiteral(". I")),
                 fieldDetail(field));
}

void paragraphCheck(SelfTestScript &script, const QString &field)
{
    // At most one space or tab may follow the two line feeds: "call.\n\n" and "call.\n\n " pass,
    // "call.\n" and "call.\n\n  " fail.
    const bool blankLine = SelfTestScript::endsWithCharacters(field, QStringLiteral("\n\n"))
                           || SelfTestScript::endsWithCharacters(field, QStringLiteral("\n\n "))
                           || SelfTestScript::endsWithCharacters(field, QStringLiteral("\n\n\t"));
    script.check(QStringLiteral("new paragraph made a blank line"), blankLine,
                 QStringLiteral("tail=") + SelfTestScript::shown(SelfTestScript::lastCharacters(field, 12)));
}

void tapCheck(SelfTestScript &script, const QString &before, const QString &after)
{
    // An exact comparison, so even one added space fails.
    script.check(QStringLiteral("a tap types nothing"), after == before,
                 QStringLiteral("phase=") + script.host().phase());
}

void escapeCheck(SelfTestScript &script, const QString &before, const QString &after, const Outcome &outcome)
{
    // The search also fails a field that already held these words before the step, which equality
    // alone would let through.
    script.check(QStringLiteral("esc cancelled the session"),
                 after == before && !SelfTestText::contains(after, QStringLiteral("never land")),
                 outcomeAndField(outcome, after));
}

void handsFreeCheck(SelfTestScript &script, const QString &field, const Outcome &outcome)
{
    script.check(QStringLiteral("hands-free landed and ended on silence"),
                 SelfTestText::matches(field, handsFreeSentence), outcomeAndField(outcome, field));
}

void undoCheck(SelfTestScript &script, const QString &before, const QString &after)
{
    // Both tests are needed: turning "well" into "wall" would break the match, but the unchanged
    // count shows that nothing was removed.
    script.check(QStringLiteral("undo removed the last sentence"),
                 !SelfTestText::matches(after, handsFreeSentence)
                     && SelfTestScript::characters(after) < SelfTestScript::characters(before),
                 fieldDetail(after));
}

void landedCheck(SelfTestScript &script, const DirectInsert &row, const QString &after, const InsertResult &result)
{
    // The 40 characters of tail are enough to show either insert whole, as they are 17 and 27
    // characters long.
    script.check(row.label + QStringLiteral(" landed whole"), SelfTestScript::endsWithCharacters(after, row.text),
                 QStringLiteral("outcome=") + SelfTestScript::describe(result.outcome) + QStringLiteral(" tail=")
                     + SelfTestScript::shown(SelfTestScript::lastCharacters(after, 40)));
}

void removedCheck(SelfTestScript &script, const DirectInsert &row, const QString &before, const QString &removed,
                  const ReplaceOutcome &removal)
{
    script.check(row.label + QStringLiteral(" was removed and nothing else"), removed == before,
                 QStringLiteral("removal=%1 before=%2 after=%3")
                     .arg(SelfTestScript::describe(removal))
                     .arg(SelfTestScript::characters(before))
                     .arg(SelfTestScript::characters(removed)));
}

// Phase 6: dictations into the rich document through the app's own key and
// microphone path.
QCoro::Task<> dictations(SelfTestScript &script)
{
    SelfTestHost &host = script.host();

    auto firstTask = script.dictate(firstSentence, firstLabel);
    const Outcome first = co_await std::move(firstTask);
    QString field = co_await script.fieldText();
    firstSentenceChecks(script, field, first);

    auto secondTask = script.dictate(secondSentence, secondLabel);
    const Outcome second = co_await std::move(secondTask);
    field = co_await script.fieldText();
    secondSentenceChecks(script, field, second);

    // The outcome is not kept, since the verdict rests on the end of the field alone.
    auto paragraphTask = script.dictate(paragraphSentence, paragraphSentence);
    co_await std::move(paragraphTask);
    field = co_await script.fieldText();
    paragraphCheck(script, field);

    // Read afresh, so that the two texts enclose nothing but the tap.
    QString before = co_await script.fieldText();
    co_await script.press(tapMs);
    // Gives text typed late by the tap time to appear; reading at once could miss it.
    co_await script.sleep(afterTapMs);
    QString after = co_await script.fieldText();
    tapCheck(script, before, after);

    before = co_await script.fieldText();
    auto escapeTask = script.dictate(escapeSentence, escapeLabel, escapeAfterMs);
    const Outcome cancelled = co_await std::move(escapeTask);
    after = co_await script.fieldText();
    escapeCheck(script, before, after, cancelled);

    // The setting is the user's again right after its step.
    const bool handsFreeBefore = host.handsFree();
    host.setHandsFree(true);
    // Declared outside the try block because the check after it needs the value.
    Outcome handsFree;
    try {
        auto handsFreeTask = script.dictate(handsFreeSentence, handsFreeLabel, std::nullopt, true);
        handsFree = co_await std::move(handsFreeTask);
    } catch (...) {
        // Rethrowing skips the restore at the end of the step, so the setting is put back here
        // too.
        host.setHandsFree(handsFreeBefore);
        throw;
    }
    field = co_await script.fieldText();
    handsFreeCheck(script, field, handsFree);
    host.setHandsFree(handsFreeBefore);

    before = co_await script.fieldText();
    // Must directly follow the hands-free step, whose sentence undoCheck expects to be gone. The
    // call gives nothing to await, hence the fixed pause before the field is read.
    host.undo();
    co_await script.sleep(afterUndoMs);
    after = co_await script.fieldText();
    undoCheck(script, before, after);
}

// Phase 7: texts typed by an inserter of the script's own and taken back
// out again; no dictation is open meanwhile.
QCoro::Task<> directInsertSteps(SelfTestScript &script)
{
    FocusProbe *probe = script.probe();
    // Without a probe the phase is skipped and logs no verdict.
    if (!probe)
        co_return;
    script.inserter = script.host().makeInserter(*probe);
    // Kept in a local so that `row` still refers to a living list after every suspension in the
    // loop.
    const QList<DirectInsert> rows = directInserts();
    for (const DirectInsert &row : rows) {
        const QString before = co_await script.fieldText();
        // Read again for each row, because the previous insert and removal may have moved the
        // caret.
        const FocusTarget target = co_await script.readTarget();
        auto insertTask = script.inserter->insert(row.text, target);
        const InsertResult result = co_await std::move(insertTask);
        co_await script.sleep(afterInsertMs);
        const QString after = co_await script.fieldText();
        landedCheck(script, row, after, result);

        const auto *landed = result.outcome.as<InsertOutcome::Landed>();
        // Only a landed outcome carries the method that undo needs. Otherwise the removal is
        // skipped without a verdict, and the next row starts from its own reading of the field.
        if (!landed)
            continue;
        // Undo has to take out what was really sent, which may differ from the row's text; the
        // row's text serves when the result names none.
        const QString sent = result.sent.value_or(row.text);
        auto undoTask = script.inserter->undo(sent, result.target, landed->method);
        const ReplaceOutcome removal = co_await std::move(undoTask);
        co_await script.sleep(afterRemovalMs);
        const QString removed = co_await script.fieldText();
        removedCheck(script, row, before, removed, removal);
    }
}

} // namespace TypingSteps

QCoro::Task<bool> typingPhases(SelfTestScript &script)
{
    // Dictations go first because their opening check needs the document still empty.
    co_await TypingSteps::dictations(script);
    co_await TypingSteps::directInsertSteps(script);
    co_return true;
}

} // namespace Velto
