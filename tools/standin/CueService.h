#pragma once

#include "NotesService.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <deque>
#include <memory>
#include <optional>

namespace Velto::Standin {

class ChatService;
class StandinServer;
struct Reply;

/// Spotter speaking up on its own, as the service answers it:
/// - POST /v1/cue/watch {"meetingId", "title"?}: {"watching": true,
///   "meetingId"}; the meeting is watched until DELETE
///   /v1/cue/watch/{meetingId} ({"watching": false, "meetingId"}).
/// - POST /v1/cue/heard {"meetingId", "turns", "userIsSpeaking",
///   "askedBefore"}: {"action": "silent"} for most batches; an answer
///   (reason, confidence, fire id) when the other side's last turn asks
///   something; an offer when it objects (a price, a doubt, a "but").
///   A meeting that is not watched is refused (404 with a message).
/// - POST /v1/cue/next {"context", "answer"}: five follow-up pairs, one of
///   them with a blank side.
/// - POST /v1/cue/outcome {"fireId", "actedOn"}: kept in outcomes.
/// - The Spotter chat route answers the question a card asks ("The other
///   side just said: ...") with the words to say back, in timed deltas.
class CueService {
public:
    /// How the next request of its route goes wrong.
    enum class Fault {
        refuseWatch, ///< watch: 403, the assistant is off for the account
        slowWatch,   ///< watch: answers after slowMs
        slowHeard,   ///< heard: answers after slowMs
        badDecision, ///< heard: a decision whose action is no known word
        slowAnswer,  ///< a card's answer: a few deltas, then a pause past slowMs before the rest
        chatError,   ///< a card's answer: a "chat_error" half way
        slowNext,    ///< next: answers after slowMs
    };
    static constexpr const char *refusedSentence = "Spotter is not enabled for this account";
    static constexpr const char *chatErrorSentence = "The answer could not be finished.";

    /// The fault's name as the command line gives it ("refuse-watch", ...).
    static std::optional<Fault> faultNamed(const QString &name);
    void script(Fault fault);

    /// The pause before each delta of a card's answer.
    int chunkMs = 120;
    /// How long the slow faults take (past every deadline of the app).
    int slowMs = 30'000;

    QSet<QString> watched() const { return m_watched; }
    /// The heard bodies and outcome reports received, in order.
    QList<QJsonObject> heard;
    QList<QJsonObject> outcomes;

    /// The answer the chat route gives to a card's question; none for any
    /// other message.
    std::optional<Reply> cardAnswer(const QJsonObject &body);

private:
    friend std::shared_ptr<CueService> installCue(StandinServer &, NotesService::Owner, ChatService *);
    std::optional<Fault> take(std::initializer_list<Fault> route);

    std::deque<Fault> m_faults;
    QSet<QString> m_watched;
    int m_fires = 0;
};

/// Installs the cue routes; with `chat`, its Spotter route answers cards.
std::shared_ptr<CueService> installCue(StandinServer &server, NotesService::Owner owner, ChatService *chat);

} // namespace Velto::Standin
