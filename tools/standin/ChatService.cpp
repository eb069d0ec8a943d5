/*
 * Plays an assistant's chat service: it answers questions from the notes book as an event stream
 * and keeps conversations, attached files and proposed actions in memory. installChat() binds the
 * routes to one shared ChatService, whose handlers first ask m_owner for the account and then work
 * on the maps. A question passes through answer(), which picks notes by its words, builds the
 * event list and stores the exchange, or through ephemeral(), which stores nothing. Queued
 * failures are taken one per request, so a run can play refusals, an error in mid-answer or a
 * stream cut short. A file has to be created, then put, then marked as uploaded, in that order.
 */
#include "ChatService.h"

#include "Durations.h"
#include "NotesBook.h"
#include "StandinServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <algorithm>

namespace Velto::Standin {

namespace {

// 10 * 1024 * 1024 bytes. The check is for more than this, so a file of exactly this size is
// accepted.
constexpr qint64 kMaxFile = 10'485'760;

// The one id after `prefix`, percent-decoded; empty when the rest is not
// exactly one segment (plus `suffix`).
QString idAfter(const QString &rawPath, const QString &prefix, const QString &suffix = {})
{
    if (!rawPath.startsWith(prefix) || !rawPath.endsWith(suffix))
        return {};
    const QString segment = rawPath.mid(prefix.size(), rawPath.size() - prefix.size() - suffix.size());
    // The slash test runs before decoding, so an id holding an encoded slash (%2F) still counts as
    // one segment. With the prefix /v1/chat/threads/, the path /v1/chat/threads/thr_7 gives thr_7.
    if (segment.isEmpty() || segment.contains(u'/'))
        return {};
    return QUrl::fromPercentEncoding(segment.toLatin1());
}

QJsonObject noteOf(const NotesBook::Entry &entry)
{
    // A detail without a note gives an empty object, so callers can read fields from it without a
    // test of their own.
    return entry.detail.value(QStringLiteral("note")).toObject();
}

QString titleOf(const NotesBook::Entry &entry)
{
    // The fallback keeps titles from being blank wherever they are shown: sources, cards,
    // proposals and the haystack that answer() searches.
    const QString title = entry.item.value(QStringLiteral("title")).toString();
    return title.isEmpty() ? QStringLiteral("Untitled recording") : title;
}

QJsonArray arrayOf(const QJsonValue &value)
{
    // Some notes keep their lists as JSON text.
    if (value.isString())
        return QJsonDocument::fromJson(value.toString().toUtf8()).array();
    // Any other kind of value, a missing one included, becomes an empty array, as does text that
    // does not parse.
    return value.toArray();
}

// What a note says in one line: its abstract, else its first point.
QString gist(const NotesBook::Entry &entry)
{
    const QJsonObject note = noteOf(entry);
    const QString abstract = note.value(QStringLiteral("abstract")).toString().trimmed();
    if (!abstract.isEmpty())
        return abstract;
    // Read through arrayOf(), as the bullets may be a real array or JSON text.
    const QJsonArray bullets = arrayOf(note.value(QStringLiteral("summaryBullets")));
    if (!bullets.isEmpty())
        return bullets.first().toString();
    return QStringLiteral("No summary yet.");
}

// Reduces a question to the words worth searching for. "What did we decide about pricing?" leaves
// "decide" and "pricing": "did" and "we" are too short, "what" and "about" are on the list.
QStringList wordsOf(const QString &text)
{
    // Words under four letters are dropped by length below, so this list only needs the longer
    // ones.
    static const QSet<QString> common{QStringLiteral("what"),  QStringLiteral("with"),  QStringLiteral("about"),
                                      QStringLiteral("that"),  QStringLiteral("this"),  QStringLiteral("have"),
                                      QStringLiteral("from"),  QStringLiteral("were"),  QStringLiteral("there"),
                                      QStringLiteral("which"), QStringLiteral("notes"), QStringLiteral("note")};
    QStringList out;
    for (const QString &w :
         text.toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts))
        if (w.size() >= 4 && !common.contains(w))
            out << w;
    return out;
}

// Matches parts of words: "doc" is found in "document" and "mail" in "email", so one question can
// set off several of the extras in answer().
bool mentions(const QString &question, std::initializer_list<const char *> words)
{
    const QString q = question.toLower();
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return q.contains(QLatin1String(w)); });
}

QByteArray chatEvent(const QString &name, const QByteArray &data)
{
    QByteArray out = "event: " + name.toUtf8() + '\n';
    // Data with line breaks needs one "data:" line per line, which a reader joins again with '\n'.
    // Sent raw, the answer's blank lines would end the event early.
    for (const QByteArray &line : data.split('\n'))
        out += "data: " + line + '\n';
    return out + '\n';
}

// Takes arrays and objects only; any other value would come out as {}.
QByteArray json(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// One piece of a chunked body.
QByteArray chunked(const QByteArray &bytes)
{
    // The size is written in hex and counts the bytes of the payload without the line ends around
    // it: 26 bytes are announced as 1a.
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

// Pieces of about a dozen characters, one cut inside the first [n] marker,
// as the service's deltas come.
QStringList pieces(const QString &text)
{
    QList<qsizetype> cuts;
    const qsizetype marker = text.indexOf(QRegularExpression(QStringLiteral("\\[\\d+\\]")));
    // Regular cuts at 12, 24, 36 and so on, in QString units and not in bytes.
    for (qsizetype at = 12; at < text.size(); at += 12)
        cuts << at;
    // Two past the '[' falls right after the first digit, so "[1]" arrives as "[1" and "]". A text
    // of 30 with its marker at 20 is cut at 12, 22 and 24, giving pieces of 12, 10, 2 and 6.
    if (marker >= 0)
        cuts << marker + 2;
    // The marker's cut was added last and may equal a regular one, so the list is sorted and rid
    // of doubles before it is walked.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    QStringList out;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        if (cut <= from || cut >= text.size())
            continue;
        out << text.mid(from, cut - from);
        from = cut;
    }
    // The rest is added even when there were no cuts, so the result has at least one piece, which
    // is empty for an empty text.
    out << text.mid(from);
    return out;
}

// The events as a chunked event stream, each after `pauseMs`; `cut` leaves
// out the closing chunk, so the answer reads as cut short, not as ended.
Reply eventStream(const QList<QPair<QString, QByteArray>> &events, bool cut, int pauseMs)
{
    std::vector<Reply::Chunk> chunks;
    for (const auto &[name, data] : events)
        chunks.push_back({chunked(chatEvent(name, data)), pauseMs});
    // A chunk of size zero ends a chunked body. Without it the client can tell that the answer
    // broke off.
    if (!cut)
        chunks.push_back({"0\r\n\r\n", 0});
    Reply r = Reply::eventStream(std::move(chunks));
    // The chunk framing is written by hand above, so the header has to announce it or the sizes
    // would be read as part of the events.
    r.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    return r;
}

} // namespace

