#include "Seed.h"

#include "Auth.h"
#include "ChatService.h"
#include "DictationService.h"
#include "IntegrationsService.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "SharingService.h"
#include "ShapesService.h"
#include "UploadService.h"
#include "StandinServer.h"
#include "UpdateFeedRoute.h"
#include "TasksService.h"

#include <functional>
#include <memory>

namespace Velto::Standin {

namespace {

QJsonObject note(const QString &id, const QString &title, qint64 createdAt, qint64 durationMs,
                 const QString &platform)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("status"), QStringLiteral("ready")},
            {QStringLiteral("createdAt"), createdAt},
            {QStringLiteral("durationMs"), durationMs},
            {QStringLiteral("meetingPlatform"), platform}};
}

/// Answers `path` with what `pick` takes from the bearer token's account.
void perAccount(StandinServer &server, const QString &path, std::shared_ptr<const Accounts> accounts,
                std::function<QJsonValue(const SeedAccount &)> pick)
{
    server.on("GET", path, [accounts, pick](const RecordedRequest &request) {
        const auto user = accounts->userFor(request);
        if (user) {
            for (const SeedAccount &account : seedAccounts())
                if (account.user.value(QStringLiteral("id")) == user->value(QStringLiteral("id")))
                    return Reply::json(pick(account));
        }
        return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not authenticated")}}, 401);
    });
}

} // namespace

QList<SeedAccount> seedAccounts()
{
    SeedAccount ada{demoUser(),
                    {{QStringLiteral("orgId"), QStringLiteral("org_engines")},
                     {QStringLiteral("name"), QStringLiteral("Analytical Engines")},
                     {QStringLiteral("role"), QStringLiteral("admin")},
                     {QStringLiteral("memberCount"), 4}},
                    {note(QStringLiteral("note_ada_1"), QStringLiteral("Bernoulli numbers review"), 1736900000000,
                          1860000, QStringLiteral("zoom")),
                     note(QStringLiteral("note_ada_2"), QStringLiteral("Punched cards with Charles"), 1736800000000,
                          2700000, QStringLiteral("meet"))}};
    SeedAccount grace{{{QStringLiteral("id"), QStringLiteral("usr_grace")},
                       {QStringLiteral("email"), QStringLiteral("grace@example.com")},
                       {QStringLiteral("name"), QStringLiteral("Grace Hopper")},
                       {QStringLiteral("onboarded"), true}},
                      {{QStringLiteral("orgId"), QStringLiteral("org_compilers")},
                       {QStringLiteral("name"), QStringLiteral("Compiler Works")},
                       {QStringLiteral("role"), QStringLiteral("member")},
                       {QStringLiteral("memberCount"), 12}},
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
                         {QStringLiteral("memberCount"), 7}},
                        {}};
    return {ada, grace, charles};
}

Seeded seed(StandinServer &server)
{
    QList<QJsonObject> users;
    for (const SeedAccount &account : seedAccounts())
        users << account.user;
    const auto accounts = installAuth(server, users);
    perAccount(server, QStringLiteral("/v1/workspaces/current"), accounts,
               [](const SeedAccount &account) { return QJsonValue(account.workspace); });
    auto notes = std::make_shared<NotesBook>();
    const QMap<QString, QJsonObject> details = seededNoteDetails();
    for (const SeedAccount &account : seedAccounts()) {
        const QString owner = account.user.value(QStringLiteral("id")).toString();
        for (const QJsonValue &item : account.notes) {
            const QString id = item.toObject().value(QStringLiteral("id")).toString();
            const QJsonObject detail = details.value(id);
            // The list carries what the full note says, as the service's does.
            notes->put(owner,
                       detail.isEmpty() ? item.toObject()
                                        : NotesService::listedWith(item.toObject(), detail.value(QStringLiteral("note")).toObject()),
                       detail);
        }
    }
    const auto notesService = installNotes(server, notes, accountOwner(accounts));
    notesService->seedDemo(QStringLiteral("usr_charles"), QDateTime::currentDateTimeUtc());
    installSharing(server, notes, accountOwner(accounts))->seedDemo(QStringLiteral("note_ada_1"), QDateTime::currentDateTimeUtc());
    notesService->tasks()->seedDemo(QStringLiteral("usr_charles"), QStringLiteral("Charles Babbage"),
                                    QStringLiteral("charles@example.com"), QDateTime::currentDateTime());
    installShapes(server, notes, accountOwner(accounts));
    installEventDemo(server);
    auto dictation = installDictation(server, liveAccount(accounts));
    dictation->seedDemo(QDateTime::currentDateTimeUtc());
    Seeded seeded{accounts, notes, notesService, dictation};
    seeded.uploads = installUploads(server, seeded);
    installUpdateFeed(server);
    installChat(server, notes, accountOwner(accounts))->seedDemo(QDateTime::currentDateTimeUtc());
    seeded.integrations = installIntegrations(server, accountOwner(accounts));
    for (const SeedAccount &account : seedAccounts())
        seeded.integrations->seedDemo(account.user.value(QStringLiteral("id")).toString());
    return seeded;
}

} // namespace Velto::Standin
