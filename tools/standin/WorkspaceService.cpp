/*
 * Answers the API's workspace calls from organisations held in memory: members, seats, invitations
 * and the notes admins may see. installWorkspace binds each route to answer, which takes a queued
 * fault or asks the Owner callback whose request it is, then hands over to real. real looks up the
 * caller's organisation and role anew at each call, so a role change or removal counts from the
 * next request on. seedDemo fills the organisations and also puts member notes into the NotesBook
 * under their authors, so the admins' list and the book speak of the same notes.
 */
#include "WorkspaceService.h"

#include "JsonKeys.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "StandinServer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace Velto::Standin {

namespace {

const QString kUserId = QStringLiteral("userId");
const QString kName = QStringLiteral("name");
const QString kRole = QStringLiteral("role");
// The comparison is exact, and the empty role that roleOf returns for someone in no workspace
// fails just as "member" does.
bool runs(const QString &role)
{
    return role == u"owner" || role == u"admin";
}

// std::nullopt leaves the name out altogether, while an empty or blank one is written as it is, so
// clients meet both shapes.
QJsonObject member(const QString &id, const QString &email, const std::optional<QString> &name, const QString &role)
{
    QJsonObject m{{kUserId, id}, {kEmail, email}, {kRole, role}};
    if (name)
        m.insert(kName, *name);
    return m;
}

// A pending invitation holds a seat just as a member does, until a revoke takes it out.
QJsonObject invitation(const QString &id, const QString &email, const QString &role)
{
    return {{kId, id}, {kEmail, email}, {kRole, role}};
}

// A plausible address: something, "@", a domain with a dot inside.
bool plausible(const QString &email)
{
    // Anchored at both ends, so a space or a second "@" anywhere fails. The domain needs a dot
    // with at least one character on either side: "example" alone or "example." is refused.
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return shape.match(email).hasMatch();
}

// Picked with i % 10, so the list has to keep ten entries unless the index in demoNotes changes
// with it.
const char *const kTitles[] = {"Quarterly planning",   "Customer call with Northwind",
                               "Design review",        "Hiring sync",
                               "Roadmap walk-through", "Support escalations",
                               "Pricing workshop",     "Onboarding retro",
                               "Partner intro",        "Weekly stand-up"};

// The member notes of a workspace, every shape the admins' list meets:
// blank titles whose first bullet has a spaced-dash lead, no title and no
// bullets, recordings past an hour, owners without a name or with an
// empty one, a note without a status.
QList<QJsonObject> demoNotes(const QString &org, const QList<QJsonObject> &authors, qint64 nowMs, int count)
{
    QList<QJsonObject> notes;
    for (int i = 0; i < count; ++i) {
        // The authors take turns, so the list must not be empty: its size is the divisor.
        const QJsonObject &author = authors.at(i % authors.size());
        // Newest first: the first note is 1 hour old, the second 8, each further one 7 hours more.
        // qint64(i) widens the product, which would overflow an int from i = 86 on. Durations run
        // from 300000 to 2760000 ms, that is 5 to 46 minutes.
        QJsonObject n{{kId, QStringLiteral("wsnote_%1_%2").arg(org).arg(i + 1)},
                      {QStringLiteral("createdAt"), nowMs - qint64(i) * 7 * 3600 * 1000 - 3600 * 1000},
                      {QStringLiteral("ownerEmail"), author.value(kEmail)},
                      {QStringLiteral("status"), QStringLiteral("ready")},
                      {QStringLiteral("durationMs"), qint64(300000 + (i % 7) * 410000)},
                      {QStringLiteral("source"), QStringLiteral("meeting")},
                      {QStringLiteral("title"), QString::fromLatin1(kTitles[i % 10])}};
        // An author without a name key gives a note without an ownerName; an empty or blank name
        // is carried over as it is.
        if (author.contains(kName))
            n.insert(QStringLiteral("ownerName"), author.value(kName));
        // The shapes come back every ten notes, so 60 notes hold six of each. With five authors a
        // shape always falls on the same one; with three it moves around.
        switch (i % 10) {
        case 1:
            n.insert(QStringLiteral("title"), QStringLiteral("   "));
            n.insert(QStringLiteral("summaryBullets"),
                     QJsonArray{QStringLiteral("Pricing \u2014 the team tier moves to annual billing"),
                                QStringLiteral("Two customers asked for invoices")});
            break;
        case 3:
            n.remove(QStringLiteral("title"));
            n.remove(QStringLiteral("durationMs"));
            break;
        // 3723000 ms is 1 h 2 min 3 s; at i = 4 another 4 s are added, which makes 1:02:07.
        case 4: n.insert(QStringLiteral("durationMs"), qint64(3723000 + i * 1000)); break;
        case 6:
            // Overwrites even a real name, so the key is there with nothing to show, unlike an
            // author without one.
            n.insert(QStringLiteral("ownerName"), QString());
            n.remove(QStringLiteral("status"));
            break;
        case 8:
            n.remove(QStringLiteral("title"));
            // The lead is set off by an en dash here and by an em dash in case 1, so both kinds
            // occur.
            n.insert(QStringLiteral("summaryBullets"),
                     QJsonArray{QStringLiteral("Hiring \u2013 two engineers start in March")});
            n.insert(QStringLiteral("abstract"), QStringLiteral("Who starts when, and who onboards them."));
            break;
        default: break;
        }
        notes << n;
    }
    return notes;
}

} // namespace