// `owner` maps a request to its account, or to nullopt when it is not signed in; the handlers go
// through it before they touch any data.
ChatService::ChatService(StandinServer &server, std::shared_ptr<NotesBook> notes, NotesService::Owner owner)
    : m_server(server), m_notes(std::move(notes)), m_owner(std::move(owner))
{
}

// One counter serves all prefixes, so numbers do not repeat between conversations and files, but
// they are not consecutive within one kind either.
QString ChatService::newId(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(m_next++);
}

// Takes the next queued failure of this route, if there is one; each is played once and in the
// order it was queued.
std::optional<Reply> ChatService::scripted(Route route)
{
    auto &queue = m_failures[route];
    if (queue.empty())
        return std::nullopt;
    const Scripted s = queue.front();
    queue.pop_front();
    // Without a detail the reply is a bare status with an empty body; with one it is the service's
    // problem form.
    if (!s.detail)
        return Reply::raw(s.status, QByteArray());
    return problem(s.status, *s.detail);
}

QJsonArray ChatService::threads(const QString &owner) const
{
    QList<QJsonObject> mine;
    // Conversations marked `gone` are listed as well, so that opening one can then fail.
    for (const auto &[id, t] : m_threads)
        if (t.owner == owner)
            mine << t.summary;
    // The last changed comes first; equal times keep the order in which the map gave them.
    std::stable_sort(mine.begin(), mine.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("updatedAt")).toDouble() > b.value(QStringLiteral("updatedAt")).toDouble();
    });
    QJsonArray out;
    for (const QJsonObject &o : mine)
        out << o;
    return out;
}

