/*
 * Serves the action items of notes as a flat task list, with create, edit and remove, on top of
 * the shared NotesBook. Items live inside each note's detail and are addressed by note id and
 * index; since indexes shift, m_ids keeps a parallel list of lasting identities that idsOf must
 * bring in step before it is used. Tests can script the nth request of a method on a note to fail
 * or wait: scriptFor counts the request and takes its script, and scripted applies it to the real
 * reply. A scripted failure leaves the items unchanged.
 */
#include "TasksService.h"

#include "JsonKeys.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

namespace Velto::Standin {

namespace {

const QString kItems = QStringLiteral("actionItems");
const QString kPrefix = QStringLiteral("/v1/tasks/");
// The number stands before the note id, as in "PATCH 2 abc", so an id that contains spaces or
// digits cannot be confused with it.
QString scriptKey(const QByteArray &method, const QString &note, int nth)
{
    return QString::fromLatin1(method) + u' ' + QString::number(nth) + u' ' + note;
}

bool lane(const QString &status)
{
    for (const char *known : {"open", "in_progress", "in_review", "done"})
        if (status == QLatin1String(known))
            return true;
    return false;
}

// The note id and index of ".../{note}/{index}", each segment decoded on
// its own so an encoded "/" stays inside the id.
std::optional<std::pair<QString, int>> taskAddress(const QString &rawPath)
{
    if (!rawPath.startsWith(kPrefix))
        return std::nullopt;
    const QStringList parts = rawPath.mid(kPrefix.size()).split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    bool number = false;
    const int index = parts.at(1).toInt(&number);
    // toInt accepts a leading "+", so that is refused here. "-1" does pass, and the range checks
    // in remove and edit turn it away.
    if (!number || parts.at(1).startsWith(u'+'))
        return std::nullopt;
    return std::pair(QUrl::fromPercentEncoding(parts.at(0).toLatin1()), index);
}
// An entry without a stored detail gets one derived from its item. The items may be kept as an
// array or as JSON text holding one; text that is not a JSON array gives an empty list, and so
// does a missing key.
QJsonArray itemsIn(const NotesBook::Entry &entry)
{
    const QJsonObject full = entry.detail.isEmpty() ? NotesService::detailFor(entry.item) : entry.detail;
    const QJsonValue value = full.value(kNote).toObject().value(kItems);
    if (value.isString())
        return QJsonDocument::fromJson(value.toString().toUtf8()).array();
    return value.toArray();
}

// One item as the task list sends it: only keys whose values are texts.
QJsonObject listed(const NotesBook::Entry &entry, const QJsonObject &item, int index)
{
    QJsonObject out{{QStringLiteral("note_id"), entry.item.value(QStringLiteral("id"))},
                    {QStringLiteral("action_item_index"), index},
                    {kStatus,
                     item.value(kStatus).isString() ? item.value(kStatus).toString() : QStringLiteral("open")}};
    const QJsonValue title = entry.item.value(QStringLiteral("title"));
    if (title.isString())
        out.insert(QStringLiteral("note_title"), title);
    for (const char *key : {"text", "assignee", "due_hint", "due_date", "priority", "completed_at"}) {
        const QJsonValue value = item.value(QLatin1String(key));
        if (value.isString())
            out.insert(QLatin1String(key), value);
    }
    const QJsonValue created = entry.item.value(QStringLiteral("createdAt"));
    // createdAt is kept in milliseconds since the epoch and sent as UTC text: 0 becomes
    // "1970-01-01T00:00:00.000Z".
    if (created.isDouble())
        out.insert(QStringLiteral("note_created_at"),
                   QDateTime::fromMSecsSinceEpoch(created.toInteger(), Qt::UTC).toString(Qt::ISODateWithMs));
    return out;
}

} // namespace

TasksService::TasksService(std::shared_ptr<NotesBook> book, Owner owner)
    : m_book(std::move(book)), m_owner(std::move(owner))
{
}

// nth counts from 1, separately for each method and note, over the requests that reach scriptFor.
// fail and hold write to the same entry, so one request can both wait and fail.
void TasksService::fail(const QByteArray &method, const QString &note, int nth, Failure failure)
{
    m_scripts[scriptKey(method, note, nth)].failure = failure;
}

void TasksService::hold(const QByteArray &method, const QString &note, int nth, int ms)
{
    m_scripts[scriptKey(method, note, nth)].holdMs = ms;
}

// Brings the identities of a note to count entries and returns the stored list itself, so callers
// can change it. m_made only goes up, so a number is not used twice: with #0, #1 and #2, removing
// the middle item leaves #0 and #2, and the next item gets #3. Surplus identities are dropped from
// the end.
QStringList &TasksService::idsOf(const QString &note, qsizetype count)
{
    // Items made outside this service (seeds, uploads) get theirs when
    // first seen here.
    QStringList &ids = m_ids[note];
    while (ids.size() < count)
        ids << note + u'#' + QString::number(m_made[note]++);
    while (ids.size() > count)
        ids.removeLast();
    return ids;
}

QString TasksService::identityAt(const QString &note, int index)
{
    const QStringList ids = identities(note);
    return index >= 0 && index < ids.size() ? ids.at(index) : QString();
}

QStringList TasksService::identities(const QString &note)
{
    const std::optional<NotesBook::Entry> entry = m_book->find(note);
    return entry ? idsOf(note, itemsIn(*entry).size()) : QStringList();
}

// The note id is everything before the last "#", so an id that has one itself still works: "a#b#3"
// belongs to note "a#b". The index found is the item's present one, which may differ from the
// number in its identity.
std::optional<TasksService::Found> TasksService::find(const QString &identity)
{
    const QString note = identity.section(u'#', 0, -2);
    const std::optional<NotesBook::Entry> entry = m_book->find(note);
    if (!entry)
        return std::nullopt;
    const QJsonArray items = itemsIn(*entry);
    const int index = int(idsOf(note, items.size()).indexOf(identity));
    if (index < 0)
        return std::nullopt;
    return Found{note, index, items.at(index).toObject()};
}

// A note that is not there looks the same as one without items, so create, remove and edit check
// m_book first.
QJsonArray TasksService::itemsOf(const QString &owner, const QString &note) const
{
    const std::optional<NotesBook::Entry> entry = m_book->find(owner, note);
    return entry ? itemsIn(*entry) : QJsonArray();
}

// The detail and openItemsCount change in the same update, so the count stays true to the items. A
// derived detail becomes a stored one here, and items kept as JSON text are stored as an array
// from now on.
void TasksService::writeItems(const QString &owner, const QString &note, const QJsonArray &items)
{
    m_book->update(owner, note, [&](NotesBook::Entry &e) {
        QJsonObject full = e.detail.isEmpty() ? NotesService::detailFor(e.item) : e.detail;
        QJsonObject body = full.value(kNote).toObject();
        body.insert(kItems, items);
        full.insert(kNote, body);
        e.detail = full;
        e.item.insert(QStringLiteral("openItemsCount"), NotesService::openItemsOf(items));
    });
}

// take() removes the script, so it works once. A request turned away before this call does not
// count: an unknown note is not counted for any method, while a PATCH with a bad body is, because
// edit calls this before reading the body.
TasksService::Script TasksService::scriptFor(const QByteArray &method, const QString &note)
{
    const int nth = ++m_counts[QString::fromLatin1(method) + u' ' + note];
    return m_scripts.take(scriptKey(method, note, nth));
}

Reply TasksService::scripted(const Script &script, Reply real) const
{
    Reply reply = std::move(real);
    if (script.failure) {
        switch (*script.failure) {
        case Failure::sentence: reply = problem(500, QString::fromLatin1(failureSentence)); break;
        case Failure::code: reply = problem(409, QString::fromLatin1(failureCode)); break;
        // Announces the 11 bytes of {"ok":true} but sends only the first and closes, so the client
        // gets a success status with a body it cannot read.
        case Failure::cut:
            reply = Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
            reply.cutAfterBytes = 1;
            break;
        }
    }
    // The two waits do not add up, the longer one holds: a reply delayed by 250 ms with a hold of
    // 100 still waits 250.
    reply.delayMs = std::max(reply.delayMs, script.holdMs);
    return reply;
}

// Replaces the note's entry as a whole. Without a title the key is left out, which listed() then
// leaves out too. Dropping m_ids gives the new items fresh identities, even where they equal the
// old ones, because m_made is kept.
void TasksService::putNote(const QString &owner, const QString &id, const std::optional<QString> &title,
                           const QString &status, const QDateTime &createdAt, const QJsonArray &actionItems)
{
    QJsonObject item{{QStringLiteral("id"), id},
                     {kStatus, status},
                     {QStringLiteral("createdAt"), createdAt.toMSecsSinceEpoch()}};
    if (title)
        item.insert(QStringLiteral("title"), *title);
    QJsonObject full = NotesService::detailFor(item);
    QJsonObject note = full.value(kNote).toObject();
    note.insert(kItems, actionItems);
    full.insert(kNote, note);
    item.insert(QStringLiteral("openItemsCount"), NotesService::openItemsOf(actionItems));
    m_book->put(owner, item, full);
    m_ids.remove(id);
}

// Due dates are counted from the local date of now, so the mix of overdue, current and far-off
// tasks is the same on any day. The items vary on purpose in form: names in other cases or padded
// with spaces, a due date with a time, and a status and a priority outside the usual values.
void TasksService::seedDemo(const QString &owner, const QString &userName, const QString &userEmail,
                            const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const auto day = [&](int offset) { return today.addDays(offset).toString(Qt::ISODate); };
    const auto task = [](const char *text, const char *status,
                         std::initializer_list<std::pair<const char *, QString>> rest) {
        QJsonObject o{{QStringLiteral("text"), QString::fromUtf8(text)}, {kStatus, QLatin1String(status)}};
        for (const auto &[key, value] : rest)
            o.insert(QLatin1String(key), value);
        return o;
    };
    const QString first = userName.section(u' ', 0, 0);
    const QString done = now.addDays(-2).toUTC().toString(Qt::ISODate);
    const QString longAgo = now.addDays(-20).toUTC().toString(Qt::ISODateWithMs);
    putNote(owner, QStringLiteral("tasks_launch"), QStringLiteral("Launch planning"), QStringLiteral("ready"),
            now.addDays(-1),
            {task("Draft the launch e-mail", "open",
                  {{"assignee", userName}, {"due_date", day(-2)}, {"priority", "high"}}),
             task("Book the venue", "in_progress",
                  {{"assignee", first.toUpper()}, {"due_date", day(0)}, {"priority", "medium"}}),
             task("Review the press kit", "in_review",
                  {{"assignee", QStringLiteral("  Grace Hopper  ")}, {"due_date", day(3)}, {"priority", "low"}}),
             task("Send the invoices", "done",
                  {{"assignee", QStringLiteral("charles")},
                   {"due_hint", QStringLiteral("end of month")},
                   {"completed_at", done}}),
             task("Collect feedback from the pilot", "open",
                  {{"due_date", day(20) + QStringLiteral("T09:00:00Z")}, {"priority", QStringLiteral("urgent")}})});
    putNote(owner, QStringLiteral("tasks_untitled"), std::nullopt, QStringLiteral("ready"), now.addDays(-3),
            {task("Share the notes with the team", "open",
                  {{"assignee", QStringLiteral(" %1 ").arg(userEmail.toUpper())},
                   {"due_hint", QStringLiteral("next week")}}),
             task("Archive the old board", "done", {{"completed_at", longAgo}}),
             task("Check the budget", "blocked", {{"assignee", QStringLiteral("Grace")}, {"due_date", day(9)}})});
    putNote(owner, QStringLiteral("tasks_hiring"), QStringLiteral("   "), QStringLiteral("ready"), now.addDays(-6),
            {task("Write the job post", "open",
                  {{"assignee", first.toLower()}, {"due_date", day(1)}, {"priority", "high"}}),
             task("Call the references", "in_progress",
                  {{"assignee", QStringLiteral("grace hopper")}, {"due_date", day(-10)}, {"priority", "medium"}}),
             task("Plan the on-site day", "open", {{"due_date", day(400)}})});
    // Still being written: offered nowhere, with no items yet.
    putNote(owner, QStringLiteral("tasks_processing"), QStringLiteral("Budget review"), QStringLiteral("transcribing"),
            now.addSecs(-600), {});
}

Reply TasksService::list(const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    const QString status = request.query.queryItemValue(kStatus);
    if (!status.isEmpty() && status != u"all" && !lane(status))
        return problem(400, QStringLiteral("status must be all, open, in_progress, in_review or done."));
    QJsonArray out;
    for (const NotesBook::Entry &entry : m_book->entries(*owner)) {
        const QJsonArray items = itemsIn(entry);
        for (int i = 0; i < items.size(); ++i) {
            // i is the position in the note before filtering, because remove and edit look the
            // item up by it in the full list.
            const QJsonObject task = listed(entry, items.at(i).toObject(), i);
            if (status.isEmpty() || status == u"all" || task.value(kStatus).toString() == status)
                out.append(task);
        }
    }
    // Turns the index of the middle task into a string, so a list of five has its third task
    // spoiled. The flag stays set over an empty list and is used up by the first one that has
    // tasks.
    if (m_malformNext && !out.isEmpty()) {
        m_malformNext = false;
        QJsonObject bad = out.at(out.size() / 2).toObject();
        bad.insert(QStringLiteral("action_item_index"),
                   QString::number(bad.value(QStringLiteral("action_item_index")).toInt()));
        out.replace(out.size() / 2, bad);
    }
    Reply reply = Reply::json(QJsonObject{{QStringLiteral("items"), out}});
    // The hold applies to one successful list; a request refused above leaves it for the next.
    reply.delayMs = std::exchange(m_listHoldMs, 0);
    return reply;
}

Reply TasksService::create(const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body || !body->value(QStringLiteral("noteId")).isString() || !body->value(QStringLiteral("text")).isString())
        return problem(400, QStringLiteral("A task needs a note and a text."));
    QJsonObject item{{QStringLiteral("text"), body->value(QStringLiteral("text"))}, {kStatus, QStringLiteral("open")}};
    for (const auto &[from, to] :
         {std::pair("assignee", "assignee"), std::pair("dueDate", "due_date"), std::pair("priority", "priority")}) {
        const QJsonValue value = body->value(QLatin1String(from));
        if (value.isUndefined())
            continue;
        // Only an absent key is skipped, so an explicit null is refused here, whereas edit accepts
        // null to clear a priority or due date.
        if (!value.isString())
            return problem(400, QStringLiteral("%1 must be text.").arg(QLatin1String(from)));
        item.insert(QLatin1String(to), value);
    }
    const QString note = body->value(QStringLiteral("noteId")).toString();
    if (!m_book->find(*owner, note))
        return problem(404, QStringLiteral("Note not found"));
    const Script script = scriptFor("POST", note);
    if (script.failure)
        return scripted(script, Reply());
    QJsonArray items = itemsOf(*owner, note);
    // Trims identities left over from items removed elsewhere before the new one is added. With
    // #0, #1 and #2 but two items left, this drops #2 and the new item gets #3; without it the new
    // item would pass for #2.
    idsOf(note, items.size());
    items.append(item);
    writeItems(*owner, note, items);
    idsOf(note, items.size());
    return scripted(script, Reply::json(QJsonObject{{QStringLiteral("actionItemIndex"), int(items.size() - 1)}}, 201));
}