WorkspaceService::WorkspaceService(Owner owner) : m_owner(std::move(owner)) {}

// The first organisation that lists the user decides, so someone in two would act only in the
// earlier one. The pointer leads into m_orgs and holds only until that list changes; null means no
// membership.
const WorkspaceService::Org *WorkspaceService::orgOf(const QString &user) const
{
    for (const Org &org : m_orgs)
        for (const QJsonObject &m : org.members)
            if (m.value(kUserId).toString() == user)
                return &org;
    return nullptr;
}

// Lets one search serve both kinds of caller. Dropping const is allowed because this method itself
// needs a non-const service.
WorkspaceService::Org *WorkspaceService::mutableOrgOf(const QString &user)
{
    return const_cast<Org *>(orgOf(user));
}

// Looks in the organisation orgOf picks, so role and organisation belong together; without a
// membership the result is empty.
QString WorkspaceService::roleOf(const QString &user) const
{
    if (const Org *org = orgOf(user))
        for (const QJsonObject &m : org->members)
            if (m.value(kUserId).toString() == user)
                return m.value(kRole).toString();
    return {};
}

// Builds the organisations as locals first, because their notes have to be copied into the book
// before addOrg takes them over by move.
void WorkspaceService::seedDemo(NotesBook &book, qint64 nowMs)
{
    // Six members and one invitation take 7 of the 8 seats, so one more invite passes and the next
    // answers seat_limit_reached.
    Org difference{QStringLiteral("org_difference"), QStringLiteral("Difference Engines"), 8, {}, {}, {}};
    difference.members = {
        member(QStringLiteral("usr_charles"), QStringLiteral("charles@example.com"), QStringLiteral("Charles Babbage"),
               QStringLiteral("owner")),
        member(QStringLiteral("usr_ws_herschel"), QStringLiteral("john.herschel@example.org"),
               QStringLiteral("John Herschel"), QStringLiteral("admin")),
        member(QStringLiteral("usr_ws_somerville"), QStringLiteral("mary.somerville@example.org"), std::nullopt,
               QStringLiteral("member")),
        member(QStringLiteral("usr_ws_king"), QStringLiteral("augusta@example.org"), QString(),
               QStringLiteral("member")),
        member(QStringLiteral("usr_ws_boole"), QStringLiteral("george.boole@example.org"), QStringLiteral("   "),
               QStringLiteral("member")),
        // An id that only works as one encoded path segment.
        member(QStringLiteral("usr_ws/../fourier"), QStringLiteral("joseph.fourier@example.org"),
               QStringLiteral("Joseph Fourier"), QStringLiteral("member")),
    };
    difference.invitations = {invitation(QStringLiteral("inv_faraday"), QStringLiteral("michael.faraday@example.org"),
                                         QStringLiteral("member"))};
    // mid(1) leaves the owner out: the five others write the 60 notes, and none of them land in
    // the owner's own list.
    difference.notes = demoNotes(QStringLiteral("difference"), difference.members.mid(1), nowMs, 60);

    // Four members and one invitation on 6 seats leave one free here as well.
    Org engines{QStringLiteral("org_engines"), QStringLiteral("Analytical Engines"), 6, {}, {}, {}};
    engines.members = {
        member(QStringLiteral("usr_ws_menabrea"), QStringLiteral("luigi.menabrea@example.org"),
               QStringLiteral("Luigi Menabrea"), QStringLiteral("owner")),
        member(QStringLiteral("usr_demo"), QStringLiteral("ada@example.com"), QStringLiteral("Ada Lovelace"),
               QStringLiteral("admin")),
        member(QStringLiteral("usr_ws_demorgan"), QStringLiteral("augustus.demorgan@example.org"),
               QStringLiteral("Augustus De Morgan"), QStringLiteral("member")),
        member(QStringLiteral("usr_ws_germain"), QStringLiteral("sophie.germain@example.org"), std::nullopt,
               QStringLiteral("member")),
    };
    engines.invitations = {
        invitation(QStringLiteral("inv_fairfax"), QStringLiteral("william.king@example.org"), QStringLiteral("admin"))};
    // A copy without usr_demo, who sits at index 1 of the list above. As an admin that account
    // sees the notes of the other three without having any of these as its own. Reordering the
    // members means changing the index.
    QList<QJsonObject> engineAuthors = engines.members;
    engineAuthors.removeAt(1);
    engines.notes = demoNotes(QStringLiteral("engines"), engineAuthors, nowMs, 60);

    // Gets no notes, and the loop below passes it by: its owner and admin see an empty list with a
    // total of 0. usr_grace is a plain member here, so the calls kept for owners and admins answer
    // that account 403.
    Org compilers{QStringLiteral("org_compilers"), QStringLiteral("Compiler Works"), 6, {}, {}, {}};
    compilers.members = {
        member(QStringLiteral("usr_ws_aiken"), QStringLiteral("howard.aiken@example.org"),
               QStringLiteral("Howard Aiken"), QStringLiteral("owner")),
        member(QStringLiteral("usr_ws_sammet"), QStringLiteral("jean.sammet@example.org"),
               QStringLiteral("Jean Sammet"), QStringLiteral("admin")),
        member(QStringLiteral("usr_grace"), QStringLiteral("grace@example.com"), QStringLiteral("Grace Hopper"),
               QStringLiteral("member")),
        member(QStringLiteral("usr_ws_holberton"), QStringLiteral("betty.holberton@example.org"), std::nullopt,
               QStringLiteral("member")),
    };
    compilers.invitations = {
        invitation(QStringLiteral("inv_kay"), QStringLiteral("kay.mcnulty@example.org"), QStringLiteral("member"))};

    // Has to run before the moves further down, which leave these objects without their contents.
    for (Org *org : {&difference, &engines}) {
        // Each note is its author's, so an admin opens it as any other note.
        for (const QJsonObject &n : org->notes) {
            QString author;
            // A note names its author by email only, while the book files it under a user id, so
            // the email has to be unique within the workspace.
            for (const QJsonObject &m : org->members)
                if (m.value(kEmail) == n.value(QStringLiteral("ownerEmail")))
                    author = m.value(kUserId).toString();
            // The author's own copy loses the owner fields and gets a status if it has none.
            // org->notes keeps the note as it was made, so the admins' list still meets one
            // without a status.
            QJsonObject item = n;
            item.remove(QStringLiteral("ownerEmail"));
            item.remove(QStringLiteral("ownerName"));
            if (!item.contains(QStringLiteral("status")))
                item.insert(QStringLiteral("status"), QStringLiteral("ready"));
            QJsonObject detail = NotesService::detailFor(item);
            QJsonObject note = detail.value(QStringLiteral("note")).toObject();
            // Goes into the detail alone; the list item stored beside it stays without the field.
            note.insert(QStringLiteral("access"), QStringLiteral("workspace_admin"));
            // An empty name counts as present and is copied; only a missing key is left out.
            if (n.contains(QStringLiteral("ownerName")))
                note.insert(QStringLiteral("ownerName"), n.value(QStringLiteral("ownerName")));
            detail.insert(QStringLiteral("note"), note);
            book.put(author, item, detail);
        }
    }
    addOrg(std::move(difference));
    addOrg(std::move(engines));
    addOrg(std::move(compilers));

    // The new account's own workspace, just made: its owner alone.
    Org langley{QStringLiteral("org_langley"), QStringLiteral("Katherine's workspace"), 3, {}, {}, {}};
    // One of 3 seats is taken, so two invites pass before the limit is reached.
    langley.members = {member(QStringLiteral("usr_new"), QStringLiteral("katherine@example.com"),
                              QStringLiteral("Katherine Johnson"), QStringLiteral("owner"))};
    addOrg(std::move(langley));
}