Reply ChatService::answer(const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    // One queued failure is used up per signed-in request. A request without an account was
    // refused above and leaves the queue as it was.
    std::optional<AnswerFailure> failure;
    if (!m_answerFailures.empty()) {
        failure = m_answerFailures.front();
        m_answerFailures.pop_front();
    }
    // These four failures replace the whole reply, before the body is even read. chatError and cut
    // are carried further and played halfway through the stream.
    if (failure == AnswerFailure::unauthorized)
        return problem(401, QStringLiteral("Not authenticated"));
    if (failure == AnswerFailure::notDeployed)
        return Reply::raw(404, QByteArray());
    if (failure == AnswerFailure::serverMessage)
        return problem(500, QString::fromUtf8(serverSentence));
    if (failure == AnswerFailure::forbidden)
        return problem(403, QStringLiteral("The assistant is not turned on for this account."));
    const auto body = bodyObject(request);
    // An ephemeral question branches off here, before any conversation is looked up or made.
    if (body && body->value(QStringLiteral("ephemeral")).toBool()) {
        // The hook may answer in full; when it gives nothing, the built-in answer follows.
        if (answerFirst)
            if (std::optional<Reply> first = answerFirst(*body))
                return *first;
        return ephemeral(*body, failure);
    }
    const QString message = body ? body->value(QStringLiteral("message")).toString().trimmed() : QString();
    // A missing body leaves the message empty, so the first half of the test is already true and
    // `body` is not dereferenced.
    if (message.isEmpty() || !body->value(QStringLiteral("tz")).isString())
        return problem(400, QStringLiteral("A question and a time zone are needed."));
    // Taken once, so the question, the answer and the conversation all carry the same time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    // The conversation it continues, or a new one.
    QString threadId = body->value(QStringLiteral("threadId")).toString();
    // The note the conversation is about, if any. When a conversation is continued it comes from
    // the stored summary, and a noteId in the body is not looked at.
    std::optional<QString> noteId;
    if (!threadId.isEmpty()) {
        const auto it = m_threads.find(threadId);
        // Another account's conversation gets the same answer as one that does not exist, so its
        // presence is not given away.
        if (it == m_threads.end() || it->second.owner != *owner)
            return problem(404, QStringLiteral("Conversation not found"));
        const QJsonValue about = it->second.summary.value(QStringLiteral("noteId"));
        if (about.isString())
            noteId = about.toString();
    } else {
        threadId = newId("thr_");
        Thread t;
        t.owner = *owner;
        t.summary = {{QStringLiteral("id"), threadId},
                     {QStringLiteral("title"), message.left(60)},
                     {QStringLiteral("createdAt"), double(now)},
                     {QStringLiteral("updatedAt"), double(now)}};
        if (body->value(QStringLiteral("noteId")).isString()) {
            noteId = body->value(QStringLiteral("noteId")).toString();
            t.summary.insert(QStringLiteral("noteId"), *noteId);
            // The id is kept even if the book has no such note; then only the title is left out.
            if (const auto entry = m_notes->find(*owner, *noteId))
                t.summary.insert(QStringLiteral("noteTitle"), titleOf(*entry));
        }
        m_threads.emplace(threadId, t);
    }
    // emplace() stored a copy of `t`, so what follows has to go through this reference to reach
    // the kept conversation.
    Thread &thread = m_threads.at(threadId);

    // Files given with the question join the conversation.
    QStringList fileNames;
    for (const QJsonValue &v : body->value(QStringLiteral("attachmentIds")).toArray()) {
        const auto it = m_attachments.find(v.toString());
        if (it == m_attachments.end() || it->second.owner != *owner)
            return problem(400, QStringLiteral("An attached file is not there."));
        // The conversation gets a copy of the record as it is now; marking or deleting the file
        // later does not change it here.
        thread.attachments << it->second.record;
        fileNames << it->second.record.value(QStringLiteral("filename")).toString();
    }

    // The notes it reads: those about the question's words (the
    // conversation's note only, when it has one), else the newest.
    QList<NotesBook::Entry> read;
    QList<QPair<int, NotesBook::Entry>> scored;
    const QStringList words = wordsOf(message);
    // Scores each note by how many of the question's words occur in its title, gist or bullets.
    // With a noteId all other notes are passed over, so `scored` holds that note or nothing.
    for (const NotesBook::Entry &entry : m_notes->entries(*owner)) {
        if (noteId && entry.item.value(QStringLiteral("id")).toString() != *noteId)
            continue;
        const QJsonObject note = noteOf(entry);
        const QString hay = (titleOf(entry) + u' ' + gist(entry) + u' '
                             + QString::fromUtf8(json(arrayOf(note.value(QStringLiteral("summaryBullets"))))))
                                .toLower();
        int score = 0;
        // The test is for parts of words, so "plan" also counts in "planning". A word that stands
        // twice in the question counts twice.
        for (const QString &w : words)
            score += hay.contains(w) ? 1 : 0;
        scored << qMakePair(score, entry);
    }
    // A stable sort, so notes with equal scores keep the order in which the book listed them.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // At most three notes that matched something: scores of 0, 2, 1, 0, 1 leave the notes with 2,
    // 1 and 1. The conversation's own note is read even with a score of 0.
    for (const auto &[score, entry] : scored)
        if (read.size() < 3 && (score > 0 || noteId))
            read << entry;
    // Nothing matched, so the scores are all 0 and the order is still the book's. The first two
    // notes that are ready stand in.
    if (read.isEmpty())
        for (const auto &[score, entry] : scored)
            if (read.size() < 2 && entry.item.value(QStringLiteral("status")).toString() == u"ready")
                read << entry;

    QList<QPair<QString, QByteArray>> events;
    // Sent first, so the client knows the id of a conversation that was only just made before any
    // text arrives.
    events << qMakePair(QStringLiteral("thread"), json(thread.summary));
    events << qMakePair(QStringLiteral("tool_call"),
                        json(QJsonObject{{QStringLiteral("id"), QStringLiteral("tool_1")},
                                         {QStringLiteral("name"), QStringLiteral("search_notes")},
                                         {QStringLiteral("label"), QStringLiteral("Searching your notes")},
                                         {QStringLiteral("detail"), message.left(40)}}));
    // Carries the same id as the tool_call above, which is how the two are paired.
    events << qMakePair(QStringLiteral("tool_result"),
                        json(QJsonObject{{QStringLiteral("id"), QStringLiteral("tool_1")},
                                         {QStringLiteral("status"), QStringLiteral("ok")},
                                         {QStringLiteral("summary"),
                                          (read.size() == 1 ? QStringLiteral("1 note")
                                                            : QStringLiteral("%1 notes").arg(read.size()))}}));
    // `sources` and `text` grow in step: the source with index n is the one the marker [n] in the
    // text points to.
    QJsonArray sources;
    QString text;
    if (!fileNames.isEmpty())
        text += QStringLiteral("I read %1.\n\n").arg(fileNames.join(QStringLiteral(", ")));
    if (read.isEmpty()) {
        text += QStringLiteral("I found nothing about that in your notes yet.");
    } else {
        text += QStringLiteral("Here is what your notes say.\n\n");
        for (qsizetype i = 0; i < read.size(); ++i) {
            const NotesBook::Entry &entry = read[i];
            const QJsonObject note = noteOf(entry);
            QJsonObject source{{QStringLiteral("noteId"), entry.item.value(QStringLiteral("id"))},
                               {QStringLiteral("title"), titleOf(entry)},
                               {QStringLiteral("snippet"), gist(entry)},
                               {QStringLiteral("index"), int(i + 1)},
                               {QStringLiteral("kind"), QStringLiteral("meeting")}};
            const QJsonArray starts = arrayOf(note.value(QStringLiteral("summaryBulletStarts")));
            // The starts run alongside the bullets, and the first one is used. Without a number
            // there, the field is left out rather than sent as 0.
            if (!starts.isEmpty() && starts.first().isDouble())
                source.insert(QStringLiteral("startMs"), qint64(starts.first().toDouble()));
            const QJsonValue created = entry.item.value(QStringLiteral("createdAt"));
            // The day is taken in UTC, so it does not depend on the time zone of the machine.
            if (created.isDouble())
                source.insert(QStringLiteral("when"),
                              QDateTime::fromMSecsSinceEpoch(qint64(created.toDouble()), QTimeZone::utc())
                                  .date()
                                  .toString(Qt::ISODate));
            // Attendees without a name are skipped, and an empty list is not sent at all.
            QJsonArray people;
            for (const QJsonValue &a : entry.detail.value(QStringLiteral("meetingAttendees")).toArray())
                if (a.toObject().value(QStringLiteral("name")).isString())
                    people << a.toObject().value(QStringLiteral("name"));
            if (!people.isEmpty())
                source.insert(QStringLiteral("people"), people);
            if (entry.item.value(QStringLiteral("durationMs")).isDouble())
                source.insert(QStringLiteral("durationMs"),
                              qint64(entry.item.value(QStringLiteral("durationMs")).toDouble()));
            sources << source;
            text += QStringLiteral("- **%1**: %2 [%3]\n").arg(titleOf(entry), gist(entry)).arg(i + 1);
        }
    }
    // Goes out ahead of the deltas, so the sources are known by the time the first [n] marker
    // arrives. With no notes read there is no such event.
    if (!sources.isEmpty())
        events << qMakePair(QStringLiteral("sources"), json(sources));
    const QStringList deltas = pieces(text);
    // A scripted failure strikes at this piece. Of 7 pieces, 3 are sent first; with a single
    // piece, half is 0 and no delta gets out.
    const qsizetype half = deltas.size() / 2;
    qsizetype cutAt = -1;
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        // The error is an event inside a stream that still ends properly, unlike `cut`, which ends
        // without its closing chunk.
        if (i == half && failure == AnswerFailure::chatError) {
            events << qMakePair(QStringLiteral("chat_error"), QByteArray(chatErrorSentence));
            break;
        }
        if (i == half && failure == AnswerFailure::cut) {
            // Only whether this is set matters below: any value from 0 up makes eventStream()
            // leave out the closing chunk.
            cutAt = events.size();
            break;
        }
        events << qMakePair(QStringLiteral("delta"), deltas[i].toUtf8());
    }

    QJsonArray cards;
    // The extras below belong to an answer that ran to its end; a failed one stops at its break.
    const bool whole = !failure;
    // "mail" is also part of "email", so a question about an email gets these links as well as the
    // proposal further down.
    if (whole && mentions(message, {"mail", "drive", "doc", "link"})) {
        events << qMakePair(QStringLiteral("tool_call"),
                            json(QJsonObject{{QStringLiteral("id"), QStringLiteral("tool_2")},
                                             {QStringLiteral("name"), QStringLiteral("search_gmail")},
                                             {QStringLiteral("label"), QStringLiteral("Searching your mail")}}));
        const QString about = read.isEmpty() ? QStringLiteral("your week") : titleOf(read.first());
        events << qMakePair(
            QStringLiteral("links"),
            json(QJsonArray{
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("gmail")},
                            {QStringLiteral("id"), QStringLiteral("msg_1")},
                            {QStringLiteral("title"), QStringLiteral("Re: ") + about},
                            {QStringLiteral("snippet"), QStringLiteral("Thanks, the table looks right now.")},
                            {QStringLiteral("url"), QStringLiteral("https://mail.google.com/mail/u/0/#inbox/msg_1")}},
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("drive")},
                            {QStringLiteral("id"), QStringLiteral("file_1")},
                            {QStringLiteral("title"), about + QStringLiteral(" (shared notes)")},
                            {QStringLiteral("url"), QStringLiteral("https://drive.google.com/file/d/file_1/view")}}}));
        events << qMakePair(QStringLiteral("tool_result"),
                            json(QJsonObject{{QStringLiteral("id"), QStringLiteral("tool_2")},
                                             {QStringLiteral("summary"), QStringLiteral("2 items")}}));
        events << qMakePair(QStringLiteral("delta"), QByteArrayLiteral("Your mail and Drive have more on it."));
        // The sentence just sent as a delta is added to `text` too, so that the stored answer and
        // the proposals match what was streamed.
        text += QStringLiteral("\n\nYour mail and Drive have more on it.");
    }
    if (whole && mentions(message, {"task", "todo", "to do", "action item", "open item"})) {
        QJsonArray items;
        // With no notes read for the question, the tasks come from all of the owner's notes.
        const QList<NotesBook::Entry> from = read.isEmpty() ? m_notes->entries(*owner) : read;
        for (const NotesBook::Entry &entry : from) {
            const QJsonArray actionItems = arrayOf(noteOf(entry).value(QStringLiteral("actionItems")));
            // The limit of five holds over all notes together, not for each one.
            for (qsizetype i = 0; i < actionItems.size() && items.size() < 5; ++i) {
                const QJsonObject a = actionItems[i].toObject();
                if (a.value(QStringLiteral("status")).toString().toLower() == u"done")
                    continue;
                // `i` counts finished items too, so it stays the item's position in the note: in a
                // list of one done and one open item, the open one has index 1.
                QJsonObject task{{QStringLiteral("noteId"), entry.item.value(QStringLiteral("id"))},
                                 {QStringLiteral("actionItemIndex"), int(i)},
                                 {QStringLiteral("noteTitle"), titleOf(entry)},
                                 {QStringLiteral("text"), a.value(QStringLiteral("text")).toString()},
                                 {QStringLiteral("status"), QStringLiteral("open")}};
                // Notes spell some of these keys with underscores, the card in camel case. Values
                // that are not text are left out. Inside this loop `from` is a key and hides the
                // list of notes.
                for (const auto &[from, to] : {qMakePair(QStringLiteral("assignee"), QStringLiteral("assignee")),
                                               qMakePair(QStringLiteral("due_hint"), QStringLiteral("dueHint")),
                                               qMakePair(QStringLiteral("due_date"), QStringLiteral("dueDate")),
                                               qMakePair(QStringLiteral("priority"), QStringLiteral("priority"))})
                    if (a.value(from).isString())
                        task.insert(to, a.value(from));
                items << task;
            }
        }
        // The card is sent even when no open task was found, with an empty list of items.
        const QJsonObject card{{QStringLiteral("type"), QStringLiteral("tasks")}, {QStringLiteral("items"), items}};
        cards << card;
        events << qMakePair(QStringLiteral("card"), json(card));
    }
    if (whole && mentions(message, {"email", "e-mail", "send"})) {
        const QString about = read.isEmpty() ? QStringLiteral("our meeting") : titleOf(read.first());
        // This is a proposal and sends nothing. The client has to post a kind and payload to the
        // actions route, which action() answers.
        events << qMakePair(
            QStringLiteral("action_proposed"),
            json(QJsonObject{{QStringLiteral("id"), QStringLiteral("act_mail")},
                             {QStringLiteral("kind"), QStringLiteral("gmail_send")},
                             {QStringLiteral("title"), QStringLiteral("Send the follow-up")},
                             {QStringLiteral("summary"), QStringLiteral("To Charles, copying Grace")},
                             {QStringLiteral("payload"),
                              QJsonObject{{QStringLiteral("to"), QJsonArray{QStringLiteral("charles@example.com")}},
                                          {QStringLiteral("cc"), QJsonArray{QStringLiteral("grace@example.com")}},
                                          {QStringLiteral("subject"), QStringLiteral("Follow-up: ") + about},
                                          {QStringLiteral("body"), text}}}}));
    }
    if (whole && mentions(message, {"doc"})) {
        // file_1 is the Drive file from the links event; a question with "doc" in it has set off
        // that block too.
        events << qMakePair(
            QStringLiteral("action_proposed"),
            json(QJsonObject{{QStringLiteral("id"), QStringLiteral("act_doc")},
                             {QStringLiteral("kind"), QStringLiteral("google_doc_edit")},
                             {QStringLiteral("title"), QStringLiteral("Add the answer to the shared notes")},
                             {QStringLiteral("payload"),
                              QJsonObject{{QStringLiteral("documentId"), QStringLiteral("file_1")},
                                          {QStringLiteral("mode"), QStringLiteral("append")},
                                          {QStringLiteral("text"), text}}}}));
    }
    // A kind the service offers that the client has no preview for.
    if (whole && mentions(message, {"slack"})) {
        // The text is kept to its first 200 characters here, while the two proposals above carry
        // it whole.
        events << qMakePair(QStringLiteral("action_proposed"),
                            json(QJsonObject{{QStringLiteral("id"), QStringLiteral("act_post")},
                                             {QStringLiteral("kind"), QStringLiteral("slack_post")},
                                             {QStringLiteral("title"), QStringLiteral("Post the update in #general")},
                                             {QStringLiteral("payload"),
                                              QJsonObject{{QStringLiteral("channel"), QStringLiteral("#general")},
                                                          {QStringLiteral("text"), text.left(200)}}}}));
    }

    // What the conversation keeps of this question and its answer.
    if (!failure) {
        // Question and answer are stored together or not at all, so a failed answer leaves no half
        // exchange behind.
        thread.messages << QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("content"), message},
                                       {QStringLiteral("createdAt"), double(now)}};
        QJsonObject reply{{QStringLiteral("role"), QStringLiteral("assistant")},
                          {QStringLiteral("content"), text},
                          {QStringLiteral("sources"), sources},
                          {QStringLiteral("createdAt"), double(now)}};
        // Left out when there are none, so the key's presence means there is something to show.
        if (!cards.isEmpty())
            reply.insert(QStringLiteral("cards"), cards);
        thread.messages << reply;
        // Moves the conversation to the top of threads(). The `thread` event was built earlier and
        // still carries the time from before.
        thread.summary.insert(QStringLiteral("updatedAt"), double(now));
    }

    return eventStream(events, cutAt >= 0, chunkMs);
}

