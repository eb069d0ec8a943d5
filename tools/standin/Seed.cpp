#include "Seed.h"

#include "Auth.h"
#include "ChatService.h"
#include "CueAccess.h"
#include "CueService.h"
#include "DashboardRoute.h"
#include "DictationService.h"
#include "IntegrationsService.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "SendingService.h"
#include "SharingService.h"
#include "ShapesService.h"
#include "UploadService.h"
#include "StandinServer.h"
#include "UpdateFeedRoute.h"
#include "TasksService.h"
#include "WorkspaceService.h"

#include <functional>
#include <optional>
#include <memory>

namespace Velto::Standin {

namespace {

// Builds a list record that is already "ready", so it never passes through processing. Times are
// in milliseconds: a durationMs of 1860000 is 31 minutes. createdAt is a fixed moment, so these
// notes grow older with each run, unlike the demo notes dated around the current time.
QJsonObject note(const QString &id, const QString &title, qint64 createdAt, qint64 durationMs, const QString &platform)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("status"), QStringLiteral("ready")},
            {QStringLiteral("createdAt"), createdAt},
            {QStringLiteral("durationMs"), durationMs},
            {QStringLiteral("meetingPlatform"), platform}};
}

} // namespace

// Builds the accounts afresh on each call, and seed() calls it three times. It must therefore give
// the same ids each time: nothing random or read from the clock belongs in an id here.
QList<SeedAccount> seedAccounts()
{
    // The user comes from demoUser(), and seed() reads this account's id from there too. The id
    // note_ada_1 is repeated in seed(), where the sharing and sending demos are attached to it, so
    // renaming the note here alone would leave them pointing at nothing in the book.
    SeedAccount ada{demoUser(),
                    {{QStringLiteral("orgId"), QStringLiteral("org_engines")},
                     {QStringLiteral("name"), QStringLiteral("Analytical Engines")},
                     {QStringLiteral("role"), QStringLiteral("admin")},
                     {QStringLiteral("memberCount"), 4}},
                    {note(QStringLiteral("note_ada_1"), QStringLiteral("Bernoulli numbers review"), 1736900000000,
                          1860000, QStringLiteral("zoom")),
                     note(QStringLiteral("note_ada_2"), QStringLiteral("Punched cards with Charles"), 1736800000000,
                          2700000, QStringLiteral("meet"))}};
    // An ordinary "member" with a single note, next to the "admin" and "owner" roles of other
    // accounts.
    SeedAccount grace{{{QStringLiteral("id"), QStringLiteral("usr_grace")},
                       {QStringLiteral("email"), QStringLiteral("grace@example.com")},
                       {QStringLiteral("name"), QStringLiteral("Grace Hopper")},
                       {QStringLiteral("onboarded"), true}},
                      {{QStringLiteral("orgId"), QStringLiteral("org_compilers")},
                       {QStringLiteral("name"), QStringLiteral("Compiler Works")},
                       {QStringLiteral("role"), QStringLiteral("member")},
                       {QStringLiteral("memberCount"), 4}},
                      {note(QStringLiteral("note_grace_1"), QStringLiteral("A-0 system stand-up"), 1736950000000,
                            900000, QStringLiteral("teams"))}};
    // About sixty notes of every kind (seeded by the notes service around
    // the time the stand-in starts): sign in with account=usr_charles.
    SeedAccount charles{{{QStringLiteral("id"), QStringLiteral("usr_charles")},
                         {QStringLiteral("email"), QStringLiteral("charles@example.com")},
                         {QStringLiteral("name"), QStringLiteral("Charles Babbage")},
                         {QStringLiteral("onboarded"), true}},
                        {{QStringLiteral("orgId"), QStringLiteral("org_difference")},
                         {QStringLiteral("name"), QStringLiteral("Difference Engines")},
                         {QStringLiteral("role"), QStringLiteral("owner")},
                         {QStringLiteral("memberCount"), 6}},
                        {}};
    // A new account, never onboarded and with no notes: the whole first run
    // (sign in with account=usr_new).
    SeedAccount fresh{{{QStringLiteral("id"), QStringLiteral("usr_new")},
                       {QStringLiteral("email"), QStringLiteral("katherine@example.com")},
                       {QStringLiteral("name"), QStringLiteral("Katherine Johnson")},
                       {QStringLiteral("onboarded"), false}},
                      {{QStringLiteral("orgId"), QStringLiteral("org_langley")},
                       {QStringLiteral("name"), QStringLiteral("Katherine's workspace")},
                       {QStringLiteral("role"), QStringLiteral("owner")},
                       {QStringLiteral("memberCount"), 1}},
                      {}};
    // In no workspace: GET current answers 403. Sign in with account=usr_alan.
    SeedAccount alan{{{QStringLiteral("id"), QStringLiteral("usr_alan")},
                      {QStringLiteral("email"), QStringLiteral("alan@example.com")},
                      {QStringLiteral("name"), QStringLiteral("Alan Turing")},
                      {QStringLiteral("onboarded"), true}},
                     {},
                     {}};
    // How the account screens greet whoever signs in, each new and in no
    // workspace: a full name with a middle name and stray spaces
    // (account=usr_mary), no name (usr_dorothy), and neither a name nor an
    // e-mail address (usr_anon).
    const auto newcomer = [](const char *id, const char *email, std::optional<QString> name) {
        QJsonObject user{{QStringLiteral("id"), QLatin1String(id)},
                         {QStringLiteral("email"), QLatin1String(email)},
                         {QStringLiteral("onboarded"), false}};
        // Without a name the key is left out altogether, not sent as null or as blank text, so a
        // client meets a user object that has no "name".
        if (name)
            user.insert(QStringLiteral("name"), *name);
        return SeedAccount{user, {}, {}};
    };
    // seed() hands the users to installAuth() in this order.
    return {ada,
            grace,
            charles,
            fresh,
            alan,
            newcomer("usr_mary", "mary@example.com", QStringLiteral("  Mary Winston Jackson ")),
            newcomer("usr_dorothy", "dorothy@example.com", std::nullopt),
            newcomer("usr_anon", "", std::nullopt)};
}