// Faults come before the account check, so a queued one with a status answers even a request that
// names no account. Each call uses up one fault of its own route. A fault with status 0 lets the
// real answer be made and only adds its delay or cut.
Reply WorkspaceService::answer(Route route, const RecordedRequest &request)
{
    Fault fault;
    if (auto it = m_faults.find(route); it != m_faults.end() && !it->second.empty()) {
        fault = it->second.front();
        it->second.pop_front();
    }
    Reply reply;
    // Without a message the fault sends the bare status with an empty body.
    if (fault.status != 0)
        reply = fault.message ? problem(fault.status, *fault.message)
                              : Reply::raw(fault.status, QByteArray(), QByteArray());
    else if (const std::optional<QString> user = m_owner(request))
        reply = real(route, *user, request);
    else
        reply = problem(401, QStringLiteral("Not authenticated"));
    reply.delayMs = fault.delayMs;
    // The request has been carried out by now: an invite whose answer is cut is stored all the
    // same, and sending it again gives already_invited. A body of 100 bytes is cut after 50.
    if (fault.cut)
        reply.cutAfterBytes = reply.body.size() / 2;
    return reply;
}

// Carries out one call for a known user. All it reads and changes lies in the caller's own
// organisation, so an id from another workspace answers 404 like an unknown one.
Reply WorkspaceService::real(Route route, const QString &user, const RecordedRequest &request)
{
    Org *org = mutableOrgOf(user);
    if (!org)
        return problem(403, QStringLiteral("not_in_workspace"));
    const QString role = roleOf(user);
    // Pending invitations count as used: 6 members, 1 invitation and a limit of 8 give used 7 and
    // available 1. The invite case works out the same difference.
    const auto seats = [org] {
        const qint64 members = org->members.size();
        const qint64 pending = org->invitations.size();
        return QJsonObject{{QStringLiteral("members"), members},
                           {QStringLiteral("pendingInvites"), pending},
                           {QStringLiteral("used"), members + pending},
                           {QStringLiteral("limit"), org->limit},
                           {QStringLiteral("available"), org->limit - members - pending}};
    };
    // Taken from the raw path, so that an encoded slash doesn't split an id. In
    // /v1/workspaces/members/{id}/role the id is part 3, counted from 0, and it has the same place
    // in the remove and revoke paths.
    const QStringList parts = segments(request.rawPath);
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    const QJsonObject body = doc.object();
    // The member a role change or removal names, and whether the caller may.
    const auto target = [&]() -> std::variant<qsizetype, Reply> {
        const QString id = parts.value(3);
        for (qsizetype i = 0; i < org->members.size(); ++i) {
            if (org->members.at(i).value(kUserId).toString() != id)
                continue;
            const QString theirs = org->members.at(i).value(kRole).toString();
            // The owner can't be changed by anyone, and an admin only by the owner, so admins
            // can't demote or remove themselves either. Plain members are stopped by the last
            // test.
            if (theirs == u"owner" || (theirs == u"admin" && role != u"owner") || !runs(role))
                return problem(403, QStringLiteral("You can't change this member."));
            return i;
        }
        return problem(404, QStringLiteral("That person is not in this workspace."));
    };

    switch (route) {
    case Route::current:
        return Reply::json(QJsonObject{{QStringLiteral("orgId"), org->id},
                                       {kName, org->name},
                                       {kRole, role},
                                       {QStringLiteral("memberCount"), qint64(org->members.size())}});
    // Open to every role, as are current and seats; invitations and member notes are kept for
    // owners and admins.
    case Route::members: {
        QJsonArray list;
        for (const QJsonObject &m : org->members)
            list.append(m);
        return Reply::json(QJsonObject{{QStringLiteral("members"), list}});
    }
    case Route::seats: return Reply::json(seats());
    case Route::invitations: {
        if (!runs(role))
            return problem(403, QStringLiteral("Only owners and admins see invitations."));
        QJsonArray list;
        for (const QJsonObject &i : org->invitations)
            list.append(i);
        return Reply::json(QJsonObject{{QStringLiteral("invitations"), list}});
    }
    case Route::memberNotes: {
        if (!runs(role))
            return problem(403, QStringLiteral("Only owners and admins see member notes."));
        bool ok = false;
        // A missing or non-numeric limit leaves ok false and the whole list is sent; 0 or a
        // negative number sends none. With limit=20 and 60 notes the answer holds 20 items and a
        // total of 60, so the client can tell there are more.
        const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        QJsonArray items;
        for (qsizetype i = 0; i < org->notes.size() && (!ok || items.size() < limit); ++i)
            items.append(org->notes.at(i));
        return Reply::json(
            QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("total"), qint64(org->notes.size())}});
    }
    case Route::invite: {
        if (!runs(role))
            return problem(403, QStringLiteral("Only owners and admins can invite."));
        // The form is checked first (400), then double entries (409), then seats (402), so someone
        // already invited gets 409 even when no seat is free. "owner" is no role to invite for.
        const QString email = body.value(kEmail).toString();
        const QString wanted = body.value(kRole).toString();
        if (!plausible(email) || (wanted != u"member" && wanted != u"admin"))
            return problem(400, QStringLiteral("invalid_workspace_request"));
        // Letter case is ignored here and below, so the same address in capitals doesn't count as
        // another person.
        for (const QJsonObject &m : org->members)
            if (m.value(kEmail).toString().compare(email, Qt::CaseInsensitive) == 0)
                return problem(409, QStringLiteral("already_member"));
        for (const QJsonObject &i : org->invitations)
            if (i.value(kEmail).toString().compare(email, Qt::CaseInsensitive) == 0)
                return problem(409, QStringLiteral("already_invited"));
        if (org->limit - org->members.size() - org->invitations.size() < 1)
            return problem(402, QStringLiteral("seat_limit_reached"));
        // The serial is raised before use and shared by all organisations, so a new id can't
        // repeat one made here earlier; the seeded ones end in a word, not a number.
        org->invitations.append(invitation(QStringLiteral("inv_%1").arg(++m_serial), email, wanted));
        return Reply::json(QJsonObject{});
    }
    case Route::role: {
        // Unknown members and missing rights are answered before the wanted role is looked at, so
        // a bad role sent for an unknown id gives 404, not 400.
        const auto found = target();
        if (const Reply *refused = std::get_if<Reply>(&found))
            return *refused;
        const QString wanted = body.value(kRole).toString();
        if (wanted != u"member" && wanted != u"admin")
            return problem(400, QStringLiteral("invalid_workspace_request"));
        // target lets an admin through only for people below admin, and this line refuses the step
        // up. An admin can therefore only set "member" on someone who has it already; real changes
        // are the owner's.
        if (wanted == u"admin" && role != u"owner")
            return problem(403, QStringLiteral("Only the owner can make admins."));
        org->members[std::get<qsizetype>(found)].insert(kRole, wanted);
        return Reply::json(QJsonObject{});
    }
    case Route::remove: {
        const auto found = target();
        if (const Reply *refused = std::get_if<Reply>(&found))
            return *refused;
        // Frees the seat at once, while the person's notes stay in org->notes. Their next call
        // answers not_in_workspace unless another organisation lists them.
        org->members.removeAt(std::get<qsizetype>(found));
        return Reply::json(QJsonObject{});
    }
    case Route::revoke: {
        if (!runs(role))
            return problem(403, QStringLiteral("Only owners and admins can revoke invitations."));
        const QString id = parts.value(3);
        // Returns right after the removal, so the shifted indexes are not used again. Revoking the
        // same id twice gives 404 the second time.
        for (qsizetype i = 0; i < org->invitations.size(); ++i) {
            if (org->invitations.at(i).value(kId).toString() == id) {
                org->invitations.removeAt(i);
                return Reply::json(QJsonObject{});
            }
        }
        return problem(404, QStringLiteral("That invitation does not exist."));
    }
    }
    // Each case above returns, so only a value outside the enumeration would get here.
    return problem(404, QStringLiteral("Not Found"));
}

