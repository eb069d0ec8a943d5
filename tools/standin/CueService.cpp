/*
 * Plays the assistant that follows a meeting and speaks up by itself, with fixed rules in place of
 * a model. installCue registers the routes around one shared CueService, which holds the watched
 * meetings, the queue of scripted faults and the bodies received. A meeting has to be watched
 * before its turns are accepted; a question or an objection then earns a numbered decision, whose
 * outcome can be reported back. The wording for a card travels another way: a hook on the chat
 * service calls cardAnswer, which streams it in timed pieces.
 */
#include "CueService.h"

#include "ChatService.h"
#include "StandinServer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace Velto::Standin {

namespace {

// Frames one server-sent event. A line break inside the data would end its field, so each line
// gets its own "data: " prefix: "a\nb" becomes two data lines, which the receiver joins again. The
// blank line at the end is what makes the client dispatch the event.
QByteArray cueEvent(const QString &name, const QByteArray &data)
{
    QByteArray out = "event: " + name.toUtf8() + '\n';
    for (const QByteArray &line : data.split('\n'))
        out += "data: " + line + '\n';
    return out + '\n';
}

// Wraps bytes as one HTTP chunk, with the size in hexadecimal: 26 bytes are announced as "1a".
// Empty input would produce the zero-size chunk that ends a body, so callers must pass some
// content.
QByteArray cueChunk(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// An empty array passes, as all_of holds for no elements. One turn that is not an object, or lacks
// a string "who" or "text", fails the whole list.
bool isTurnList(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray turns = value.toArray();
    return std::all_of(turns.begin(), turns.end(), [](const QJsonValue &turn) {
        const QJsonObject o = turn.toObject();
        return turn.isObject() && o.value(QStringLiteral("who")).isString()
               && o.value(QStringLiteral("text")).isString();
    });
}

// Matches substrings, not whole words, so "pay" is also found in "payment". Only the text is
// lowered, which means the words passed in must already be lower case.
bool mentionsAny(const QString &text, std::initializer_list<const char *> words)
{
    const QString lower = text.toLower();
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return lower.contains(QLatin1String(w)); });
}

// The words to say back, by what the other side brought up.
QString wordsToSay(const QString &trigger)
{
    // Price is tested before time, so "When do we pay?" gets the words about cost. A trigger that
    // fits neither list falls through to the general reply.
    if (mentionsAny(trigger, {"cost", "price", "pricing", "budget", "expensive", "pay"}))
        return QStringLiteral("The pilot costs nothing for the first thirty days. After that it is priced per seat, "
                              "and I can send you the exact numbers today.");
    if (mentionsAny(trigger, {"when", "timeline", "deadline", "how soon", "start"}))
        return QStringLiteral("We can start next week. The first results land within two weeks, and I will send a "
                              "written plan by Friday.");
    return QStringLiteral("Good question. In short, yes: it fits what you described, and I will follow up in "
                          "writing with the details today.");
}

// Pieces of about three words each, spaces kept, as deltas come.
QStringList cuePieces(const QString &text)
{
    QStringList out;
    const QStringList words = text.split(u' ');
    // Seven words give pieces of three, three and one. Every piece but the last carries a trailing
    // space, so the client gets the exact text back by joining them with nothing in between.
    for (qsizetype i = 0; i < words.size(); i += 3) {
        QString piece = words.mid(i, 3).join(u' ');
        if (i + 3 < words.size())
            piece += u' ';
        out << piece;
    }
    return out;
}

} // namespace

// Names are matched exactly, case included; an unknown one gives nullopt, leaving it to the caller
// to report it.
std::optional<CueService::Fault> CueService::faultNamed(const QString &name)
{
    static const QList<QPair<QString, Fault>> names{
        {QStringLiteral("refuse-watch"), Fault::refuseWatch}, {QStringLiteral("slow-watch"), Fault::slowWatch},
        {QStringLiteral("slow-heard"), Fault::slowHeard},     {QStringLiteral("bad-decision"), Fault::badDecision},
        {QStringLiteral("slow-answer"), Fault::slowAnswer},   {QStringLiteral("chat-error"), Fault::chatError},
        {QStringLiteral("slow-next"), Fault::slowNext}};
    for (const auto &[n, fault] : names)
        if (n == name)
            return fault;
    return std::nullopt;
}

void CueService::script(Fault fault)
{
    m_faults.push_back(fault);
}

// Removes and returns the oldest queued fault that belongs to the calling route, and leaves the
// others in place. With slowNext and then slowWatch queued, a watch request takes slowWatch while
// slowNext waits for its own route. Faults of different routes can therefore be scripted in one
// go, in whatever order.
std::optional<CueService::Fault> CueService::take(std::initializer_list<Fault> route)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
        if (std::find(route.begin(), route.end(), *it) != route.end()) {
            // Copied before the erase, which invalidates the iterator.
            const Fault fault = *it;
            m_faults.erase(it);
            return fault;
        }
    return std::nullopt;
}

