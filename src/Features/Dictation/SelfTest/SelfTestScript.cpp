/*
 * Drives the dictation self-test from start to result line. run() awaits phases(), which starts
 * dictation, tries the fallback when accessibility is off, settles permissions and the model,
 * opens the editor and then hands over to the typing and picture phases. These use the script as
 * their toolbox for waiting, reading the field, the clipboard marker and the log forms. The probe
 * exists from richDocument() on, and finish() may be called from several places but acts once.
 */
#include "Features/Dictation/SelfTest/SelfTestScript.h"

#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/SelfTest/SelfTestPictures.h"
#include "Features/Dictation/SelfTest/SelfTestText.h"
#include "Features/Dictation/SelfTest/SelfTestTyping.h"
#include "Platform/Apps/AppAliases.h"
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Clock.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUuid>

namespace Velto {

namespace {

const QString plainType = QStringLiteral("text/plain");
const QString plainUtf8Type = QStringLiteral("text/plain;charset=utf-8");

// The grapheme boundaries of `text`, first to last (0 and its length included).
QList<qsizetype> boundaries(const QString &text)
{
    // An empty text gives just 0, "ab" gives 0, 1, 2, and an "e" with a combining accent gives 0,
    // 2. There is thus one boundary more than characters, which characters() and lastCharacters()
    // rely on.
    QList<qsizetype> out{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 at the end, which stops the loop.
    while (finder.toNextBoundary() > 0)
        out << finder.position();
    if (out.last() != text.size())
        out << text.size();
    return out;
}

QString methodName(InsertMethod method)
{
    return rawValue(method);
}

} // namespace

const QString SelfTestScript::markerPrefix = QStringLiteral("velto-selftest-clipboard-");
const QString SelfTestScript::editorEntry = QStringLiteral("velto-selftest-editor");
const QString SelfTestScript::filesEntry = QStringLiteral("velto-selftest-files");

QString SelfTestScript::appIdOf(const QString &entry)
{
    // An entry without an alias stands for itself, so comparisons with a target's id still have
    // something to compare.
    return Platform::Apps::appIdFor(entry).value_or(entry);
}

SelfTestScript::SelfTestScript(Deps deps) : m_deps(std::move(deps)) {}

SelfTestScript::~SelfTestScript()
{
    inserter.reset(); // before the probe it reads through
}

// ---- conventions --------------------------------------------------------

void SelfTestScript::log(const QString &text)
{
    selfTestLog().log(text);
}

void SelfTestScript::check(const QString &name, bool passed, const QString &detail, bool soft)
{
    selfTestLog().check(name, passed, detail, soft);
}

QCoro::Task<> SelfTestScript::sleep(qint64 ms)
{
    co_await m_deps.clock->sleep(std::chrono::milliseconds(ms));
}

QCoro::Task<std::optional<qint64>> SelfTestScript::waitFor(qint64 limitMs, qint64 stepMs,
                                                           std::function<QCoro::Task<bool>()> condition)
{
    co_return co_await m_deps.harness->waitFor(limitMs, stepMs, std::move(condition));
}

QCoro::Task<FocusTarget> SelfTestScript::readTarget()
{
    // Before richDocument() has made the probe, an empty target is returned instead of reading
    // through null.
    if (!m_probe)
        co_return FocusTarget{};
    co_return co_await m_probe->read();
}

QCoro::Task<QString> SelfTestScript::fieldText()
{
    if (!m_probe)
        co_return QString();
    // The target is read anew each time, so the text comes from whatever has the focus now, not
    // from the stored `target`. A field that can't be read gives an empty string, which callers
    // can't tell from an empty field.
    const FocusTarget now = co_await m_probe->read();
    const std::optional<FieldRead> read = co_await m_probe->readField(now);
    co_return read ? read->before : QString();
}

// The strings are taken by value, so they live in the coroutine's frame and a caller's temporaries
// may end while it is suspended.
QCoro::Task<DictationSelfTest::Outcome> SelfTestScript::dictate(QString sentence, QString label,
                                                                std::optional<qint64> escapeAfterMs, bool handsFree,
                                                                int circles)
{
    co_return co_await m_deps.host->dictate(std::move(sentence), std::move(label), escapeAfterMs, handsFree, circles);
}

QCoro::Task<> SelfTestScript::press(qint64 holdMs)
{
    co_await m_deps.host->press(holdMs);
}

std::optional<QString> SelfTestScript::clipboardText() const
{
    const Platform::ClipboardSnapshot snapshot = m_deps.host->clipboard().snapshot();
    // The type is the outer loop, so the UTF-8 flavor wins wherever it stands in the snapshot. No
    // value means no plain text at all; an empty text is returned as such.
    for (const QString &type : {plainUtf8Type, plainType})
        for (const Platform::ClipboardFlavor &flavor : snapshot.flavors)
            if (flavor.type == type)
                return QString::fromUtf8(flavor.data);
    return std::nullopt;
}

QString SelfTestScript::putMarker()
{
    // Without a supplied id, the first eight hex digits of a new UUID tell this marker from those
    // of earlier calls, as in "velto-selftest-clipboard-1A2B3C4D".
    const QString id = m_deps.markerId ? m_deps.markerId()
                                       : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const QString marker = markerPrefix + id;
    m_deps.host->clipboard().setPlainText(marker);
    return marker;
}

// ---- forms ----------------------------------------------------------------

QString SelfTestScript::shown(const QString &text)
{
    // Newlines become a visible sign first, so the text fits on one log line. Above 90 characters
    // the end is kept behind an ellipsis: 120 characters give the sign and the last 90.
    QString out = text;
    out.replace(u'\n', QChar(0x23CE));
    if (characters(out) > 90)
        return QChar(0x2026) + lastCharacters(out, 90);
    return out;
}

QString SelfTestScript::flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString SelfTestScript::list(const QStringList &items)
{
    // Two names read ["a.png", "b.png"] and an empty list reads []; quotes inside an item are not
    // escaped.
    QStringList quoted;
    for (const QString &item : items)
        quoted << u'"' + item + u'"';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

QString SelfTestScript::describe(const DictationSelfTest::Outcome &outcome)
{
    return outcome.description();
}

QString SelfTestScript::describe(const AppClass &appClass)
{
    return appClass.rawValue();
}

QString SelfTestScript::describe(const InsertOutcome &outcome)
{
    if (const auto *landed = outcome.as<InsertOutcome::Landed>())
        return QStringLiteral("landed(%1, %2)").arg(methodName(landed->method), flag(landed->verified));
    if (const auto *notTyped = outcome.as<InsertOutcome::NotTyped>())
        return QStringLiteral("notTyped(%1)").arg(rawValue(notTyped->reason));
    if (const auto *failed = outcome.as<InsertOutcome::Failed>())
        return QStringLiteral("failed(%1)").arg(failed->reason);
    // Reached by elimination: whatever is neither landed, not typed nor failed is named so.
    return QStringLiteral("refusedSecure");
}

QString SelfTestScript::describe(const ReplaceOutcome &outcome)
{
    if (const auto *replaced = outcome.as<ReplaceOutcome::Replaced>())
        return QStringLiteral("replaced(%1, %2)").arg(methodName(replaced->method), flag(replaced->verified));
    const auto *skipped = outcome.as<ReplaceOutcome::Skipped>();
    // Anything but a replacement ends here, and the null test lets an outcome of another kind read
    // "skipped()".
    return QStringLiteral("skipped(%1)").arg(skipped ? skipped->reason : QString());
}

qsizetype SelfTestScript::characters(const QString &text)
{
    return boundaries(text).size() - 1;
}

// Counts whole graphemes, so a cut never splits an emoji or an accent from its letter. For "abc"
// and 2 the boundaries are 0, 1, 2, 3, the total is 3, and the text from at[1] is "bc". A count of
// 0 or less gives nothing, one beyond the total the whole text.
QString SelfTestScript::lastCharacters(const QString &text, qsizetype count)
{
    const QList<qsizetype> at = boundaries(text);
    const qsizetype total = at.size() - 1;
    if (count >= total)
        return text;
    if (count <= 0)
        return QString();
    return text.mid(at[total - count]);
}

// Stricter than endsWith(): for an "e" with a combining accent, the accent alone matches as code
// units, but it starts at 1, which is no boundary, so the answer is false. An empty tail always
// matches.
bool SelfTestScript::endsWithCharacters(const QString &text, const QString &tail)
{
    if (tail.isEmpty())
        return true;
    if (!text.endsWith(tail))
        return false;
    // The tail must start on a character boundary of the text.
    return boundaries(text).contains(text.size() - tail.size());
}

// ---- the run --------------------------------------------------------------

QCoro::Task<> SelfTestScript::run()
{
    co_await phases();
    // The picture phases end the run; a run that stopped before them still
    // gets its result line.
    finish();
}

// Going without accessibility is an extra phase, not a replacement: permissions() and the rest
// follow it. A false from a phase ends the run, and run() sees to the result line if that phase
// didn't.
QCoro::Task<> SelfTestScript::phases()
{
    startUp();
    const bool on = m_deps.host->accessibilityOn();
    if (!on) {
        co_await withoutAccessibility();
    }
    co_await permissions();
    co_await model();
    const bool opened = co_await richDocument();
    if (!opened)
        co_return;
    const bool typed = co_await typingPhases(*this);
    if (!typed)
        co_return;
    co_await picturePhases(*this);
}

void SelfTestScript::finish()
{
    // Both the phases and run() call this; the flag keeps the result from being closed twice, and
    // it is set before the calls below.
    if (m_finished)
        return;
    m_finished = true;
    // Dictations after the run are the user's own: their words stay out
    // of the dictation log.
    m_deps.host->setDraftVerbose(false);
    m_deps.harness->finish();
}

void SelfTestScript::startUp()
{
    // Has to come before the first log line, or it would wipe that line too.
    selfTestLog().clear();
    m_deps.host->setDraftVerbose(true);
    m_deps.host->startDictation();
    log(QStringLiteral("start: key=%1 language=%2").arg(m_deps.host->dictationKey(), m_deps.host->language()));
}

// A failure is logged in either case, a pass only with `passLine`. The fallback phase passes
// false, so the later call from permissions() gives the one PASS. The microphone is cooled again
// even when warming failed.
QCoro::Task<> SelfTestScript::warmMicrophone(bool passLine)
{
    const SelfTestHost::Warm warm = co_await m_deps.host->warmMicrophone();
    if (!warm.warmed)
        check(QStringLiteral("microphone allowed"), false, warm.error);
    else if (passLine)
        check(QStringLiteral("microphone allowed"), true);
    m_deps.host->coolMicrophone();
}

QCoro::Task<> SelfTestScript::waitForModel(int polls, int every)
{
    SelfTestHost &host = *m_deps.host;
    // Polls once a second, at most `polls` times, and leaves at once when the model is ready. With
    // 300 and 15 that is up to five minutes, with a line at 0, 15, 30 and so on. `every` must not
    // be 0. It reports no result; modelVerdict() asks the host again.
    for (int counter = 0; !host.modelReady() && counter < polls; ++counter) {
        if (counter % every == 0)
            log(QStringLiteral("waiting for the on-device model (downloading %1)").arg(flag(host.modelDownloading())));
        co_await sleep(1000);
    }
}

void SelfTestScript::modelVerdict()
{
    SelfTestHost &host = *m_deps.host;
    check(QStringLiteral("on-device model ready"), host.modelReady(),
          host.modelUnavailableReason().value_or(QString()));
}

// Checks that words still reach the user while no field can be read: the probe isn't made yet, so
// the host's last result and the clipboard serve as evidence. The model is waited for first, as
// dictating needs it ready for a fair verdict.
QCoro::Task<> SelfTestScript::withoutAccessibility()
{
    SelfTestHost &host = *m_deps.host;
    co_await warmMicrophone(false);
    co_await waitForModel(300, 15);
    modelVerdict();

    // What the clipboard shows below is ours, never what the user copied.
    putMarker();
    const QString onboarding = QStringLiteral("the onboarding words show up in this box");
    const DictationSelfTest::Outcome first = co_await dictate(onboarding, QStringLiteral("no accessibility fallback"));
    const std::optional<DictationController::LastResult> result = host.lastResult();
    const QString resultText = result ? result->text : QString();
    // The three texts go into one arg() call, so a "%2" among the recognized words stays as it is.
    check(QStringLiteral("words come back without Accessibility (onboarding fallback)"),
          SelfTestText::matches(resultText, onboarding),
          QStringLiteral("result=%1 landed=%2 outcome=%3")
              .arg(result ? shown(result->text) : QStringLiteral("nil"), flag(result && result->landed),
                   describe(first)));
    const QString clipboard = clipboardText().value_or(QString());
    // If nothing was copied, the marker is still there and doesn't match the sentence.
    check(QStringLiteral("and they are on the clipboard"), SelfTestText::matches(clipboard, onboarding),
          QStringLiteral("pasteboard=") + shown(clipboard));

    const QString shortLast = QStringLiteral("move it to thursday and call me when you land here");
    // The outcome is dropped on purpose of the check: the kept text is judged through
    // lastResult().
    co_await dictate(shortLast, QStringLiteral("short last word"));
    const std::optional<DictationController::LastResult> second = host.lastResult();
    check(QStringLiteral("a short last word is kept"),
          SelfTestText::matches(second ? second->text : QString(), shortLast),
          QStringLiteral("result=") + (second ? shown(second->text) : QStringLiteral("nil")));
}

// Asks for what is off, waits for it, and only then judges. `keysNeedNoGrant` is read once at the
// start and decides both how long to wait and whether a missing accessibility counts as a failure.
QCoro::Task<> SelfTestScript::permissions()
{
    SelfTestHost &host = *m_deps.host;
    if (!host.accessibilityOn())
        host.promptAccessibility();
    // Where keys are watched without a grant (the key is armed in hold
    // mode), nothing waits for one: the switch answers within a few seconds
    // or the run goes on without the accessibility bus and says so.
    const bool keysNeedNoGrant = host.holdMode();
    if (keysNeedNoGrant) {
        // At most three seconds, left early as soon as the switch is on.
        for (int counter = 0; !host.accessibilityOn() && counter < 3; ++counter)
            co_await sleep(1000);
    } else if (!host.accessibilityOn()) {
        const QString waiting =
            QStringLiteral("WAITING for accessibility: start the accessibility bus (at-spi-bus-launcher) or turn on a "
                           "screen reader in the desktop's Settings");
        log(waiting);
        for (int counter = 0;;) {
            co_await sleep(1000);
            // The counter goes up after this test, so it is 599 at the 600th sleep: the wait ends
            // after about ten minutes. The reminder is repeated every 15 rounds.
            if (host.accessibilityOn() || counter > 598)
                break;
            ++counter;
            if (counter % 15 == 0)
                log(waiting);
        }
    }
    host.requestPostEventAccess();
    // The host hears of the grants before the short wait, and `on` is read after it, so the
    // verdicts below reflect the state after the change.
    host.grantsChanged();
    co_await sleep(300);
    const bool on = host.accessibilityOn();
    // Soft where keys need no grant: a miss is then a SKIP with the explanation. Otherwise it is a
    // FAIL without detail, and a pass has no detail either.
    check(QStringLiteral("accessibility granted"), on,
          on || !keysNeedNoGrant
              ? QString()
              : QStringLiteral("not checked: the accessibility bus is off, so fields can't be read; words are typed "
                               "without it"),
          keysNeedNoGrant);
    check(QStringLiteral("post events allowed"), host.postEventAccess(), {}, true);
    // Asked again instead of using `keysNeedNoGrant`, since the grants may have changed the mode
    // during this phase.
    check(QStringLiteral("sensor in hold mode (tap created)"), host.holdMode());
    co_await warmMicrophone(true);
}

QCoro::Task<> SelfTestScript::model()
{
    co_await waitForModel(180, 10);
    modelVerdict();
}

QCoro::Task<bool> SelfTestScript::richDocument()
{
    SelfTestHost &host = *m_deps.host;
    // Without the editor the typing and picture phases have no field to work in, so this failure
    // ends the run, unlike a failed check.
    if (!host.openEditor(true)) {
        check(QStringLiteral("the test editor opened"), false);
        finish();
        co_return false;
    }
    co_await sleep(1500);
    // From here on readTarget() and fieldText() give real readings; the probe must be made before
    // the phases that follow.
    m_probe = host.makeProbe();
    target = co_await m_probe->read();
    // A wrong target is logged as a FAIL but doesn't stop the run; the true below says just that
    // the editor opened.
    check(QStringLiteral("the test editor is the target"), target.app.appId == appIdOf(editorEntry),
          QStringLiteral("front=%1 class=%2 field=%3 readable=%4 settable=%5")
              .arg(target.shownApp(), describe(target.appClass), flag(target.hasField), flag(target.readable),
                   flag(target.rangeSettable)));
    co_return true;
}

} // namespace Velto
