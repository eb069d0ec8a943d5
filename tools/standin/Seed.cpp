#include "Seed.h"

#include "Auth.h"
#include "DictationService.h"
#include "NotesBook.h"
#include "UploadService.h"
#include "StandinServer.h"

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
    return {ada, grace};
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
    for (const SeedAccount &account : seedAccounts()) {
        const QString owner = account.user.value(QStringLiteral("id")).toString();
        for (const QJsonValue &item : account.notes)
            notes->put(owner, item.toObject());
    }
    server.on("GET", QStringLiteral("/v1/notes"), [accounts, notes](const RecordedRequest &request) {
        const auto user = accounts->userFor(request);
        if (!user)
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not authenticated")}}, 401);
        QJsonArray items;
        for (const QJsonObject &item : notes->items(user->value(QStringLiteral("id")).toString()))
            items.append(item);
        return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
    });
    installEventDemo(server);
    installDictation(server, liveAccount(accounts))->seedDemo(QDateTime::currentDateTimeUtc());
    Seeded seeded{accounts, notes};
    seeded.uploads = installUploads(server, seeded);
    return seeded;
}

} // namespace Velto::Standin
