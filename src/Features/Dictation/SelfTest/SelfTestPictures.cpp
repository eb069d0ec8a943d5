/*
 * Runs the last phases of the dictation script, each as a coroutine that prepares the desktop,
 * dictates a fixed sentence and then judges what can be seen afterwards: the field's text, the
 * clipboard, the capture folders and the dictation's outcome. picturePhases() awaits them in
 * order, since they share the one clipboard, the front window and `script.target`. Verdicts go
 * through SelfTestScript::check(), so a failed one is logged and the run continues; a plain
 * document that can't be opened is what ends it early.
 */
#include "Features/Dictation/SelfTest/SelfTestPictures.h"

#include "Features/Dictation/SelfTest/SelfTestInspect.h"
#include "Features/Dictation/SelfTest/SelfTestScript.h"
#include "Features/Dictation/SelfTest/SelfTestText.h"

// As in the typing steps, the coroutines only sequence; the verdicts are
// plain functions (GCC 12 builds no string literal macro inside a
// coroutine body). The waits' conditions are named locals handed to the
// harness outside any co_await expression, where GCC 12 could destroy a
// copied closure twice.

namespace Velto {

namespace PictureSteps {

using Outcome = DictationSelfTest::Outcome;

const QString picturesSentence = QStringLiteral("move this button up here and put the panel over there");
const QString picturesLabel = QStringLiteral("two circles");
// Used both to ask for the circles and to judge how many were seen, so the two can't drift apart.
constexpr int picturesCircles = 2;
// The limits serve twice: they bound the polling and are printed by waited() when the time ran
// out.
constexpr qint64 pictureWaitMs = 6000;
constexpr qint64 clipboardWaitMs = 4000;
constexpr qint64 pollMs = 100;
const QString plainSentence = QStringLiteral("this field takes words but not pictures");
const QString plainLabel = QStringLiteral("plain text destination");
constexpr qint64 afterPlainOpenMs = 1800;
constexpr qint64 afterPlainDictationMs = 2500;
const QString noFieldSentence = QStringLiteral("never on the clipboard");
const QString noFieldLabel = QStringLiteral("no field");
constexpr qint64 afterNoFieldForwardMs = 1200;

constexpr char16_t attachment = 0xFFFC; // what a picture reads as in a rich field

// Gives the measured wait, or the limit with a plus when there is none: 350 reads "350", no value
// with a limit of 6000 reads "6000+".
QString waited(const std::optional<qint64> &ms, qint64 limitMs)
{
    return ms ? QString::number(*ms) : QString::number(limitMs) + u'+';
}

void screenCapturesCheck(SelfTestScript &script)
{
    script.check(QStringLiteral("screen captures are on"), script.host().screenCaptures());
}

// Logs a FAIL that counts, then asks for the access. The run itself goes on: pictures() returns
// after this, and the later phases still follow.
void noScreenRecording(SelfTestScript &script)
{
    script.check(QStringLiteral("could not test pictures because Velto can't capture this screen"), false,
                 QStringLiteral("pictures are taken on an X11 session only; run the self-test there"));
    script.host().requestScreenRecordingAccess();
}

void circlesCheck(SelfTestScript &script, const Outcome &outcome)
{
    script.check(QStringLiteral("two circles were seen while listening"), outcome.captures == picturesCircles,
                 QStringLiteral("captures=%1 widget=%2").arg(outcome.captures).arg(outcome.widget));
}

/// The verdicts on the rich document after the picture dictation.
void documentChecks(SelfTestScript &script, const QString &before, const QString &after, const Outcome &outcome,
                    const std::optional<qint64> &pictureWait)
{
    // Counted over the whole field, not just the new part, so "one picture per circle" presumes a
    // document that held no pictures before the dictation.
    const qint64 n = SelfTestText::attachments(after);
    script.check(QStringLiteral("the sentence landed with the pictures"),
                 SelfTestText::matches(after, picturesSentence),
                 QStringLiteral("field=") + SelfTestScript::shown(after));
    // The number goes in first and the two texts together in one arg() call, so a "%1" inside the
    // field's text is not taken for a placeholder.
    script.check(QStringLiteral("a picture arrived in the document"), n > 0,
                 QStringLiteral("attachments=%1 after=%2 ms field=%3")
                     .arg(n)
                     .arg(waited(pictureWait, pictureWaitMs), SelfTestScript::shown(after)));
    script.check(QStringLiteral("one picture per circle"), outcome.captures == n,
                 QStringLiteral("attachments=%1 circles=%2").arg(n).arg(outcome.captures));
    // At least one attachment is asked for even when n is 0, because endsWithCharacters() accepts
    // an empty tail and the check would then pass without a picture. With n = 2 the field must end
    // in exactly two in a row; a space or newline between or after them fails it.
    const QString run(n < 2 ? 1 : n, QChar(attachment));
    script.check(QStringLiteral("the words came first, the pictures after"),
                 SelfTestScript::endsWithCharacters(after, run),
                 QStringLiteral("tail=") + SelfTestScript::shown(SelfTestScript::lastCharacters(after, 20)));
    script.check(QStringLiteral("no file path in the field"), !SelfTestText::looksLikeAPath(after),
                 QStringLiteral("field=") + SelfTestScript::shown(after));
    // Compares lengths alone, and strictly: a field that stayed as long as it was fails too.
    script.check(QStringLiteral("nothing was lost from the document"),
                 SelfTestScript::characters(before) < SelfTestScript::characters(after),
                 QStringLiteral("before=%1 after=%2")
                     .arg(SelfTestScript::characters(before))
                     .arg(SelfTestScript::characters(after)));
}

void capturesOnDiskCheck(SelfTestScript &script, qsizetype foldersBefore, const Outcome &outcome)
{
    // The list is newest first, so its first entry is taken as this dictation's folder; the growth
    // over `foldersBefore` guards against judging an older one. With no folder at all the picture
    // list stays empty, as first() needs a non-empty list.
    const QStringList folders = SelfTestInspect::captureFolders(script.host().dictationRoot());
    const QStringList pngs = folders.isEmpty() ? QStringList() : SelfTestInspect::pictures(folders.first());
    script.check(QStringLiteral("the captures are on disk"),
                 folders.size() > foldersBefore && pngs.size() == outcome.captures,
                 QStringLiteral("folders=%1 was=%2 pngs=%3")
                     .arg(folders.size())
                     .arg(foldersBefore)
                     .arg(SelfTestScript::list(pngs)));
}

void clipboardCheck(SelfTestScript &script, const std::optional<qint64> &clipboardWait)
{
    // Read for the detail alone. The verdict rests on whether the wait saw the marker return, so a
    // later change of the clipboard doesn't alter it.
    const std::optional<QString> text = script.clipboardText();
    script.check(QStringLiteral("the clipboard is what it was before"), clipboardWait.has_value(),
                 QStringLiteral("after=%1 ms clipboard=%2")
                     .arg(waited(clipboardWait, clipboardWaitMs),
                          text ? SelfTestScript::shown(*text) : QStringLiteral("nil")));
}

// Judges the target passed in; `script.target` still holds the one read for an earlier phase.
void plainTargetCheck(SelfTestScript &script, const FocusTarget &target)
{
    script.check(
        QStringLiteral("a plain text document is the target"),
        target.app.appId == SelfTestScript::appIdOf(SelfTestScript::editorEntry),
        QStringLiteral("front=%1 role=%2").arg(target.shownApp(), target.role.value_or(QStringLiteral("nil"))));
}

void plainChecks(SelfTestScript &script, const QString &field, const Outcome &outcome)
{
    script.check(QStringLiteral("the sentence landed in the plain field"), SelfTestText::matches(field, plainSentence),
                 QStringLiteral("field=") + SelfTestScript::shown(field) + QStringLiteral(" outcome=")
                     + SelfTestScript::describe(outcome));
    // The opposite of the rich document's check: here a single attachment character is a failure.
    script.check(QStringLiteral("no file path and no junk where a picture cannot go"),
                 !SelfTestText::looksLikeAPath(field) && SelfTestText::attachments(field) == 0,
                 QStringLiteral("field=") + SelfTestScript::shown(field));
}

void noFieldCheck(SelfTestScript &script, const Outcome &outcome)
{
    const QString clipboard = script.clipboardText().value_or(QString());
    // Just the start of the widget's text is compared, so details after the name, as in "done(3
    // words, ...)", don't matter. Any other state fails the check even when the clipboard was left
    // alone.
    const bool handled = outcome.widget.startsWith(QStringLiteral("done"))
                         || outcome.widget.startsWith(QStringLiteral("notTyped"));
    // Where a field turns up after all, the words had somewhere to go: a
    // failure then counts neither way.
    script.check(QStringLiteral("no field: typed, not copied"),
                 !SelfTestText::matches(clipboard, noFieldSentence) && handled,
                 QStringLiteral("front=%1 field=%2 pasteboard=%3 widget=%4")
                     .arg(script.target.shownApp(), SelfTestScript::flag(script.target.hasField),
                          SelfTestScript::shown(clipboard), outcome.widget),
                 script.target.hasField);
}

// Both must hold, as in pictures(), but without a verdict: that phase has already logged what is
// missing.
bool picturesAllowed(SelfTestScript &script)
{
    return script.host().screenCaptures() && script.host().screenRecordingAccess();
}

// Phase 8: two circles drawn during one dictation into the rich document.
QCoro::Task<> pictures(SelfTestScript &script)
{
    SelfTestHost &host = script.host();
    screenCapturesCheck(script);
    // The missing access gets its own FAIL. The return on screenCaptures() further down is silent,
    // because screenCapturesCheck() has just logged that one.
    if (!host.screenRecordingAccess()) {
        noScreenRecording(script);
        co_return;
    }
    if (!host.screenCaptures())
        co_return;

    // The marker, the folder count and the field's text must all be taken before the dictation:
    // they are what the later checks compare against.
    const QString marker = script.putMarker();
    const qsizetype foldersBefore = SelfTestInspect::captureFolders(host.dictationRoot()).size();
    const QString before = co_await script.fieldText();
    auto dictation = script.dictate(picturesSentence, picturesLabel, std::nullopt, false, picturesCircles);
    const Outcome outcome = co_await std::move(dictation);
    circlesCheck(script, outcome);

    // Captures by reference, which holds because this coroutine awaits the wait to its end while
    // `outcome` lives in its frame.
    const std::function<QCoro::Task<bool>()> picturesShown = [&script, &outcome]() -> QCoro::Task<bool> {
        const QString field = co_await script.fieldText();
        // Without a capture there is nothing to wait for that could count as success, so the wait
        // then runs to its limit. More pictures than circles end the wait too; documentChecks() is
        // the one that insists on equal numbers.
        co_return outcome.captures >= 1 && SelfTestText::attachments(field) >= outcome.captures;
    };
    auto pictureWaitTask = script.harness().waitFor(pictureWaitMs, pollMs, picturesShown);
    const std::optional<qint64> pictureWait = co_await std::move(pictureWaitTask);
    // Read once more after the wait, since the text seen by the condition stays inside it and a
    // timed-out wait still needs a text to judge.
    const QString after = co_await script.fieldText();
    documentChecks(script, before, after, outcome, pictureWait);
    capturesOnDiskCheck(script, foldersBefore, outcome);

    const std::function<QCoro::Task<bool>()> markerBack = [&script, &marker]() -> QCoro::Task<bool> {
        // A clipboard without plain text gives no value, which never equals the marker, so the
        // polling goes on.
        co_return script.clipboardText() == marker;
    };
    auto clipboardWaitTask = script.harness().waitFor(clipboardWaitMs, pollMs, markerBack);
    const std::optional<qint64> clipboardWait = co_await std::move(clipboardWaitTask);
    clipboardCheck(script, clipboardWait);
}

// Phase 9: one circle while dictating into a plain document, where words
// land and pictures don't. False when the run ended because the document
// could not be opened.
QCoro::Task<bool> plainDocument(SelfTestScript &script)
{
    // True means "go on": the phase is skipped, yet the step without a field still follows.
    if (!picturesAllowed(script))
        co_return true;
    if (!script.host().openEditor(false)) {
        // Writes the result line now; the finish() at the end of SelfTestScript::run() then does
        // nothing.
        script.finish();
        co_return false;
    }
    co_await script.sleep(afterPlainOpenMs);
    const FocusTarget target = co_await script.readTarget();
    plainTargetCheck(script, target);
    auto dictation = script.dictate(plainSentence, plainLabel, std::nullopt, false, 1);
    const Outcome outcome = co_await std::move(dictation);
    // A fixed wait instead of a poll: the check is that no picture arrives, which can't be
    // confirmed early, so a late one gets this time to show up.
    co_await script.sleep(afterPlainDictationMs);
    const QString field = co_await script.fieldText();
    plainChecks(script, field, outcome);
    co_return true;
}

// Phase 10: a dictation with the file manager's stand-in in front, where no
// field takes the words, then the end of the run.
QCoro::Task<> noField(SelfTestScript &script)
{
    // What the user had copied never shows in the verdict's detail.
    script.putMarker();
    // The window must be in front before the target is read, and the target read before the
    // dictation, so the verdict knows whether a field was there when the words came.
    script.host().bringNoFieldForward();
    co_await script.sleep(afterNoFieldForwardMs);
    // Stored in the script, not in a local, because noFieldCheck() takes the application and
    // `hasField` from there.
    script.target = co_await script.readTarget();
    auto dictation = script.dictate(noFieldSentence, noFieldLabel);
    const Outcome outcome = co_await std::move(dictation);
    noFieldCheck(script, outcome);
    // Last, so that the result line counts the verdict above.
    script.finish();
}

} // namespace PictureSteps

QCoro::Task<> picturePhases(SelfTestScript &script)
{
    co_await PictureSteps::pictures(script);
    // On false the run is already finished, and a further dictation would come after its result
    // line.
    const bool goOn = co_await PictureSteps::plainDocument(script);
    if (!goOn)
        co_return;
    co_await PictureSteps::noField(script);
}

} // namespace Velto