Reply TasksService::remove(const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    const auto address = taskAddress(request.rawPath);
    if (!address || !m_book->find(*owner, address->first))
        return problem(404, QStringLiteral("Task not found"));
    const auto &[note, index] = *address;
    const Script script = scriptFor("DELETE", note);
    QJsonArray items = itemsOf(*owner, note);
    QStringList &ids = idsOf(note, items.size());
    const bool there = index >= 0 && index < items.size();
    // The identity is read before the removal, since afterwards the index names the next item or
    // none.
    Reached reached{"DELETE", note, index, there ? ids.at(index) : QString(), 0};
    Reply reply = there ? Reply::noContent() : problem(404, QStringLiteral("Task not found"));
    if (there && !script.failure) {
        items.removeAt(index);
        // Removed at the same index as the item. Left to idsOf, the last identity would be dropped
        // instead, and each item after the gap would carry its neighbour's.
        ids.removeAt(index);
        writeItems(*owner, note, items);
    }
    reply = scripted(script, reply);
    reached.status = reply.status;
    m_reached << reached;
    return reply;
}

// Changes one field per request: the first found of status, priority and due date, so a body with
// a status and a priority changes only the status. The owner comes from the caller, so there is no
// 401 here. With landAfterMs above 0 the change is made later by a timer bound to m_lifetime.
Reply TasksService::edit(const QString &owner, const RecordedRequest &request, int landAfterMs)
{
    const auto address = taskAddress(request.rawPath);
    if (!address || !m_book->find(owner, address->first))
        return problem(404, QStringLiteral("Task not found"));
    const auto &[note, index] = *address;
    const Script script = scriptFor("PATCH", note);
    const QJsonArray items = itemsOf(owner, note);
    const QStringList &ids = idsOf(note, items.size());
    const bool there = index >= 0 && index < items.size();
    Reached reached{"PATCH", note, index, there ? ids.at(index) : QString(), 0};
    // Each exit from here on goes through this, so the request is recorded with the status really
    // sent, and a scripted failure also takes the place of a 400 or 404.
    const auto answer = [&](Reply reply) {
        reply = scripted(script, std::move(reply));
        reached.status = reply.status;
        m_reached << reached;
        return reply;
    };
    if (!there)
        return answer(problem(404, QStringLiteral("Task not found")));
    const std::optional<QJsonObject> body = bodyObject(request);
    QString field;
    QJsonValue value;
    if (body && body->contains(kStatus)) {
        // A null status reads as empty text and is refused here, so a status can be changed but
        // not cleared.
        if (!lane(body->value(kStatus).toString()))
            return answer(problem(400, QStringLiteral("status must be open, in_progress, in_review or done.")));
        field = kStatus;
        value = body->value(kStatus);
    } else if (body && body->contains(QStringLiteral("priority"))) {
        field = QStringLiteral("priority");
        value = body->value(field);
    } else if (body && body->contains(QStringLiteral("dueDate"))) {
        field = QStringLiteral("due_date");
        value = body->value(QStringLiteral("dueDate"));
    } else {
        return answer(problem(400, QStringLiteral("A change is needed.")));
    }
    if (!value.isString() && !value.isNull())
        return answer(problem(400, QStringLiteral("%1 must be text or null.").arg(field)));
    if (script.failure)
        return answer(Reply::json(QJsonObject{}));
    // The change is made to the item the index names when it lands.
    const auto land = [this, owner, note, index, field, value] {
        QJsonArray now = itemsOf(owner, note);
        // The note may have lost items while the change was waiting; past its end there is nothing
        // left to change.
        if (index >= now.size())
            return;
        QJsonObject item = now.at(index).toObject();
        if (value.isNull())
            item.remove(field);
        else
            item.insert(field, value);
        now.replace(index, item);
        writeItems(owner, note, now);
    };
    Reply reply = Reply::json(QJsonObject{});
    if (landAfterMs <= 0) {
        land();
    } else {
        // Answered once the change has landed.
        QTimer::singleShot(landAfterMs, &m_lifetime, land);
        // The extra 50 ms keep the answer behind the change: landing after 200 ms is answered
        // after 250, or later if the script holds longer.
        reply.delayMs = landAfterMs + 50;
    }
    return answer(reply);
}

// The handlers share ownership of the service, so it lives as long as its routes do. DELETE is
// registered as a prefix because note and index vary; the ending slash keeps it apart from
// "/v1/tasks" itself.
std::shared_ptr<TasksService> installTasks(StandinServer &server, std::shared_ptr<TasksService> tasks)
{
    server.on("GET", QStringLiteral("/v1/tasks"), [tasks](const RecordedRequest &r) { return tasks->list(r); });
    server.on("POST", QStringLiteral("/v1/tasks"), [tasks](const RecordedRequest &r) { return tasks->create(r); });
    server.onPrefix("DELETE", kPrefix, [tasks](const RecordedRequest &r) { return tasks->remove(r); });
    return tasks;
}

} // namespace Velto::Standin