// Answers by reporting what the request's context held, so a client can check what it sent. No
// conversation is looked up or stored, and no notes are read.
Reply ChatService::ephemeral(const QJsonObject &body, std::optional<AnswerFailure> failure)
{
    const QString message = body.value(QStringLiteral("message")).toString().trimmed();
    if (message.isEmpty() || !body.value(QStringLiteral("tz")).isString())
        return problem(400, QStringLiteral("A question and a time zone are needed."));
    // The context's blocks, as the assistant writes them: the mode first,
    // then the screen and the conversation under their headings.
    const QStringList blocks = body.value(QStringLiteral("context")).toString().split(QStringLiteral("\n\n"));
    // Stands for a context that names no mode and also marks that none was found yet, so the first
    // "Mode: " block wins and later ones are passed over.
    QString mode = QStringLiteral("no");
    QStringList screen;
    QString screenMiss;
    QStringList heard;
    bool marked = false;
    for (const QString &block : blocks) {
        // A block's first line is its heading, the rest its content. split() gives at least one
        // part even for an empty block, so takeFirst() has something to take.
        QStringList lines = block.split(u'\n');
        const QString head = lines.takeFirst();
        if (head.startsWith(QStringLiteral("Mode: ")) && mode == u"no")
            mode = head.mid(6);
        else if (head == u"Screen (text read from the front window):")
            screen = lines;
        else if (head.startsWith(QStringLiteral("Screen: not read: ")))
            screenMiss = head.mid(18);
        else if (head == u"Conversation:")
            for (const QString &line : lines) {
                // The marker is not something that was said, so it sets a flag and is not counted.
                // The lines "A", the marker and "B" make 2 lines heard, some new, the last being
                // "B".
                if (line == u"(New since my last question)")
                    marked = true;
                else
                    heard << line;
            }
    }
    // Both texts go in with one arg() call, so a "%1" or "%2" typed in the question is not filled
    // in by mistake.
    QString text = QStringLiteral("In %1 mode: %2").arg(mode, message);
    // Lines that were read win over a reason for not reading. A screen heading with no lines under
    // it falls through to the reason, or to "nothing".
    if (!screen.isEmpty())
        text += QStringLiteral(" I read %1 lines on your screen.").arg(screen.size());
    else if (!screenMiss.isEmpty())
        text += QStringLiteral(" I couldn't read your screen: ") + screenMiss;
    else
        text += QStringLiteral(" I read nothing on your screen.");
    if (heard.isEmpty())
        text += QStringLiteral(" I heard nothing.");
    else
        text += QStringLiteral(" I heard %1 lines%2; the last was \"%3\".")
                    .arg(heard.size())
                    .arg(marked ? QStringLiteral(", some new") : QString())
                    .arg(heard.last());

    QList<QPair<QString, QByteArray>> events;
    // No `thread` event comes first, as there is no conversation whose id the client could learn.
    events << qMakePair(QStringLiteral("tool_call"),
                        json(QJsonObject{{QStringLiteral("id"), QStringLiteral("tool_1")},
                                         {QStringLiteral("name"), QStringLiteral("search_notes")}}));
    const QStringList deltas = pieces(text);
    bool cut = false;
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        // Unlike answer(), this sends one more delta after the error, so the client gets to see
        // text that arrives once the answer has failed.
        if (i == deltas.size() / 2 && failure == AnswerFailure::chatError) {
            events << qMakePair(QStringLiteral("chat_error"), QByteArray(chatErrorSentence));
            events << qMakePair(QStringLiteral("delta"), QByteArrayLiteral(" (after the error)"));
            break;
        }
        if (i == deltas.size() / 2 && failure == AnswerFailure::cut) {
            cut = true;
            break;
        }
        events << qMakePair(QStringLiteral("delta"), deltas[i].toUtf8());
    }
    // A `chat_error` leaves `cut` false, so that stream closes normally.
    return eventStream(events, cut, chunkMs);
}

