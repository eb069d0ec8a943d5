#pragma once

#include "Platform/Clock.h"
#include "Platform/Speech/SpeechRecognizer.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <chrono>
#include <optional>

namespace Velto::Platform::Sim {

/// A result the scripted decoder gives once `atSample` samples of an
/// utterance have been fed.
struct ScriptedResult {
    qint64 atSample = 0;
    SpeechResult result;
};

/// A recogniser that says what the test tells it. Results come back queued,
/// as the real one's do; delays run on the given clock.
class ScriptedDecoder final : public SpeechDecoder {
    Q_OBJECT
public:
    ScriptedDecoder(QString locale, Clock &clock);

    // The script, read at each utterance.
    QList<ScriptedResult> script;
    QList<SpeechResult> atEnd; ///< given after endAudio(), in order
    std::optional<std::chrono::milliseconds> finaliseAfter = std::chrono::milliseconds(0); ///< none: never
    bool refuseBegin = false;
    bool refuseContext = false;
    std::optional<QString> failAtEnd; ///< after endAudio(): failed() instead of results

    // What it was given.
    QList<QStringList> contexts;
    QList<quint64> begun;
    QList<SpeechShape> shapes;
    QList<float> fed; ///< the current utterance's audio
    int cancels = 0;
    int ends = 0;

    QString locale() const override { return m_locale; }
    void setContext(const QStringList &terms) override;
    void begin(quint64 utterance, SpeechShape shape) override;
    void feed(const QList<float> &samples) override;
    void endAudio() override;
    void cancel() override;
    bool isIdle() const override { return !m_open; }

    /// Emits a result for `utterance` now (a late or stray answer).
    void emitLate(quint64 utterance, const SpeechResult &result);

private:
    void later(std::function<void(ScriptedDecoder &)> fn);

    QString m_locale;
    Clock &m_clock;
    quint64 m_utterance = 0;
    bool m_open = false;
    qsizetype m_next = 0;
};

/// The recogniser side of the double: which locales exist, the permission,
/// the models, and builds that fail or take a while.
class ScriptedRecognizer final : public SpeechRecognizer {
public:
    explicit ScriptedRecognizer(Clock &clock);

    QStringList locales{QStringLiteral("en_US")};
    QSet<QString> notOnDevice; ///< supported, but not on this computer
    QSet<QString> missingAssets;
    std::optional<QString> assetsCheckFails;
    std::optional<QString> installFails;
    std::optional<QString> buildFails;
    std::chrono::milliseconds buildTakes{0};
    std::chrono::milliseconds installTakes{0};
    /// Applied to every decoder built from now on.
    std::function<void(ScriptedDecoder &)> setUp;

    int builds = 0;
    QStringList built;
    QStringList installed;
    QStringList reserved;
    QPointer<ScriptedDecoder> lastDecoder;

    QStringList supportedLocales() const override { return locales; }
    bool supportsOnDevice(const QString &locale) const override;
    QCoro::Task<bool> assetsMissing(const QString &locale) override;
    QCoro::Task<> installAssets(const QString &locale) override;
    void reserve(const QString &locale) override { reserved.append(locale); }
    QCoro::Task<std::unique_ptr<SpeechDecoder>> build(const QString &locale) override;

private:
    Clock &m_clock;
};

/// A final result in the stretches shape: one run per word, `words` as
/// (text, start ms, end ms).
SpeechResult stretchResult(const QList<std::tuple<QString, qint64, qint64>> &words, bool isFinal = true);

} // namespace Velto::Platform::Sim
