#pragma once

// A scriptable host for the dictation script: a fake desktop with the test
// editor (rich and plain documents) and its window without a field, a
// simulated clipboard, permissions and model that tests switch, and
// dictations that type their sentence the way the app would. Each knob is
// a plain member a test sets before the run; `onDictate`, `onPress` and
// `onUndo` replace the default behaviour where a test shows a fault. By
// default every step of a run goes right: typed dictations leave their
// history ("draft", "inserted") and capture folders, Undo takes the last
// typed words back.

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/SelfTest/SelfTestHost.h"
#include "Features/Dictation/SelfTest/SelfTestScript.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeDesktop.h"
#include "Platform/Sim/FakeDesktopKeys.h"
#include "Platform/Sim/SimClipboard.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <optional>

namespace Velto::Testing {

class SimSelfTestHost : public SelfTestHost {
public:
    using Attribute = Platform::Accessibility::Attribute;
    using FakeDesktop = Platform::Sim::FakeDesktop;

    static constexpr qint32 editorPid = 100;
    static constexpr qint32 filesPid = 200;
    static constexpr qint32 ownPid = 42;
    /// How long one default dictation takes on the clock.
    static constexpr qint64 dictationMs = 3000;

    /// One call of dictate().
    struct Dictation {
        QString sentence;
        QString label;
        std::optional<qint64> escapeAfterMs;
        bool handsFree = false;
        int circles = 0;
    };

    explicit SimSelfTestHost(Platform::Sim::FakeClock &clock) : m_clock(clock)
    {
        desktop.setOwnPid(ownPid);
        desktop.setBusAnswers(true);
        desktop.addApp({editorPid, SelfTestScript::appIdOf(SelfTestScript::editorEntry),
                        QStringLiteral("velto-selftest-editor"), std::nullopt});
        desktop.addApp({filesPid, SelfTestScript::appIdOf(SelfTestScript::filesEntry),
                        QStringLiteral("velto-selftest-files"), std::nullopt});
        for (const auto &[id, pid] : {std::pair{QStringLiteral("editor-window"), editorPid},
                                      std::pair{QStringLiteral("files-window"), filesPid}}) {
            FakeDesktop::Element window;
            window.id = id;
            window.pid = pid;
            window.attributes = {{Attribute::role, QStringLiteral("AXWindow")}};
            desktop.add(window);
            desktop.app(pid).focusedWindow = id;
        }
        desktop.setFrontmost(filesPid);
        // The HUD's Undo takes the last typed words back out.
        onUndo = [this] {
            const QString focused = desktop.focusedId();
            if (m_lastTyped.isEmpty() || focused.isEmpty() || !desktop.element(focused).text)
                return true;
            FakeDesktop::Element &field = desktop.element(focused);
            if (field.text->endsWith(m_lastTyped)) {
                field.text->chop(m_lastTyped.size());
                field.selection = Platform::Accessibility::TextRange{field.text->size(), 0};
            }
            m_lastTyped.clear();
            return true;
        };
    }

    // ---- knobs ----------------------------------------------------------
    /// Accessibility at start; the prompt grants it this long after it was
    /// raised (none: never).
    bool trusted = true;
    std::optional<qint64> grantAfterPromptMs = 500;
    bool postEvents = true;
    bool screenRecording = true;
    bool captures = true;
    bool hands = false;
    bool hold = true;
    QString key = QStringLiteral("rightOption");
    QString lang = QStringLiteral("en");
    /// The model is ready this long after the run started (none: never).
    std::optional<qint64> modelReadyAfterMs = 0;
    bool downloading = false;
    std::optional<QString> unavailable = QStringLiteral("no model for en_US");
    /// The microphone's error when warming (none: it warms).
    std::optional<QString> micError;
    bool richOpens = true;
    bool plainOpens = true;
    /// The no-field window has a focused text field after all.
    bool filesHasField = false;

    std::function<QCoro::Task<DictationSelfTest::Outcome>(Dictation)> onDictate;
    std::function<QCoro::Task<>(qint64)> onPress;
    std::function<bool()> onUndo;

    // ---- what happened --------------------------------------------------
    QList<Dictation> dictations;
    int prompts = 0;
    int screenRequests = 0;
    int starts = 0;
    int grants = 0;
    int warms = 0;
    int cools = 0;
    std::optional<bool> verbose;
    QStringList opened; ///< "rich", "plain", "files"

    FakeDesktop desktop;
    Platform::Sim::SimClipboard clip;
    Platform::Sim::FakeDesktopKeys keys{desktop};
    std::optional<DictationController::LastResult> last;
    QString phaseNow = QStringLiteral("armed");
    QTemporaryDir root;

