#pragma once

#include "Backend/Speech/TurnLedger.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Session/EarlyPolish.h"
#include "Features/Dictation/Session/SessionCloud.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Session/SttTokenCache.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace Velto {

class DictationLog;
class DictationFormatting;

class DictationDictionary;
class Settings;

namespace Cloud {
class CloudStream;
class StreamOpener;
} // namespace Cloud

namespace Platform {
class Clock;
}

/// The session's stream to the speech host: opened once the press's token
/// is known (also after key-up), its live words, committed turns and
/// drained text followed while the user speaks, the socket wait at key-up,
/// the audio kept for a second hearing, and the polish started while the
/// user still speaks. Main thread only.
class DictationCloudStream : public QObject, public SessionCloud {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it.
    struct Deps {
        Platform::Clock *clock = nullptr;
        /// Opens each session's stream; none: no stream.
        std::shared_ptr<Cloud::StreamOpener> streams;
        /// The keyterms sent as the stream opens.
        DictationDictionary *dictionary = nullptr;
        /// The language the stream hears.
        Settings *settings = nullptr;
        /// The early polish while speaking (see Speculation); none: no
        /// early polish.
        std::shared_ptr<EarlyPolish> early;

        Hooks hooks() const;
    };

    DictationCloudStream(Deps deps, const SessionView &view, const SessionRules &rules,
                         const DictationFormatting &formatting, DictationLog &log, QObject *parent = nullptr);
    ~DictationCloudStream() override;

    Hooks hooks() const { return m_deps.hooks(); }

    void keepAudio(SessionPtr session, Stream<QByteArray> frames) override;
    /// Opens the session's stream once its token is known (also after
    /// key-up) and follows its live words, turns and drained text.
    void start(SessionPtr session, Stream<QByteArray> frames) override;
    /// The socket wait at key-up: the session's cloud result, or none when
    /// no socket was up within 800 ms.
    QCoro::Task<std::optional<CloudResult>> end(SessionPtr session) override;
    void cancel(SessionRecord &session) override;
    /// Ends the turn on `stream` and gives its result; times it.
    QCoro::Task<std::optional<CloudResult>> endTurn(std::shared_ptr<Cloud::CloudStream> stream, SessionPtr session);

    /// The early polish entry points the stream's loops call.
    void speculateTurn(const SessionPtr &session, const Cloud::TurnLedger::Turn &turn);
    void speculate(const SessionPtr &session, const QString &partial);
    /// Whether an early polish of `text` is wanted (the early polish's
    /// rule; any non-blank text without one).
    bool speculationWanted(const SessionRecord &session, const QString &text) const;

signals:
    /// The cloud's live words of `session` grew: the owner shows them.
    void liveWordsChanged(const std::shared_ptr<SessionRecord> &session);

private:
    static QCoro::Task<> run(QPointer<DictationCloudStream> self, SessionPtr session,
                             QFuture<std::optional<SttTokenCache::Held>> token, Stream<QByteArray> frames,
                             CancelToken cancel);
    static QCoro::Task<> readTurns(QPointer<DictationCloudStream> self, SessionPtr session,
                                   Stream<Cloud::TurnLedger::Turn> turns, CancelToken cancel);
    static QCoro::Task<> readDrained(QPointer<DictationCloudStream> self, SessionPtr session, Stream<QString> drained,
                                     CancelToken cancel);
    bool live(const SessionPtr &session) const { return m_view.currentSession() == session; }

    Deps m_deps;
    const SessionView &m_view;
    const SessionRules &m_rules;
    const DictationFormatting &m_formatting;
    DictationLog &m_log;
};

} // namespace Velto