// Installs everything on `server` and returns the services a caller may go on using. Demo dates
// are taken from the clock during this call, so they are fresh at start and age while the server
// runs.
Seeded seed(StandinServer &server)
{
    QList<QJsonObject> users;
    for (const SeedAccount &account : seedAccounts())
        users << account.user;
    // Comes first because the owner functions given to the later services are made from these
    // accounts.
    const auto accounts = installAuth(server, users);
    // The one book behind notes, sharing, shapes, chat and sending, so that they work on the same
    // notes.
    auto notes = std::make_shared<NotesBook>();
    const QMap<QString, QJsonObject> details = seededNoteDetails();
    for (const SeedAccount &account : seedAccounts()) {
        const QString owner = account.user.value(QStringLiteral("id")).toString();
        for (const QJsonValue &item : account.notes) {
            const QString id = item.toObject().value(QStringLiteral("id")).toString();
            // Empty when no full note is seeded under this id. The list item then goes in as it
            // stands, with an empty detail; otherwise listedWith() adds the abstract, takeaways
            // and open items that the item leaves out.
            const QJsonObject detail = details.value(id);
            // The list carries what the full note says, as the service's does.
            notes->put(owner,
                       detail.isEmpty()
                           ? item.toObject()
                           : NotesService::listedWith(item.toObject(), detail.value(QStringLiteral("note")).toObject()),
                       detail);
        }
    }
    const auto notesService = installNotes(server, notes, accountOwner(accounts));
    // The workspaces; their members' notes are in the book, and an owner or
    // admin may open those of their own workspace's members.
    const auto workspaces = installWorkspace(server, accountOwner(accounts));
    workspaces->seedDemo(*notes, QDateTime::currentMSecsSinceEpoch());
    // Asked again for each foreign note, so the answer follows the workspaces as they are then.
    // The test of `org` is needed: two accounts for which orgOf() gives null would otherwise
    // compare as sharing a workspace. A plain "member" is refused even within the same one.
    notesService->setForeignReader([workspaces](const QString &reader, const QString &owner) {
        const auto *org = workspaces->orgOf(reader);
        const QString role = workspaces->roleOf(reader);
        return org && org == workspaces->orgOf(owner) && (role == u"owner" || role == u"admin");
    });
    // The account's own entry above lists no notes; this call supplies them, and the tasks demo
    // below names the same account.
    notesService->seedDemo(QStringLiteral("usr_charles"), QDateTime::currentDateTimeUtc());
    installSharing(server, notes, accountOwner(accounts))
        ->seedDemo(QStringLiteral("note_ada_1"), QDateTime::currentDateTimeUtc());
    // Tasks are seeded from local time, while the other demos that take a QDateTime get UTC.
    notesService->tasks()->seedDemo(QStringLiteral("usr_charles"), QStringLiteral("Charles Babbage"),
                                    QStringLiteral("charles@example.com"), QDateTime::currentDateTime());
    installShapes(server, notes, accountOwner(accounts));
    installEventDemo(server);
    auto dictation = installDictation(server, liveAccount(accounts));
    dictation->seedDemo(QDateTime::currentDateTimeUtc());
    // Sets the first four members by position, so their order in Seeded matters here; the rest are
    // assigned by name as their services come up.
    Seeded seeded{accounts, notes, notesService, dictation};
    seeded.workspaces = workspaces;
    // Uploads are given `seeded` as it stands now: accounts, book, notes, dictation and workspaces
    // are set, while updates, cue, integrations and sending are not. Whatever uploads need from it
    // has to be assigned above this line.
    seeded.uploads = installUploads(server, seeded);
    seeded.updates = installUpdateFeedRoute(server);
    installDashboard(server);
    const auto chat = installChat(server, notes, accountOwner(accounts));
    chat->seedDemo(QDateTime::currentDateTimeUtc());
    installCueAccess(server, accountOwner(accounts));
    // Takes the chat service as a plain pointer, so chat has to be installed before it.
    seeded.cue = installCue(server, accountOwner(accounts), chat.get());
    // Stored before the loop and the block below, which both work through seeded.integrations.
    seeded.integrations = installIntegrations(server, accountOwner(accounts));
    // The account that has not been through onboarding has no connection yet.
    for (const SeedAccount &account : seedAccounts())
        if (const QString id = account.user.value(QStringLiteral("id")).toString(); id != u"usr_new")
            seeded.integrations->seedDemo(id);
    // Sending a note: Ada's Jira works, with a saved project and issue type,
    // and her first note has earlier sends.
    {
        const QString ada = demoUser().value(QStringLiteral("id")).toString();
        // Put in after the loop has seeded this same account, so it comes on top of the demo
        // connections and not before them. The project key and issue type sit inside "config",
        // apart from the connection's own fields.
        seeded.integrations->putConnection(
            ada, QJsonObject{{QStringLiteral("id"), QStringLiteral("conn_jira")},
                             {QStringLiteral("provider"), QStringLiteral("atlassian")},
                             {QStringLiteral("status"), QStringLiteral("active")},
                             {QStringLiteral("accountLabel"), QStringLiteral("engines.atlassian.net")},
                             {QStringLiteral("config"),
                              QJsonObject{{QStringLiteral("jiraProjectKey"), QStringLiteral("ENG")},
                                          {QStringLiteral("jiraIssueType"), QStringLiteral("Task")}}}});
        // Needs both the book, for the notes it sends, and the integrations, for the connections
        // it sends through, so it is installed after them.
        seeded.sending = installSending(server, notes, seeded.integrations, accountOwner(accounts));
        seeded.sending->seedDemo(QStringLiteral("note_ada_1"), QDateTime::currentDateTimeUtc());
    }
    return seeded;
}

} // namespace Velto::Standin
