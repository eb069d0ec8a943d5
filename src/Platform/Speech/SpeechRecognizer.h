#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Velto::Platform {

/// A piece of recognised text with its place on the utterance's audio clock
/// (seconds from the first sample fed after begin()). A bound the recogniser
/// cannot give is NaN; an untimed piece has no range at all.
struct SpeechRun {
    QString text;
    bool timed = true;
    double startSeconds = 0;
    double endSeconds = 0;
};

/// One answer of a recogniser for the running utterance.
struct SpeechResult {
    QString text;          ///< the plain text of this result
    QList<SpeechRun> runs; ///< the text in timed pieces (words or runs)
    bool isFinal = false;
    double rangeStartSeconds = 0; ///< the audio this result covers
    double rangeEndSeconds = 0;
};

/// How the results of one utterance are cut.
enum class SpeechShape {
    /// Each pause the recogniser hears, and the end of audio, close a stretch
    /// with one final result (its runs on the utterance's clock); the
    /// volatile results between hold only the words no final holds yet,
    /// untimed. A listener joins the finals into the utterance's text.
    stretches,
    /// Every result holds the whole transcription so far with one timed run
    /// per word; the one after the end of audio is final.
    transcription,
};

/// A recogniser refused or failed; what() is its own description.
struct SpeechError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A recogniser built for one locale. Every call returns at once: the work
/// runs on the recogniser's own thread and results come back on the thread
/// that owns this object, as signals carrying the utterance number they
/// belong to, so a listener can drop what an ended utterance still sends.
class SpeechDecoder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString locale() const = 0;
    /// Words to favour from the next utterance on. A recogniser that cannot
    /// add a word skips it. Throws SpeechError when the context is refused.
    virtual void setContext(const QStringList &terms) = 0;
    /// Starts utterance `utterance` (a previous one still open is dropped).
    /// Throws SpeechError when the recogniser refuses to start.
    virtual void begin(quint64 utterance, SpeechShape shape) = 0;
    /// Queues 16 kHz mono samples, full scale at -1 and 1.
    virtual void feed(const QList<float> &samples) = 0;
    /// No more audio: the last results follow, then ended().
    virtual void endAudio() = 0;
    /// Drops the open utterance now; nothing of it is reported any more.
    virtual void cancel() = 0;
    /// No utterance is open and none is being finalised: a fresh begin()
    /// starts at once.
    virtual bool isIdle() const = 0;
    /// How much longer than a streaming recogniser's the last results of the
    /// utterance may take after endAudio(): a recogniser that decodes its
    /// audio in stretches needs time for those not decoded yet.
    virtual std::chrono::milliseconds finishAllowance() const { return {}; }

signals:
    void result(quint64 utterance, const Velto::Platform::SpeechResult &result);
    /// The recogniser stopped on an error; the utterance is over.
    void failed(quint64 utterance, const QString &error);
    /// Every result of the utterance has been delivered.
    void ended(quint64 utterance);
    /// How many stretches of the utterance that were closed are still being
    /// decoded (after endAudio() the last one counts too); sent when it
    /// changes, by a recogniser that decodes in stretches.
    void unfinished(quint64 utterance, int stretches);
};

/// The speech recognition the system offers, on this computer only.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    /// Locale identifiers ("en_US") with a recogniser, in the recogniser's order.
    virtual QStringList supportedLocales() const = 0;
    /// Whether a recogniser for exactly this locale can run on this computer.
    virtual bool supportsOnDevice(const QString &locale) const = 0;

    /// Whether the locale's model must be installed first. Throws SpeechError.
    virtual QCoro::Task<bool> assetsMissing(const QString &locale) = 0;
    /// Installs the locale's model. Throws SpeechError.
    virtual QCoro::Task<> installAssets(const QString &locale) = 0;
    /// Keeps the locale's model for this application; failures are ignored.
    virtual void reserve(const QString &locale) = 0;

    /// Builds a recogniser for a supported locale (slow: seconds). Throws
    /// SpeechError.
    virtual QCoro::Task<std::unique_ptr<SpeechDecoder>> build(const QString &locale) = 0;

    /// The supported locale equal to `locale` ("en-US" and "en_US" are the
    /// same), or none.
    std::optional<QString> supportedLocale(const QString &locale) const;
};

/// "en_GB" for "en-GB"; identifiers compare in this form.
QString normalizedLocale(const QString &identifier);
/// The language part: "en" for "en_GB"; empty when there is none.
QString localeLanguage(const QString &identifier);
/// The system's locale identifier, region included ("en_GB").
QString systemLocaleName();
/// The locale's name in words ("German (Germany)"), or the identifier when
/// there is none.
QString localeDisplayName(const QString &identifier);

} // namespace Velto::Platform

Q_DECLARE_METATYPE(Velto::Platform::SpeechResult)
