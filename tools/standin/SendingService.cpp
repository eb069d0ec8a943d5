/*
 * Answers the routes that send a note elsewhere from state held in memory, keyed by note id. Each
 * installed route leads to answer(), which first uses up a scripted fault, then asks for the
 * account, and then lets real() check the note and do the work. Jira sends are put into the same
 * per-note list that the actions route reads and advances. Whoever keeps the sends between runs
 * listens to `changed`, saves toJson() and hands it back to restore().
 */
#include "SendingService.h"

#include "IntegrationsService.h"
#include "NotesBook.h"
#include "StandinServer.h"
#include "Utf8.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>

#include <algorithm>
#include <utility>

namespace Velto::Standin {

namespace {

QJsonObject person(const char *name, QStringList emails)
{
    return {{s("name"), s(name)}, {s("suggestedEmails"), QJsonArray::fromStringList(emails)}};
}

// The statuses a read of the actions leaves alone. Anything else moves on: pending to running, and
// any other word straight to success.
bool settled(const QString &status)
{
    return status == u"success" || status == u"failed" || status == u"error";
}

} // namespace

SendingService::SendingService(std::shared_ptr<NotesBook> book, std::shared_ptr<IntegrationsService> integrations,
                               Owner owner)
    : m_book(std::move(book)), m_integrations(std::move(integrations)), m_owner(std::move(owner))
{
}

QJsonArray SendingService::demoParticipants()
{
    return {person("Grace Hopper", {s("grace@example.com")}), person("Charles Babbage", {}),
            person("Mary Somerville", {s("mary@somerville.org"), s("m.somerville@example.org")})};
}

// addAction() appends, so the order here is the order listed. The ids are fixed, and seeding the
// same note twice would list them twice.
void SendingService::seedDemo(const QString &note, const QDateTime &now)
{
    addAction(note, {{s("id"), s("act_sent")},
                     {s("provider"), s("atlassian")},
                     {s("status"), s("success")},
                     {s("externalUrl"), s("https://engines.atlassian.net/browse/ENG-12")},
                     {s("externalRef"), s("ENG-12")},
                     {s("createdAt"), now.addSecs(-5 * 60).toString(Qt::ISODateWithMs)}});
    addAction(note, {{s("id"), s("act_failed")},
                     {s("provider"), s("atlassian")},
                     {s("status"), s("failed")},
                     {s("error"), s("The project OPS does not accept new issues.")},
                     {s("createdAt"), now.addSecs(-3 * 3600).toString(Qt::ISODateWithMs)}});
    // This one has no createdAt, and an externalId where the others use externalRef.
    addAction(note, {{s("id"), s("act_file")},
                     {s("provider"), s("atlassian")},
                     {s("status"), s("success")},
                     {s("externalUrl"), s("file:///etc/passwd")},
                     {s("externalId"), s("ENG-9")}});
}

// Without a book the count is 3; an unknown note counts 0, which the Jira route turns into
// "no_action_items".
int SendingService::actionItemCount(const QString &owner, const QString &note) const
{
    if (!m_book)
        return 3;
    const auto entry = m_book->find(owner, note);
    if (!entry)
        return 0;
    // The items may be an array or JSON text inside a string; text that does not parse counts as
    // 0.
    const QJsonValue items = entry->detail.value(s("note")).toObject().value(s("actionItems"));
    return int(items.isString() ? QJsonDocument::fromJson(items.toString().toUtf8()).array().size()
                                : items.toArray().size());
}

bool SendingService::jiraConnected(const QString &owner) const
{
    if (!m_integrations)
        return true;
    for (const QJsonValue &c : m_integrations->connections(owner))
        if (c.toObject().value(s("provider")).toString() == u"atlassian"
            && c.toObject().value(s("status")).toString() == u"active")
            return true;
    return false;
}

Reply SendingService::answer(Route route, const RecordedRequest &request)
{
    Fault fault;
    // The fault is taken before the token is looked at, so it also answers requests without an
    // account. Each request uses up one fault of its route, in the order fail() added them.
    if (auto it = m_faults.find(route); it != m_faults.end() && !it->second.empty()) {
        fault = it->second.front();
        it->second.pop_front();
    }
    Reply reply;
    if (fault.status != 0)
        reply = fault.message ? problem(fault.status, *fault.message)
                              : Reply::raw(fault.status, QByteArray(), QByteArray());
    else if (const std::optional<QString> owner = m_owner(request))
        reply = real(route, *owner, request);
    else
        reply = problem(401, s("Not authenticated"));
    // The longer of the two waits counts, not their sum. A fault with status 0 and delayMs 500
    // gives the real answer after at least 500 ms.
    reply.delayMs = std::max(reply.delayMs, fault.delayMs);
    return reply;
}

Reply SendingService::real(Route route, const QString &owner, const RecordedRequest &request)
{
    // In /v1/notes/n1/participants the id is segment 2, counting v1 as 0; the extra "integrations"
    // segment moves it to 3 on the other two routes.
    const QStringList parts = segments(request.rawPath);
    // /v1/notes/{id}/... or /v1/integrations/notes/{id}/...
    const QString note = route == Route::participants || route == Route::sendSummary ? parts.value(2) : parts.value(3);
    if (m_book && !m_book->find(owner, note))
        return problem(404, s("Note not found"));
    // A body that is not a JSON object becomes an empty one, so the field checks below refuse it
    // with 422.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    switch (route) {
    case Route::participants:
        return Reply::json(QJsonObject{{s("participants"), m_participants.value(note, demoParticipants())}});
    case Route::sendSummary: {
        const QJsonValue emails = body.value(s("emails"));
        if (!emails.isArray() || emails.toArray().isEmpty())
            return problem(422, s("Pick at least one address to send to."));
        QStringList to;
        for (const QJsonValue &e : emails.toArray())
            to << e.toString();
        m_summaries << to;
        // The exchange reads and clears the flag, so it affects one answer. It is reached after
        // the checks, so a refused request leaves it set for the next one.
        if (std::exchange(m_withoutCount, false))
            return Reply::json(QJsonObject{});
        return Reply::json(QJsonObject{{s("sent"), int(to.size())}});
    }
    case Route::actions: {
        QJsonArray &list = m_actions[note];
        // The copy is taken before the loop, so the caller sees the state before this step: a new
        // send reads as pending, then running, then success over three reads.
        const QJsonArray answer = list;
        bool moved = false;
        // The next read finds every unsettled send one step further.
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject a = list.at(i).toObject();
            const QString status = a.value(s("status")).toString(s("pending"));
            if (settled(status))
                continue;
            a.insert(s("status"), status == u"pending" ? s("running") : s("success"));
            list.replace(i, a);
            moved = true;
        }
        if (moved && changed)
            changed();
        return Reply::json(QJsonObject{{s("items"), answer}});
    }
    case Route::jira: {
        if (!body.value(s("projectKey")).isString() || !body.value(s("issueType")).isString())
            return problem(422, s("projectKey and issueType are required."));
        // Recorded after the field check but before the others: jiraBodies() holds sends refused
        // with 400, but none refused with 422.
        m_jiraBodies << body;
        if (!jiraConnected(owner))
            return problem(400, s("jira_not_connected"));
        const int count = actionItemCount(owner, note);
        if (count == 0)
            return problem(400, s("no_action_items"));
        const QString key = body.value(s("projectKey")).toString();
        // The serial runs across all notes. The first send with the key OPS gets the id act_jira_1
        // and the reference OPS-101.
        const int serial = ++m_serial;
        const QString ref = key + u'-' + QString::number(100 + serial);
        // The newest send comes first, as the service lists them.
        m_actions[note].prepend(
            QJsonObject{{s("id"), s("act_jira_%1").arg(serial)},
                        {s("provider"), s("atlassian")},
                        {s("status"), s("pending")},
                        {s("externalUrl"), s("https://engines.atlassian.net/browse/") + ref},
                        {s("externalRef"), ref},
                        {s("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
        if (changed)
            changed();
        if (std::exchange(m_withoutCount, false))
            return Reply::json(QJsonObject{});
        return Reply::json(QJsonObject{{s("count"), count}});
    }
    }
    return problem(404, s("Not Found"));
}

QJsonObject SendingService::toJson() const
{
    QJsonObject notes;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        notes.insert(it.key(), it.value());
    return QJsonObject{{s("actions"), notes}, {s("serial"), m_serial}};
}

// Every send in memory is dropped first, the seeded ones too. The serial never goes back, so new
// ids do not repeat kept ones: a kept serial of 4 makes the next id act_jira_5. `changed` is not
// called.
void SendingService::restore(const QJsonObject &kept)
{
    m_actions.clear();
    const QJsonObject notes = kept.value(s("actions")).toObject();
    for (auto it = notes.constBegin(); it != notes.constEnd(); ++it)
        m_actions.insert(it.key(), it.value().toArray());
    m_serial = std::max(m_serial, kept.value(s("serial")).toInt());
}

std::shared_ptr<SendingService> installSending(StandinServer &server, std::shared_ptr<NotesBook> book,
                                               std::shared_ptr<IntegrationsService> integrations,
                                               SendingService::Owner owner)
{
    auto service = std::make_shared<SendingService>(std::move(book), std::move(integrations), std::move(owner));
    using Route = SendingService::Route;
    // Each handler holds its own shared pointer, so the service lives as long as the routes do,
    // even if the caller drops the returned one.
    const auto route = [service](Route r) {
        return [service, r](const RecordedRequest &request) { return service->answer(r, request); };
    };
    server.onMatch("GET", QRegularExpression(s("/v1/notes/[^/]+/participants")), route(Route::participants));
    server.onMatch("POST", QRegularExpression(s("/v1/notes/[^/]+/send-summary")), route(Route::sendSummary));
    server.onMatch("GET", QRegularExpression(s("/v1/integrations/notes/[^/]+/actions")), route(Route::actions));
    server.onMatch("POST", QRegularExpression(s("/v1/integrations/notes/[^/]+/jira")), route(Route::jira));
    return service;
}

} // namespace Velto::Standin
