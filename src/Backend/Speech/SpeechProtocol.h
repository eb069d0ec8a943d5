#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace Velto::Cloud {

/// The streaming service's speech model, as named in the socket URL.
enum class SpeechModel { Universal35Pro };
QString wireName(SpeechModel model);

/// How long a pause ends a turn: dictation waits longer than conversation.
enum class TurnProfile { Dictation, Conversation };

/// The most key terms a socket URL carries, the longest one, and the longest
/// URL (as sent, percent-encoded) the service takes.
inline constexpr int maxKeyterms = 100;
inline constexpr int maxKeytermLength = 50;
inline constexpr int maxSocketUrlLength = 6000;

/// The socket URL of the streaming service under `base` (scheme, host and
/// port): path "/v3/ws" and the query items in the service's order, the
/// token last. No filtering: callers apply keytermBudget() first. The token
/// travels only here, so the URL is never logged.
QUrl socketUrl(const QUrl &base, const QString &token, SpeechModel model, const QStringList &keyterms,
               const QStringList &languages, TurnProfile turns);

/// Drops empty and over-long key terms, keeps the first 100, then drops
/// terms from the end while the URL built with them is too long.
QStringList keytermBudget(const QUrl &base, const QString &token, SpeechModel model, const QStringList &keyterms,
                          const QStringList &languages, TurnProfile turns);

/// The client's two control messages, exactly as sent.
QString forceEndpointMessage();
QString terminateMessage();

/// One text frame from the service. Every field is optional.
struct CloudTurnMessage {
    struct Word {
        QString text;
        qint64 startMs = 0;
        qint64 endMs = 0;
        bool isFinal = false;
        /// A time in whole milliseconds, halves away from zero; absent, NaN
        /// or infinite is 0.
        static qint64 ms(std::optional<double> value);
        bool operator==(const Word &) const = default;
    };

    std::optional<QString> type;
    std::optional<qint64> turnOrder;
    std::optional<QString> transcript;
    std::optional<bool> endOfTurn;
    std::optional<bool> turnIsFormatted;
    std::optional<QList<Word>> words;
    std::optional<QString> error;

    /// Decodes one UTF-8 JSON object; none when it is not JSON, not an
    /// object, or any known field has the wrong type.
    static std::optional<CloudTurnMessage> decode(const QByteArray &utf8);

    /// The service reports a failure (a non-empty "error"), whatever the type.
    bool isFailure() const { return error && !error->isEmpty(); }

    bool operator==(const CloudTurnMessage &) const = default;
};

} // namespace Velto::Cloud