Reply ChatService::thread(const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    // What is neither GET nor PATCH counts as a removal; installChat() registers DELETE as the one
    // other method.
    const Route route = request.method == "GET"     ? Route::open
                        : request.method == "PATCH" ? Route::rename
                                                    : Route::remove;
    // Comes before the lookup, so a scripted failure leaves the conversation as it was.
    if (auto r = scripted(route))
        return *r;
    const QString id = idAfter(request.rawPath, QStringLiteral("/v1/chat/threads/"));
    const auto it = m_threads.find(id);
    if (it == m_threads.end() || it->second.owner != *owner)
        return problem(404, QStringLiteral("Conversation not found"));
    Thread &t = it->second;
    // Such a conversation is still in the list, but the first request for it, by whichever method,
    // answers 404 and drops it, so the next listing no longer has it.
    if (t.gone) {
        m_threads.erase(it);
        return problem(404, QStringLiteral("Conversation not found"));
    }
    if (request.method == "GET") {
        QJsonObject detail{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), t.summary.value(QStringLiteral("title"))},
                           {QStringLiteral("messages"), t.messages},
                           {QStringLiteral("attachments"), t.attachments}};
        // These two exist only for a conversation about a note, so they are copied over only if
        // present.
        for (const QString &key : {QStringLiteral("noteId"), QStringLiteral("noteTitle")})
            if (t.summary.contains(key))
                detail.insert(key, t.summary.value(key));
        return Reply::json(detail);
    }
    if (request.method == "PATCH") {
        const auto body = bodyObject(request);
        // A missing body, a title that is not text and one of blanks alone all end up empty and
        // are refused together.
        const QString title = body ? body->value(QStringLiteral("title")).toString().trimmed() : QString();
        if (title.isEmpty() || title.size() > 400)
            return problem(400, QStringLiteral("A title of up to 200 characters is needed."));
        t.summary.insert(QStringLiteral("title"), title);
        // Renaming counts as a change, so the conversation moves to the top of the list.
        t.summary.insert(QStringLiteral("updatedAt"), double(QDateTime::currentMSecsSinceEpoch()));
        return Reply::noContent();
    }
    m_threads.erase(it);
    return Reply::noContent();
}