std::shared_ptr<WorkspaceService> installWorkspace(StandinServer &server, WorkspaceService::Owner owner)
{
    // Each handler made below holds its own shared_ptr, so the service lives as long as the server
    // keeps its routes, even when the caller lets go of the returned one.
    auto service = std::make_shared<WorkspaceService>(std::move(owner));
    using Route = WorkspaceService::Route;
    const auto route = [service](Route r) {
        return [service, r](const RecordedRequest &request) { return service->answer(r, request); };
    };
    server.on("GET", QStringLiteral("/v1/workspaces/current"), route(Route::current));
    server.on("GET", QStringLiteral("/v1/workspaces/members"), route(Route::members));
    server.on("GET", QStringLiteral("/v1/workspaces/seats"), route(Route::seats));
    server.on("GET", QStringLiteral("/v1/workspaces/invitations"), route(Route::invitations));
    server.on("GET", QStringLiteral("/v1/workspaces/notes/member-notes"), route(Route::memberNotes));
    server.on("POST", QStringLiteral("/v1/workspaces/members/invite"), route(Route::invite));
    // [^/]+ takes a single path segment, so an id with a slash in it, as one seeded member has,
    // must come percent-encoded.
    server.onMatch("PATCH", QRegularExpression(QStringLiteral("/v1/workspaces/members/[^/]+/role")),
                   route(Route::role));
    server.onMatch("DELETE", QRegularExpression(QStringLiteral("/v1/workspaces/members/[^/]+")), route(Route::remove));
    server.onMatch("POST", QRegularExpression(QStringLiteral("/v1/workspaces/invitations/[^/]+/revoke")),
                   route(Route::revoke));
    return service;
}

} // namespace Velto::Standin