// Builds the streamed reply to a card's question. A message of another form returns before take is
// called, so ordinary chat does not use up a fault meant for a card.
std::optional<Reply> CueService::cardAnswer(const QJsonObject &body)
{
    // The greedy group runs to the last quote that is followed by the fixed sentence, so quotes
    // inside what was said are kept, and the dot option lets it span several lines. The end is not
    // anchored: more instructions may follow.
    static const QRegularExpression asked(
        QStringLiteral("^The other side just said: \"(.*)\"\\. Give me the exact words to say back"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = asked.match(body.value(QStringLiteral("message")).toString());
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<Fault> fault = take({Fault::slowAnswer, Fault::chatError});
    const QStringList deltas = cuePieces(wordsToSay(match.captured(1)));
    std::vector<Reply::Chunk> chunks;
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        // The answer about cost has 25 words and so nine deltas. A chat error replaces the one at
        // index 4, after four were sent; a slow answer waits before index 3, after three were
        // sent.
        if (fault == Fault::chatError && i == deltas.size() / 2) {
            chunks.push_back({cueChunk(cueEvent(QStringLiteral("chat_error"), chatErrorSentence)), chunkMs});
            break;
        }
        // The slow answer stalls a third of the way in, past the deadline.
        const int pause = fault == Fault::slowAnswer && i == deltas.size() / 3 ? slowMs : chunkMs;
        chunks.push_back({cueChunk(cueEvent(QStringLiteral("delta"), deltas[i].toUtf8())), pause});
    }
    // The zero-size chunk closes the body. It is sent after a chat error too, so the client sees a
    // complete response whose last event is the error, not a broken transfer.
    chunks.push_back({"0\r\n\r\n", 0});
    Reply r = Reply::eventStream(std::move(chunks));
    // The chunks were framed by cueChunk, so the header must announce that encoding or the client
    // would read the sizes as part of the text.
    r.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    return r;
}

std::shared_ptr<CueService> installCue(StandinServer &server, NotesService::Owner owner, ChatService *chat)
{
    auto cue = std::make_shared<CueService>();
    // The chat hook holds the service weakly: it does not prolong its life, and once the service
    // is gone it gives no answer. The route handlers below hold it strongly instead.
    std::weak_ptr<CueService> weak = cue;
    if (chat)
        chat->answerFirst = [weak](const QJsonObject &body) -> std::optional<Reply> {
            const auto service = weak.lock();
            return service ? service->cardAnswer(body) : std::nullopt;
        };

    server.on("POST", QStringLiteral("/v1/cue/watch"), [cue, owner](const RecordedRequest &r) -> Reply {
        if (!owner(r))
            return problem(401, QStringLiteral("Not authenticated"));
        const auto body = bodyObject(r);
        const QString meeting = body ? body->value(QStringLiteral("meetingId")).toString() : QString();
        if (meeting.isEmpty())
            return problem(400, QStringLiteral("A meeting id is needed."));
        // Taken only after the sign-in and body checks, so a rejected request leaves the scripted
        // fault for the next proper one.
        const std::optional<CueService::Fault> fault =
            cue->take({CueService::Fault::refuseWatch, CueService::Fault::slowWatch});
        if (fault == CueService::Fault::refuseWatch)
            return problem(403, QString::fromUtf8(CueService::refusedSentence));
        // A refused watch has returned by now and leaves the meeting unwatched. A slow one is
        // recorded at once and only its reply is late, so turns may be accepted before the client
        // hears back.
        cue->m_watched.insert(meeting);
        Reply reply =
            Reply::json(QJsonObject{{QStringLiteral("watching"), true}, {QStringLiteral("meetingId"), meeting}});
        if (fault == CueService::Fault::slowWatch)
            reply.delayMs = cue->slowMs;
        return reply;
    });
    server.onMatch("DELETE", QRegularExpression(QStringLiteral("/v1/cue/watch/[^/]+")),
                   [cue, owner](const RecordedRequest &r) -> Reply {
                       if (!owner(r))
                           return problem(401, QStringLiteral("Not authenticated"));
                       // The path's segments are v1, cue, watch and the id, hence index 3.
                       // Removing a meeting that was not watched changes nothing and gets the same
                       // reply.
                       const QString meeting = segments(r.rawPath).value(3);
                       cue->m_watched.remove(meeting);
                       return Reply::json(
                           QJsonObject{{QStringLiteral("watching"), false}, {QStringLiteral("meetingId"), meeting}});
                   });
    server.on("POST", QStringLiteral("/v1/cue/heard"), [cue, owner](const RecordedRequest &r) -> Reply {
        if (!owner(r))
            return problem(401, QStringLiteral("Not authenticated"));
        const auto body = bodyObject(r);
        // Both flags must be real booleans, but the decision below rests on the last turn alone. A
        // test can still check them in the recorded body.
        if (!body || !body->value(QStringLiteral("meetingId")).isString()
            || !isTurnList(body->value(QStringLiteral("turns")))
            || !body->value(QStringLiteral("userIsSpeaking")).isBool()
            || !body->value(QStringLiteral("askedBefore")).isBool())
            return problem(400, QStringLiteral("A meeting id, turns and the two flags are needed."));
        if (!cue->m_watched.contains(body->value(QStringLiteral("meetingId")).toString()))
            return problem(404, QStringLiteral("This meeting is not watched."));
        // Recorded before a fault is taken, so a batch that gets a bad or late decision still
        // shows up in heard.
        cue->heard << *body;
        const std::optional<CueService::Fault> fault =
            cue->take({CueService::Fault::slowHeard, CueService::Fault::badDecision});
        // The capital letter matters: "Answer" is not the "answer" sent below, so a client that
        // compares exactly meets an action it does not know.
        if (fault == CueService::Fault::badDecision)
            return Reply::json(QJsonObject{{QStringLiteral("action"), QStringLiteral("Answer")}});

        QJsonObject decision{{QStringLiteral("action"), QStringLiteral("silent")}};
        const QJsonArray turns = body->value(QStringLiteral("turns")).toArray();
        // Without turns the speaker reads as an empty string, and the decision stays silent.
        const QJsonObject last = turns.isEmpty() ? QJsonObject() : turns.last().toObject();
        const QString text = last.value(QStringLiteral("text")).toString().trimmed();
        if (last.value(QStringLiteral("who")).toString() == u"them") {
            // The number is taken first and given back when the turn needs no reply, so ids run
            // fire_1, fire_2 without gaps. The question mark is tested before the objections: "But
            // is it too expensive?" gets an answer, not an offer.
            const QString fire = QStringLiteral("fire_%1").arg(++cue->m_fires);
            if (text.endsWith(u'?'))
                decision = {{QStringLiteral("action"), QStringLiteral("answer")},
                            {QStringLiteral("confidence"), 0.82},
                            {QStringLiteral("reason"), QStringLiteral("They asked something you can answer")},
                            {QStringLiteral("fireId"), fire}};
            else if (mentionsAny(text, {"too expensive", "not sure", "concern", "worried", "but ", "can't", "won't"}))
                decision = {{QStringLiteral("action"), QStringLiteral("offer")},
                            {QStringLiteral("confidence"), 0.64},
                            {QStringLiteral("reason"), QStringLiteral("They raised a concern")},
                            {QStringLiteral("fireId"), fire}};
            else
                --cue->m_fires;
        }
        Reply reply = Reply::json(decision);
        if (fault == CueService::Fault::slowHeard)
            reply.delayMs = cue->slowMs;
        return reply;
    });
    server.on("POST", QStringLiteral("/v1/cue/next"), [cue, owner](const RecordedRequest &r) -> Reply {
        if (!owner(r))
            return problem(401, QStringLiteral("Not authenticated"));
        const auto body = bodyObject(r);
        if (!body || !isTurnList(body->value(QStringLiteral("context")))
            || !body->value(QStringLiteral("answer")).isString())
            return problem(400, QStringLiteral("A context and an answer are needed."));
        const auto pair = [](const char *they, const char *you) {
            return QJsonObject{{QStringLiteral("theyMightSay"), QString::fromUtf8(they)},
                               {QStringLiteral("youCouldSay"), QString::fromUtf8(you)}};
        };
        // The second pair's blank side is two spaces, not an empty string, so a client notices it
        // only if it trims before testing.
        const QJsonArray pairs{
            pair("Can you put that in writing?", "Yes, I'll send a short summary right after this call."),
            pair("  ", "That depends on your team."),
            pair("Who else should be involved?", "Your team lead and whoever owns the budget."),
            pair("What if it doesn't work out for us?", "You can stop at any time in the first thirty days."),
            pair("How soon could we start?", "As soon as next week.")};
        Reply reply = Reply::json(QJsonObject{{QStringLiteral("pairs"), pairs}});
        // The fault changes only the timing; the pairs are the same either way.
        if (cue->take({CueService::Fault::slowNext}))
            reply.delayMs = cue->slowMs;
        return reply;
    });
    server.on("POST", QStringLiteral("/v1/cue/outcome"), [cue, owner](const RecordedRequest &r) -> Reply {
        if (!owner(r))
            return problem(401, QStringLiteral("Not authenticated"));
        const auto body = bodyObject(r);
        if (!body || !body->value(QStringLiteral("fireId")).isString()
            || !body->value(QStringLiteral("actedOn")).isBool())
            return problem(400, QStringLiteral("A fire id and whether it was used are needed."));
        // The id is not compared with those handed out, and a repeated report is stored again, so
        // a test sees exactly what the client sent.
        cue->outcomes << *body;
        return Reply::json(QJsonObject{{QStringLiteral("recorded"), true}});
    });
    return cue;
}

} // namespace Velto::Standin