// Serves three requests: POST on the bare path creates a record, POST on <id>/uploaded marks the
// file as arrived, and DELETE removes it. The bytes themselves go through put().
Reply ChatService::attachment(const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    if (request.method == "POST" && request.path == u"/v1/chat/attachments") {
        if (auto r = scripted(Route::create))
            return *r;
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("filename")).isString()
            || !body->value(QStringLiteral("contentType")).isString()
            || !body->value(QStringLiteral("sizeBytes")).isDouble())
            return problem(400, QStringLiteral("A file name, type and size are needed."));
        // This goes by the size the client declares; no bytes have been sent at this point.
        if (body->value(QStringLiteral("sizeBytes")).toDouble() > double(kMaxFile))
            return problem(413, QStringLiteral("Files can be up to 10 MB."));
        Attachment a;
        a.owner = *owner;
        // A random key of 32 hex digits, apart from the attachment's id, so knowing the id does
        // not give the upload address.
        a.uploadKey = QUuid::createUuid().toString(QUuid::Id128);
        const QString id = newId("att_");
        a.record = {{QStringLiteral("id"), id},
                    {QStringLiteral("filename"), body->value(QStringLiteral("filename"))},
                    {QStringLiteral("contentType"), body->value(QStringLiteral("contentType"))},
                    {QStringLiteral("sizeBytes"), body->value(QStringLiteral("sizeBytes"))},
                    {QStringLiteral("status"), QStringLiteral("pending")}};
        m_attachments.emplace(id, a);
        // A path with a leading slash replaces the base URL's own path and keeps its scheme, host
        // and port, so the address works whichever port the server listens on.
        const QUrl url = m_server.baseUrl().resolved(QUrl(QStringLiteral("/standin/chat-uploads/") + a.uploadKey));
        return Reply::json(
            QJsonObject{{QStringLiteral("id"), id},
                        {QStringLiteral("contentType"), body->value(QStringLiteral("contentType"))},
                        {QStringLiteral("upload"), QJsonObject{{QStringLiteral("url"), url.toString()}}}});
    }
    // The creating POST has returned above, so any POST left is the one that marks a file. DELETE
    // has no scripted failures.
    const bool marking = request.method == "POST";
    if (marking) {
        if (auto r = scripted(Route::uploaded))
            return *r;
    }
    const QString id = idAfter(request.rawPath, QStringLiteral("/v1/chat/attachments/"),
                               marking ? QStringLiteral("/uploaded") : QString());
    const auto it = m_attachments.find(id);
    if (it == m_attachments.end() || it->second.owner != *owner)
        return problem(404, QStringLiteral("Attachment not found"));
    if (!marking) {
        // The record and its bytes go together. Conversations that took the file keep their own
        // copy of the record.
        m_attachments.erase(it);
        m_bytes.remove(id);
        return Reply::noContent();
    }
    Attachment &a = it->second;
    // The put has to come before the marking. After a 409 the record is unchanged, so the client
    // can send the bytes and mark again.
    if (!a.put)
        return problem(409, QStringLiteral("The file has not arrived."));
    // One file name plays a file whose text cannot be read. The failure is told in the record's
    // status and error, not as a problem reply.
    if (a.record.value(QStringLiteral("filename")).toString() == QLatin1String(unreadableName)) {
        a.record.insert(QStringLiteral("status"), QStringLiteral("failed"));
        a.record.insert(QStringLiteral("error"), QStringLiteral("That PDF has no text we can read."));
    } else {
        a.record.insert(QStringLiteral("status"), QStringLiteral("ready"));
    }
    return Reply::json(a.record);
}