    /// The typing of the default dictation (which also leaves the history
    /// and capture folders of what it typed): nothing while Escape cancels; without
    /// Accessibility the words go to the clipboard; with a focused field
    /// they are typed (sentence case, a period, one blank before them;
    /// "new paragraph" is two line feeds), then a picture per circle when
    /// the field takes pictures and captures are allowed.
    QCoro::Task<DictationSelfTest::Outcome> typeSentence(Dictation d)
    {
        co_await m_clock.sleep(std::chrono::milliseconds(dictationMs));
        if (d.escapeAfterMs)
            co_return DictationSelfTest::Outcome{{}, QStringLiteral("idle"), QStringLiteral("idle"), 0};
        const QString text = formatted(d.sentence);
        const int pictures = (captures && screenRecording) ? d.circles : 0;
        if (!accessibilityOn()) {
            clip.setPlainText(text);
            last = DictationController::LastResult{QStringLiteral("k%1").arg(dictations.size()), text, 1, false};
            co_return DictationSelfTest::Outcome{last->clientKey, QStringLiteral("done"),
                                                 QStringLiteral("notTyped(needsPermission)"), pictures};
        }
        const QString focused = desktop.focusedId();
        if (focused.isEmpty() || !desktop.element(focused).text) {
            last = DictationController::LastResult{QStringLiteral("k%1").arg(dictations.size()), text, 1, false};
            co_return DictationSelfTest::Outcome{last->clientKey, QStringLiteral("done"),
                                                 QStringLiteral("notTyped(refused)"), pictures};
        }
        const QString before = *desktop.element(focused).text;
        const bool paragraph = text.startsWith(u'\n');
        const bool blank = !paragraph && !before.isEmpty() && !before.back().isSpace();
        m_lastTyped = (blank ? QStringLiteral(" ") : QString()) + text;
        desktop.deliver(m_lastTyped);
        for (int i = 0; i < pictures; ++i)
            desktop.deliverPicture(QByteArray("png"));
        last = DictationController::LastResult{QStringLiteral("k%1").arg(dictations.size()), text, 1, true};
        co_return DictationSelfTest::Outcome{last->clientKey, QStringLiteral("done"), QStringLiteral("done(typed)"),
                                             pictures};
    }

    /// Appends history lines of `kinds` for the dictation `clientKey`.
    void writeHistory(const QString &clientKey, const QStringList &kinds) const
    {
        QFile history(root.filePath(QStringLiteral("history.jsonl")));
        if (!history.open(QIODevice::Append))
            return;
        for (const QString &kind : kinds)
            history.write(QStringLiteral(R"({"ts":1,"kind":"%1","clientKey":"%2","chars":11,"words":2,)"
                                         R"("durationMs":900,"captures":0,"correctedChars":0})"
                                         "\n")
                              .arg(kind, clientKey)
                              .toUtf8());
    }

    /// A capture folder with `count` pictures, as circle capture leaves it.
    void writeCaptures(const QString &folder, int count) const
    {
        QDir dir(root.path());
        if (!dir.mkpath(QStringLiteral("Captures/") + folder))
            return;
        for (int i = 1; i <= count; ++i) {
            QFile png(dir.filePath(QStringLiteral("Captures/%1/capture-%2.png").arg(folder).arg(i)));
            if (png.open(QIODevice::WriteOnly))
                png.write("png");
        }
    }

    static QString formatted(const QString &sentence)
    {
        if (sentence == QStringLiteral("new paragraph"))
            return QStringLiteral("\n\n");
        QString text = sentence;
        text[0] = text[0].toUpper();
        return text + u'.';
    }

    /// The editor's focused document ("" before one opened).
    QString document() const
    {
        const QString focused = const_cast<FakeDesktop &>(desktop).focusedId();
        if (focused.isEmpty())
            return {};
        return const_cast<FakeDesktop &>(desktop).element(focused).text.value_or(QString());
    }

