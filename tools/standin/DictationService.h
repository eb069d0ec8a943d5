#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto::Standin {

class StandinServer;
class Accounts;
class Hearing;
class SelfTestSeed;
struct RecordedRequest;
struct Reply;

/// The dictation part of the service, kept in memory: settings, speech
/// token, second hearing and polish, device registration, history uploads
/// and edit markers, past dictations (UUID ids, newest first), the numbers
/// for "7d" and "year" computed from the stored dictations, the dictionary
/// (at most 200 words, no duplicates), both usage reports and learning.
/// Every route answers 401 without a bearer token the service accepts.
/// Tests script other answers per route with StandinServer::once (statuses,
/// delays, bad bodies) and read what was sent with requests().
class DictationService {
public:
    using Authorize = std::function<bool(const RecordedRequest &)>;
    /// Decides one lesson: nullopt accepts it, a text rejects it with that
    /// reason ("llm", "dismissed", "exists_manual" or any other). The
    /// default accepts every lesson whose kept text differs. A lesson the
    /// rule accepts is still refused as "exists_manual" when its word is in
    /// the dictionary already; an accepted one joins the dictionary (a pair
    /// as typed -> kept, a word as kept), so the next list carries it.
    using LearnRule = std::function<std::optional<QString>(const QJsonObject &item)>;
    /// Answers one polish request in place of the default clean-up (a delay,
    /// a failure, a reason of its own); nullopt keeps the default answer.
    using PolishScript = std::function<std::optional<Reply>(const QJsonObject &body)>;

    static constexpr int maxWords = 200;

    DictationService(StandinServer &server, Authorize authorize);

    /// A year of believable dictations in several applications (a streak
    /// up to today, heavier and lighter days further back) and a dictionary
    /// of more than ten words, up to `now`.
    void seedDemo(const QDateTime &now);
    /// The next `times` statistics requests fail with a server error that
    /// says why, as a first load that cannot reach the numbers.
    void failStats(int times) { m_statsFailures = times; }
    void setLearnRule(LearnRule rule) { m_learnRule = std::move(rule); }
    /// How the learn route fails on cue, once per queued fault, before it
    /// reads the lessons: 404 without a message (route not deployed), a
    /// server error with `status`, or a connection cut before the answer.
    enum class LearnFault { NotDeployed, ServerError, Cut };
    void failLearn(LearnFault fault, int status = 500) { m_learnFaults.push_back({fault, status}); }
    /// Learn calls received from one installation, failed ones included.
    int learnCalls(const QString &installId) const { return m_learnCalls.value(installId); }
    void setPolishScript(PolishScript script) { m_polishScript = std::move(script); }
    /// Answers one second-hearing request whose body checked out (base64
    /// of 16-bit PCM, `languages` and `keyterms` present) in place of the
    /// default transcript: a scripted text after a delay, 404 without a
    /// message, a 5xx, a cut connection; nullopt keeps the default answer.
    using TranscribeScript = std::function<std::optional<Reply>(const QJsonObject &body)>;
    void setTranscribeScript(TranscribeScript script) { m_transcribeScript = std::move(script); }
    /// A transcript answer (`ms` is the server time it reports).
    static Reply transcript(const QString &text, int delayMs = 0, int ms = 12);
    /// Hears second-hearing requests with the on-device recogniser: the
    /// answer is the words of the audio sent (without it, a fixed sentence).
    void hearWith(std::shared_ptr<Hearing> hearing) { m_hearing = std::move(hearing); }
    /// Second hearings answer the dictation self-test's sentence (before
    /// any hearing), and polish leaves its sentences as they are.
    void selfTestWith(std::shared_ptr<SelfTestSeed> seed) { m_selfTest = std::move(seed); }
    /// Second-hearing requests received, well-formed or not.
    int transcribeCalls() const { return m_transcribeCalls; }
    /// The default clean-up of a polish chunk: hesitation words dropped,
    /// sentence starts capitalised, a final full stop.
    static QString cleanUp(const QString &text);
    /// The clock the numbers are computed against (default: the real one).
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setSettings(const QJsonObject &settings) { m_settings = settings; }
    /// What the registration and the history upload answer for keepText
    /// (the settings' flag); an upload keeps words only while it is true.
    void setKeepText(bool keep) { m_settings.insert(QStringLiteral("keepText"), keep); }
    /// The settings' switch that keeps speech on this computer: the speech
    /// token answer carries it, and live words stay off while it is true.
    void setOnDeviceOnly(bool only) { m_settings.insert(QStringLiteral("onDeviceOnly"), only); }
    /// An answer that announces a body and closes the connection after one
    /// byte: a cut connection, for StandinServer::once on any route.
    static Reply cutConnection();
    /// The modes and voice commands the speech token answer carries (none
    /// until set; the demo seeds a few).
    void setTokenExtras(const QJsonArray &modes, const QJsonArray &commands)
    {
        m_tokenModes = modes;
        m_tokenCommands = commands;
    }

    /// What the service holds now, newest first.
    QJsonArray sessions() const { return m_sessions; }
    QJsonArray dictionary() const { return m_dictionary; }
    QStringList editedKeys() const { return m_edited; }
    /// A speech token this service minted that has not expired (the speech
    /// peer opens only for these).
    bool isSpeechToken(const QString &token) const
    {
        const auto it = m_speechTokens.constFind(token);
        return it != m_speechTokens.constEnd() && m_now() < *it;
    }

    /// Adds one stored dictation directly (tests, the demo data).
    QString addSession(qint64 startedAt, const QString &kind, qint64 words, const QString &text = {},
                       const QString &app = {}, qint64 durationMs = 0);
    QString addWord(const QString &term, const std::optional<QString> &replacement = std::nullopt,
                    bool starred = false);

private:
    void install(StandinServer &server);
    QJsonObject stats(const QString &range) const;

    Authorize m_authorize;
    LearnRule m_learnRule;
    QList<QPair<LearnFault, int>> m_learnFaults;
    int m_statsFailures = 0;
    QHash<QString, int> m_learnCalls; // install id -> calls
    PolishScript m_polishScript;
    TranscribeScript m_transcribeScript;
    std::shared_ptr<Hearing> m_hearing;
    std::shared_ptr<SelfTestSeed> m_selfTest;
    int m_transcribeCalls = 0;
    std::function<QDateTime()> m_now;
    QJsonObject m_settings;
    QJsonArray m_tokenModes;
    QJsonArray m_tokenCommands;
    QJsonArray m_sessions; // newest first
    QJsonArray m_dictionary;
    QStringList m_edited;
    QHash<QString, QDateTime> m_speechTokens; // token -> expiry
};

/// Accepts requests bearing exactly "Bearer <token>".
DictationService::Authorize bearerToken(const QByteArray &token);
/// Accepts requests bearing a live token of `accounts`.
DictationService::Authorize liveAccount(std::shared_ptr<const Accounts> accounts);

/// Installs the dictation routes on `server`.
std::shared_ptr<DictationService> installDictation(StandinServer &server, DictationService::Authorize authorize);

} // namespace Velto::Standin