Reply ChatService::put(const RecordedRequest &request)
{
    // The address is the permission: a token sent along is refused.
    if (request.hasHeader("Authorization"))
        return problem(403, QStringLiteral("Upload addresses take no token."));
    const QString key = idAfter(request.rawPath, QStringLiteral("/standin/chat-uploads/"));
    for (auto &[id, a] : m_attachments) {
        // An address works once: after the first put, the same key no longer matches and a repeat
        // falls through to the 403 below.
        if (a.uploadKey == key && !a.put) {
            a.put = true;
            // Stored under the attachment's id and not the upload key, which is how attachment()
            // finds the bytes to remove.
            m_bytes.insert(id, request.body);
            return Reply::noContent();
        }
    }
    return problem(403, QStringLiteral("This upload address is not valid."));
}

Reply ChatService::action(const RecordedRequest &request)
{
    if (!m_owner(request))
        return problem(401, QStringLiteral("Not authenticated"));
    if (auto r = scripted(Route::action))
        return *r;
    const auto body = bodyObject(request);
    const QString kind = body ? body->value(QStringLiteral("kind")).toString() : QString();
    const QJsonObject payload = body ? body->value(QStringLiteral("payload")).toObject() : QJsonObject();
    // The test is for the key `payload`, so an empty object passes here and is left to the checks
    // of each kind. With no body, `kind` is empty and `body` is not dereferenced.
    if (kind.isEmpty() || !body->contains(QStringLiteral("payload")))
        return problem(400, QStringLiteral("An action needs a kind and a payload."));
    if (kind.startsWith(QLatin1String("gmail_"))) {
        // A recipient may come as a list with entries or as a single text.
        if (payload.value(QStringLiteral("to")).toArray().isEmpty() && !payload.value(QStringLiteral("to")).isString())
            return problem(422, QStringLiteral("An e-mail needs a recipient."));
        // Any other kind that starts with "gmail_" is answered as sent. No mail leaves; the reply
        // and its link are fixed.
        const bool draft = kind == u"gmail_draft";
        return Reply::json(QJsonObject{
            {QStringLiteral("status"), draft ? QStringLiteral("drafted") : QStringLiteral("sent")},
            {QStringLiteral("link"), QStringLiteral("https://mail.google.com/mail/u/0/#sent/msg_9")},
            {QStringLiteral("message"), draft ? QStringLiteral("Draft saved.") : QStringLiteral("E-mail sent.")}});
    }
    if (kind == u"google_doc_edit")
        return Reply::json(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("edited")},
                        {QStringLiteral("link"), QStringLiteral("https://docs.google.com/document/d/file_1/edit")},
                        {QStringLiteral("message"), QStringLiteral("The document was updated.")}});
    return problem(422, QStringLiteral("That action is not supported."));
}

