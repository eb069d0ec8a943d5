#pragma once

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Speech/DraftEngine.h"
#include "Platform/Speech/SpeechRecognizer.h"

#include <functional>

namespace Velto {

namespace Platform {
class Environment;
}

class LocalDraftEngine;
class LegacyDraftEngine;

/// The one way to the on-device draft: it picks the engine, turns the
/// dictation language into the locale to ask for, and answers for itself
/// when there is no engine at all. Main thread only; the root object makes
/// the one instance and hands it to the dictation controller.
class LocalDraft final : public QObject {
    Q_OBJECT
public:
    struct Options {
        /// The legacy engine instead of the analyser (VELTO_FORCE_LEGACY).
        bool forceLegacy = false;
        /// The system locale's identifier, region included ("en_GB").
        std::function<QString()> systemLocale = &Platform::systemLocaleName;
    };

    /// Without a recogniser there is no engine and every call takes its
    /// fallback. The recogniser and the clock must outlive the facade.
    /// `log` is the dictation log, handed on to the engine.
    LocalDraft(Platform::SpeechRecognizer *recognizer, Platform::Clock &clock, DictationLog &log, Options options,
               QObject *parent = nullptr);
    ~LocalDraft() override;

    /// VELTO_FORCE_LEGACY is exactly "1".
    static bool forcedLegacy(const Platform::Environment &environment);

    /// Locale identifiers drafted for a language code when the system's own
    /// locale does not speak it, in table order.
    static const QList<std::pair<QString, QString>> &defaultLocale();
    /// See Draft::tidy.
    static QString tidy(const QString &text) { return Draft::tidy(text); }
    /// The locale to draft `language` (as the dictation language setting
    /// holds it) in, given the system locale.
    static QString wanted(const QString &language, const QString &systemLocale);
    QString wanted(const QString &language) const;

    /// The locale the engine will use for `language`, or none.
    QCoro::Task<std::optional<QString>> supportedLocale(QString language);

    bool hasEngine() const { return m_engine != nullptr; }
    bool usesAnalyser() const { return m_analyser != nullptr; }
    bool isReady() const;
    bool downloading() const;
    std::optional<QString> unavailableReason() const;
    /// The live text, newest value only; ends at once without an engine.
    Stream<QString> volatileText();

    QCoro::Task<> prepare(QString locale, QStringList contextualTerms);
    /// Throws DraftError (or the recogniser's Platform::SpeechError).
    QCoro::Task<> start(Stream<QByteArray> frames);
    QCoro::Task<DraftResult> finish();
    void cancel();

    /// One log line per analyser result (the dictation self-test only).
    void setVerbose(bool verbose);

    DraftEngine *engine() const { return m_engine; }

signals:
    /// See DraftEngine::unfinishedChanged.
    void unfinishedChanged(int stretches);

private:
    Platform::SpeechRecognizer *m_recognizer;
    Options m_options;
    DraftEngine *m_engine = nullptr; ///< owned (child)
    LocalDraftEngine *m_analyser = nullptr;
    LegacyDraftEngine *m_legacy = nullptr;
};

} // namespace Velto
