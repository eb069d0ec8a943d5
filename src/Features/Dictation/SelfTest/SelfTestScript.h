#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Features/Dictation/SelfTest/SelfTestHost.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class FocusProbe;
class Inserter;

namespace Platform {
class Clock;
}

/// One run of the dictation self-test ("--dictation-selftest"): the working
/// state the phases share (the host, the script's own focus probe and the
/// target it last kept), the conventions every step follows (reading the
/// field, the shown form of a text, the forms of values in details, checks,
/// sleeps) and the opening phases. The typing phases and the picture phases
/// are free functions on it (SelfTestTyping.h, SelfTestPictures.h).
///
/// The run never throws: every problem is a verdict or a progress line, and
/// it always ends with the result line. Main thread only.
class SelfTestScript {
public:
    struct Deps {
        SelfTestHost *host = nullptr;         ///< required
        DictationSelfTest *harness = nullptr; ///< required: the log, waits and the end
        Platform::Clock *clock = nullptr;     ///< required
        /// The 8 hexadecimal digits that make a clipboard marker unique;
        /// empty: taken from a new random UUID.
        std::function<QString()> markerId;
    };

    explicit SelfTestScript(Deps deps);
    ~SelfTestScript();

    /// The whole script, phase 1 to the result line.
    QCoro::Task<> run();

    // The opening phases, in order (run() calls them).
    /// Phase 1: a fresh log, verbose drafts, dictation armed, the start line.
    void startUp();
    /// Phase 2: dictation without Accessibility.
    QCoro::Task<> withoutAccessibility();
    /// Phase 3: permissions and microphone.
    QCoro::Task<> permissions();
    /// Phase 4: the on-device model.
    QCoro::Task<> model();
    /// Phase 5: the rich document in the editor; false when the run ended
    /// because it could not be opened.
    QCoro::Task<bool> richDocument();

    /// Logs the result line and ends the run: the draft engine stops
    /// logging words first, and the app quits when asked to.
    void finish();

    // Working state.
    SelfTestHost &host() const { return *m_deps.host; }
    DictationSelfTest &harness() const { return *m_deps.harness; }
    SelfTestLog &selfTestLog() const { return m_deps.harness->log(); }
    Platform::Clock &clock() const { return *m_deps.clock; }
    /// The script's own focus probe, made in phase 5 (null before).
    FocusProbe *probe() const { return m_probe.get(); }
    /// The target last read and kept.
    FocusTarget target;
    /// The inserter of the direct inserts (phase 7); it lives to the end of
    /// the run, so a give-back of the clipboard it still owes happens.
    std::unique_ptr<Inserter> inserter;

    // Conventions.
    /// One progress line.
    void log(const QString &text);
    /// One verdict: PASS, FAIL or (when `soft`) SKIP.
    void check(const QString &name, bool passed, const QString &detail = {}, bool soft = false);
    /// A pause on the clock.
    QCoro::Task<> sleep(qint64 ms);
    /// See DictationSelfTest::waitFor.
    QCoro::Task<std::optional<qint64>> waitFor(qint64 limitMs, qint64 stepMs,
                                               std::function<QCoro::Task<bool>()> condition);
    /// Reads the focus now (the target is not kept).
    QCoro::Task<FocusTarget> readTarget();
    /// The text before the caret of the focused field; empty when it can't
    /// be read or there is no probe yet.
    QCoro::Task<QString> fieldText();
    /// One dictation on the app's controller (see DictationSelfTest::dictate).
    QCoro::Task<DictationSelfTest::Outcome> dictate(QString sentence, QString label,
                                                    std::optional<qint64> escapeAfterMs = std::nullopt,
                                                    bool handsFree = false, int circles = 0);
    /// A tap of the dictation key held `holdMs`.
    QCoro::Task<> press(qint64 holdMs);

    /// The clipboard's plain text; none when it holds no text.
    std::optional<QString> clipboardText() const;
    /// Puts a new marker ("velto-selftest-clipboard-" and 8 hexadecimal
    /// digits) on the clipboard as a copy of ours, so no detail ever shows
    /// what the user had copied; answers the marker.
    QString putMarker();

    // The forms of texts and values in details.
    /// Line feeds as U+23CE; longer than 90 characters: U+2026 and the last 90.
    static QString shown(const QString &text);
    static QString flag(bool value);
    /// ["a", "b"]
    static QString list(const QStringList &items);
    static QString describe(const DictationSelfTest::Outcome &outcome);
    static QString describe(const AppClass &appClass);
    /// The case name with its values in parentheses: "landed(ax, true)".
    static QString describe(const InsertOutcome &outcome);
    static QString describe(const ReplaceOutcome &outcome);

    // Texts counted in user-perceived characters (grapheme clusters).
    static qsizetype characters(const QString &text);
    /// The last `count` characters (all of them when fewer).
    static QString lastCharacters(const QString &text, qsizetype count);
    /// Whether `text` ends with `tail`, whole characters compared.
    static bool endsWithCharacters(const QString &text, const QString &tail);

    static const QString markerPrefix; ///< "velto-selftest-clipboard-"
    /// The desktop entries of the test editor and of its window without a
    /// field (they stand in for the desktop's text editor and file
    /// manager).
    static const QString editorEntry; ///< "velto-selftest-editor"
    static const QString filesEntry;  ///< "velto-selftest-files"
    /// The application id the focus reports for the desktop entry `entry`.
    static QString appIdOf(const QString &entry);

private:
    QCoro::Task<> phases();
    /// The model wait of phases 2 and 4: at most `polls` polls a second
    /// apart, a line at the first not-ready poll and every `every`-th after.
    QCoro::Task<> waitForModel(int polls, int every);
    void modelVerdict();
    /// Warms and cools the microphone; logs a FAIL line when warming threw
    /// and, when `passLine`, a PASS line when it did not.
    QCoro::Task<> warmMicrophone(bool passLine);

    Deps m_deps;
    std::unique_ptr<FocusProbe> m_probe;
    bool m_finished = false;
};

} // namespace Velto