// Gives each account that owns a note a set of past conversations. It reads the notes book, so the
// notes have to be there before it is called.
void ChatService::seedDemo(const QDateTime &now)
{
    QSet<QString> owners;
    for (const NotesBook::Entry &entry : m_notes->all())
        owners.insert(entry.owner);
    const qint64 at = now.toMSecsSinceEpoch();
    // A little before `now`, but never across local midnight, so each
    // conversation lands on its day however soon after midnight this runs.
    const QDateTime local = now.toLocalTime();
    const qint64 sinceMidnight = QDateTime(local.date(), QTime(0, 0)).msecsTo(local);
    // At 15:00 this is one hour, so today's conversation is at 14:00. At 00:10 it is half of ten
    // minutes, which gives 00:05 and not 23:10 of the day before.
    const qint64 before = std::min<qint64>(3600'000, sinceMidnight / 2);
    // One conversation in each date group the sheet shows.
    const QList<QPair<qint64, QString>> ages{{0, QStringLiteral("What did we decide?")},
                                             {1, QStringLiteral("Which tasks are still open?")},
                                             {4, QStringLiteral("Summarise the week")},
                                             {20, QStringLiteral("Who came to the review?")},
                                             {120, QStringLiteral("What was the first plan?")}};
    for (const QString &owner : owners) {
        const QList<NotesBook::Entry> entries = m_notes->entries(owner);
        for (qsizetype i = 0; i < ages.size(); ++i) {
            // Steps back in whole days, then by the same `before`: with `now` at 15:00, an age of
            // 4 lands at 14:00 four days earlier.
            const qint64 when = at - ages[i].first * kDay - before;
            const QString id = newId("thr_");
            Thread t;
            t.owner = owner;
            t.summary = {{QStringLiteral("id"), id},
                         {QStringLiteral("title"), ages[i].second},
                         {QStringLiteral("createdAt"), double(when)},
                         {QStringLiteral("updatedAt"), double(when)}};
            QJsonArray sources;
            QString answer = QStringLiteral("Nothing in your notes yet.");
            if (!entries.isEmpty()) {
                // The index wraps around, so few notes still serve all the conversations: with two
                // notes they use 0, 1, 0, 1, 0.
                const NotesBook::Entry &entry = entries[i % entries.size()];
                t.summary.insert(QStringLiteral("noteId"), entry.item.value(QStringLiteral("id")));
                t.summary.insert(QStringLiteral("noteTitle"), titleOf(entry));
                sources << QJsonObject{{QStringLiteral("noteId"), entry.item.value(QStringLiteral("id"))},
                                       {QStringLiteral("title"), titleOf(entry)},
                                       {QStringLiteral("index"), 1}};
                // The marker [1] matches the index of the one source added above.
                answer = gist(entry) + QStringLiteral(" [1]");
            }
            // The answer is dated four seconds after its question, so the two keep their order by
            // time.
            t.messages << QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                      {QStringLiteral("content"), ages[i].second},
                                      {QStringLiteral("createdAt"), double(when)}}
                       << QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                      {QStringLiteral("content"), answer},
                                      {QStringLiteral("sources"), sources},
                                      {QStringLiteral("createdAt"), double(when + 4000)}};
            // The conversation about open tasks also gets a task card, with up to three items from
            // the same note as its source.
            if (i == 1 && !entries.isEmpty()) {
                const NotesBook::Entry &entry = entries[i % entries.size()];
                QJsonArray items;
                const QJsonArray actionItems = arrayOf(noteOf(entry).value(QStringLiteral("actionItems")));
                for (qsizetype k = 0; k < actionItems.size() && items.size() < 3; ++k)
                    items << QJsonObject{{QStringLiteral("noteId"), entry.item.value(QStringLiteral("id"))},
                                         {QStringLiteral("actionItemIndex"), int(k)},
                                         {QStringLiteral("noteTitle"), titleOf(entry)},
                                         {QStringLiteral("text"),
                                          actionItems[k].toObject().value(QStringLiteral("text"))}};
                // last() gives a value and not a way into the array, so the message is copied out,
                // extended and put back in its place.
                QJsonObject answered = t.messages.last().toObject();
                answered.insert(QStringLiteral("cards"),
                                QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("tasks")},
                                                       {QStringLiteral("items"), items}}});
                t.messages.replace(t.messages.size() - 1, answered);
            }
            // This record lives in the conversation alone. It is not in m_attachments, so the
            // attachment routes answer 404 for its id.
            if (i == 2)
                t.attachments << QJsonObject{{QStringLiteral("id"), newId("att_")},
                                             {QStringLiteral("filename"), QStringLiteral("agenda.md")},
                                             {QStringLiteral("contentType"), QStringLiteral("text/markdown")},
                                             {QStringLiteral("sizeBytes"), 812},
                                             {QStringLiteral("status"), QStringLiteral("ready")}};
            m_threads.emplace(id, t);
        }
        // Listed, but deleted elsewhere since: opening it answers 404.
        const QString gone = newId("thr_");
        Thread t;
        t.owner = owner;
        // thread() looks at this flag: the first request for the conversation erases it and
        // answers 404, while threads() lists it until then.
        t.gone = true;
        t.summary = {{QStringLiteral("id"), gone},
                     {QStringLiteral("title"), QStringLiteral("A conversation deleted on the web")},
                     {QStringLiteral("createdAt"), double(at - 2 * kDay)},
                     {QStringLiteral("updatedAt"), double(at - 2 * kDay)}};
        m_threads.emplace(gone, t);
    }
}

std::shared_ptr<ChatService> installChat(StandinServer &server, std::shared_ptr<NotesBook> notes,
                                         NotesService::Owner owner)
{
    // The handlers share this object by capturing the pointer, so it lives as long as they do,
    // whether or not the caller keeps the result.
    auto chat = std::make_shared<ChatService>(server, std::move(notes), std::move(owner));
    server.on("POST", QStringLiteral("/v1/chat"), [chat](const RecordedRequest &r) { return chat->answer(r); });
    server.on("GET", QStringLiteral("/v1/chat/threads"), [chat](const RecordedRequest &r) -> Reply {
        const std::optional<QString> owner = chat->m_owner(r);
        if (!owner)
            return problem(401, QStringLiteral("Not authenticated"));
        // The account is checked first, so a request that is not signed in does not use up a
        // scripted failure.
        if (auto failed = chat->scripted(ChatService::Route::list))
            return *failed;
        return Reply::json(QJsonObject{{QStringLiteral("items"), chat->threads(*owner)}});
    });
    // Registered by prefix because the id is part of the path; thread() picks it out and tells the
    // methods apart.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("PATCH"), QByteArray("DELETE")})
        server.onPrefix(method, QStringLiteral("/v1/chat/threads/"),
                        [chat](const RecordedRequest &r) { return chat->thread(r); });
    // Creating uses the exact path without an id. The prefix routes below end in a slash, and
    // attachment() tells the cases apart by method and path.
    server.on("POST", QStringLiteral("/v1/chat/attachments"),
              [chat](const RecordedRequest &r) { return chat->attachment(r); });
    for (const QByteArray &method : {QByteArray("POST"), QByteArray("DELETE")})
        server.onPrefix(method, QStringLiteral("/v1/chat/attachments/"),
                        [chat](const RecordedRequest &r) { return chat->attachment(r); });
    // This is the one route that does not ask for an account: put() goes by the key in the address
    // and refuses a request that brings a token.
    server.onPrefix("PUT", QStringLiteral("/standin/chat-uploads/"),
                    [chat](const RecordedRequest &r) { return chat->put(r); });
    server.on("POST", QStringLiteral("/v1/chat/actions"), [chat](const RecordedRequest &r) { return chat->action(r); });
    return chat;
}

} // namespace Velto::Standin