    // ---- SelfTestHost ---------------------------------------------------
    void startDictation() override { ++starts; }
    void grantsChanged() override { ++grants; }
    std::optional<DictationController::LastResult> lastResult() const override { return last; }
    QString phase() const override { return phaseNow; }
    bool holdMode() const override { return hold; }
    bool undo() override { return onUndo ? onUndo() : false; }
    QCoro::Task<DictationSelfTest::Outcome>
    dictate(QString sentence, QString label, std::optional<qint64> escapeAfterMs, bool handsFree, int circles) override
    {
        const Dictation d{sentence, label, escapeAfterMs, handsFree, circles};
        dictations << d;
        if (onDictate)
            co_return co_await onDictate(d);
        co_return co_await rightDictation(d);
    }
    /// The default dictation: typeSentence, then what the app leaves
    /// behind a dictation that typed.
    QCoro::Task<DictationSelfTest::Outcome> rightDictation(Dictation d)
    {
        auto typing = typeSentence(d);
        const DictationSelfTest::Outcome outcome = co_await std::move(typing);
        if (outcome.widget == QStringLiteral("done(typed)")) {
            writeHistory(outcome.clientKey, {QStringLiteral("draft"), QStringLiteral("inserted")});
            if (outcome.captures > 0)
                writeCaptures(outcome.clientKey, int(outcome.captures));
        }
        co_return outcome;
    }
    QCoro::Task<> press(qint64 holdMs) override
    {
        if (onPress)
            co_await onPress(holdMs);
        else
            co_await m_clock.sleep(std::chrono::milliseconds(holdMs));
    }
    QString dictationKey() const override { return key; }
    QString language() const override { return lang; }
    bool handsFree() const override { return hands; }
    void setHandsFree(bool on) override { hands = on; }
    bool screenCaptures() const override { return captures; }
    QCoro::Task<Warm> warmMicrophone() override
    {
        ++warms;
        co_return micError ? Warm{false, *micError} : Warm{true, {}};
    }
    void coolMicrophone() override { ++cools; }
    bool modelReady() const override { return modelReadyAfterMs && m_clock.uptimeMs() >= *modelReadyAfterMs; }
    bool modelDownloading() const override { return downloading; }
    std::optional<QString> modelUnavailableReason() const override { return modelReady() ? std::nullopt : unavailable; }
    void setDraftVerbose(bool on) override { verbose = on; }
    bool accessibilityOn() override
    {
        if (!trusted && m_promptedAt && grantAfterPromptMs && m_clock.uptimeMs() >= *m_promptedAt + *grantAfterPromptMs)
            trusted = true;
        return trusted;
    }
    void promptAccessibility() override
    {
        ++prompts;
        m_promptedAt = m_clock.uptimeMs();
    }
    bool postEventAccess() override { return postEvents; }
    void requestPostEventAccess() override {}
    bool screenRecordingAccess() override { return screenRecording; }
    void requestScreenRecordingAccess() override { ++screenRequests; }
    Platform::Clipboard &clipboard() override { return clip; }
    std::unique_ptr<FocusProbe> makeProbe() override { return std::make_unique<FocusProbe>(desktop, nullptr); }
    std::unique_ptr<Inserter> makeInserter(FocusProbe &probe) override
    {
        return std::make_unique<Inserter>(Inserter::Services{probe, desktop, desktop.writer(), desktop.writer(), keys,
                                                             clip, m_clock, QStringLiteral("org.velto.Velto"),
                                                             [](const QString &) {}, nullptr});
    }
    std::optional<QString> openEditor(bool rich) override
    {
        if (!(rich ? richOpens : plainOpens))
            return std::nullopt;
        const QString id = rich ? QStringLiteral("rich") : QStringLiteral("plain");
        opened << id;
        FakeDesktop::Element field;
        field.id = id;
        field.pid = editorPid;
        field.parent = QStringLiteral("editor-window");
        field.attributes = {{Attribute::role, QStringLiteral("AXTextArea")}};
        field.text = QString();
        field.selection = Platform::Accessibility::TextRange{0, 0};
        field.takesPictures = rich;
        desktop.add(field);
        desktop.setFrontmost(editorPid);
        desktop.setFocus(id);
        return root.filePath(rich ? QStringLiteral("velto-selftest.rtf") : QStringLiteral("velto-selftest-plain.txt"));
    }
    bool bringNoFieldForward() override
    {
        opened << QStringLiteral("files");
        desktop.setFrontmost(filesPid);
        if (filesHasField) {
            FakeDesktop::Element field;
            field.id = QStringLiteral("files-search");
            field.pid = filesPid;
            field.parent = QStringLiteral("files-window");
            field.attributes = {{Attribute::role, QStringLiteral("AXTextField")}};
            field.text = QString();
            field.selection = Platform::Accessibility::TextRange{0, 0};
            desktop.add(field);
            desktop.setFocus(field.id);
        } else {
            desktop.setFocus(QString());
        }
        return true;
    }
    QString dictationRoot() const override { return root.path(); }

private:
    Platform::Sim::FakeClock &m_clock;
    std::optional<qint64> m_promptedAt;
    QString m_lastTyped;
};

/// Runs the task `start` makes on the fake clock: the event loop turns, and
/// whenever the task waits on the clock it moves on 50 ms. Returns whether
/// it ended within `limitMs` of clock time.
inline bool runOnClock(Platform::Sim::FakeClock &clock, std::function<QCoro::Task<>()> start,
                       qint64 limitMs = 3'600'000)
{
    auto done = std::make_shared<bool>(false);
    auto body = [start, done]() -> QCoro::Task<> {
        co_await start();
        *done = true;
    };
    spawn(body());
    const qint64 end = clock.uptimeMs() + limitMs;
    // How long the run has waited on something other than the clock (an
    // event another part of the double posts): given in real time, since a
    // count of passes ran out within milliseconds on a busy machine.
    QElapsedTimer idle;
    idle.start();
    while (!*done && clock.uptimeMs() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (*done)
            break;
        if (clock.pendingSleeps() > 0) {
            idle.restart();
            clock.advance(std::chrono::milliseconds(50));
        } else if (idle.elapsed() > 10'000) {
            break; // waits on something other than the clock for too long
        }
    }
    return *done;
}

} // namespace Velto::Testing
