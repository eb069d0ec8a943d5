// The stand-in run by hand keeps its notes in a state folder: a note made in
// one run is listed in the next, a new note never takes a kept note's id, and
// a fresh start forgets them; so are its sign-ins.

#include "Features/Notes/NotesStore.h"
#include "Features/Notes/Send/SendToPanelState.h"

#include "Backend/Endpoints.h"
#include "NotesBook.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Seed.h"
#include "StandinServer.h"
#include "StateFolder.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Velto::Testing::runTask;

namespace {

// The bearer that the helpers below send. Each run admits it itself, so a helper's request is
// accepted whatever the folder holds, even after a fresh start.
const QString kToken = QStringLiteral("standin_kept");

/// One run of the stand-in as velto-standin --seed starts it, keeping its
/// notes in `folder`.
struct StandinRun {
    // Non-fatal EXPECT checks are used here because gtest's ASSERT macros return from the
    // function, which a constructor does not allow. A failed start or open is therefore reported
    // while construction carries on.
    StandinRun(const QString &folder, bool fresh)
    {
        EXPECT_NE(server.start(), 0);
        seeded = Standin::seed(server);
        seeded.accounts->admit(kToken);
        // The folder is handed the very books and services the server answers from, so what it
        // reads back shows up in the next request. The token is admitted before the folder opens,
        // and its digest is later expected in the folder's token list.
        state = std::make_unique<Standin::StateFolder>(folder, seeded.notes, seeded.notesService, seeded.sending,
                                                       seeded.accounts);
        QString error;
        // With `fresh` false, open takes up what an earlier run kept; with true it goes back to
        // the seed. An unreadable notes file must not make it fail, since this check also runs in
        // the test of a broken file.
        EXPECT_TRUE(state->open(fresh, &error)) << error.toStdString();
    }

    // Ids of the notes in the order the service lists them. Each call builds a new store and
    // fetches over HTTP, so the result shows what the server holds now and not what an earlier
    // store remembered.
    QStringList listed()
    {
        NotesStore store(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                   []() -> QCoro::Task<std::optional<QString>> { co_return kToken; }),
                         &clock);
        runTask(store.refresh());
        // Without this check a failed refresh would look like an account with no notes.
        EXPECT_TRUE(store.loaded()) << store.error().toStdString();
        QStringList ids;
        for (const NoteSummary &note : store.notes())
            ids << note.id;
        return ids;
    }

    /// A send of the note's action items to Jira, as its dialog sends it.
    void sendToJira(const QString &note)
    {
        // The answer's body is not handed back. The test reads the effect of the send from the
        // panel instead, as a user would see it.
        Platform::HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl().resolved(QUrl(QStringLiteral("/v1/integrations/notes/%1/jira").arg(note)));
        request.headers = {{"Authorization", "Bearer " + kToken.toUtf8()}, {"Content-Type", "application/json"}};
        request.body = R"({"projectKey":"ENG","issueType":"Task"})";
        const Platform::HttpResponse answer = runTask(transport.send(request));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    }

    /// The note's "Send to apps" panel, once it has read the sends.
    std::unique_ptr<SendToPanelState> panel(const QString &note)
    {
        // The panel is given pointers to this run's transport and clock, so the caller must let go
        // of it before the run ends.
        auto p = std::make_unique<SendToPanelState>(
            note, 3,
            APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                      []() -> QCoro::Task<std::optional<QString>> { co_return kToken; }),
            SendToPanelState::Deps{&clock, nullptr}, SendToPanelState::Callbacks{});
        p->appear();
        // appear() only starts the reading. Receipts asked for before loaded() holds could be
        // short, and the comparisons of their number would mean nothing.
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return p->loaded(); }));
        return p;
    }

    /// A recording's note, as the app makes it before uploading.
    QString make(const QString &title)
    {
        // Creates a note of 60000 ms, one minute, through the public route. The id is dug out of
        // {"note": {"id": ...}}; if any level is absent, Qt's JSON defaults make the result an
        // empty string, which the first test checks for.
        Platform::HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl().resolved(QUrl(QStringLiteral("/v1/notes")));
        request.headers = {{"Authorization", "Bearer " + kToken.toUtf8()}, {"Content-Type", "application/json"}};
        request.body =
            QJsonDocument(QJsonObject{{QStringLiteral("durationMs"), 60000}, {QStringLiteral("title"), title}})
                .toJson(QJsonDocument::Compact);
        const Platform::HttpResponse answer = runTask(transport.send(request));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return QJsonDocument::fromJson(answer.body)
            .object()
            .value(QStringLiteral("note"))
            .toObject()
            .value(QStringLiteral("id"))
            .toString();
    }

    /// The answer's status and account of GET /v1/users/me with `token`.
    std::pair<int, QString> whoIs(const QByteArray &token)
    {
        // The status is returned rather than expected to be 200, because a refusal is the wanted
        // result in several tests. An answer without an id gives an empty account.
        Platform::HttpRequest request;
        request.url = server.baseUrl().resolved(QUrl(QStringLiteral("/v1/users/me")));
        request.headers = {{"Authorization", "Bearer " + token}};
        const Platform::HttpResponse answer = runTask(transport.send(request));
        return {answer.status, QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("id")).toString()};
    }

    /// A token of `account` from the browser sign-in and the code exchange.
    QByteArray signIn(const QString &account)
    {
        // Signs in in two steps, as a desktop app does with a browser: the page for `account`
        // carries a one-time style code in a link, and that code is then traded for a token.
        Platform::HttpRequest page;
        page.url = server.baseUrl().resolved(QUrl(QStringLiteral("/desktop/sign-in?state=s&account=") + account));
        const QString html = QString::fromUtf8(runTask(transport.send(page)).body);
        // The capture stops at the next query parameter or at the closing quote, so
        // code=a%2Fb&state=s yields a%2Fb.
        const QRegularExpressionMatch code = QRegularExpression(QStringLiteral("code=([^&\"]+)")).match(html);
        EXPECT_TRUE(code.hasMatch()) << html.toStdString();
        Platform::HttpRequest exchange;
        exchange.method = "POST";
        exchange.url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/auth/desktop/exchange")));
        exchange.headers = {{"Content-Type", "application/json"}};
        // The code was percent-encoded for its place in a URL, while the JSON body needs the plain
        // value: a%2Fb is sent as a/b.
        exchange.body =
            QJsonDocument(QJsonObject{{QStringLiteral("code"), QUrl::fromPercentEncoding(code.captured(1).toUtf8())}})
                .toJson(QJsonDocument::Compact);
        // An answer without a token gives an empty array, so a caller has to check for that before
        // using it as a bearer.
        const QJsonObject answer = QJsonDocument::fromJson(runTask(transport.send(exchange)).body).object();
        return answer.value(QStringLiteral("token")).toString().toUtf8();
    }

    // The answer is dropped; callers prove the sign-out by asking whoIs with the same token
    // afterwards.
    void signOut(const QByteArray &token)
    {
        Platform::HttpRequest request;
        request.method = "POST";
        request.url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/auth/sign-out")));
        request.headers = {{"Authorization", "Bearer " + token}};
        runTask(transport.send(request));
    }

    // Members are destroyed in reverse order, so the state folder goes before the seeded services
    // and the server it was built on. Keep `state` below both.
    Standin::StandinServer server;
    Standin::Seeded seeded;
    std::unique_ptr<Standin::StateFolder> state;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
};

} // namespace

// Each run lives in its own block, so it has ended before the next one opens the same folder. That
// stands for stopping and restarting the service.
TEST(StandinState, ANoteMadeInOneRunIsListedInTheNextUntilAFreshStart)
{
    QTemporaryDir dir;
    // Neither of the two lower folders exists yet, so the first run also has to create the path.
    const QString folder = dir.path() + QStringLiteral("/state/velto-standin");
    QString kept;
    QStringList seeded;
    {
        StandinRun first(folder, false);
        // Taken before anything is made, this list is the baseline for the later runs.
        seeded = first.listed();
        kept = first.make(QStringLiteral("Kept across runs"));
        ASSERT_FALSE(kept.isEmpty());
        ASSERT_TRUE(first.listed().contains(kept));
        // The rename goes straight into the book, not through a request, so a change made to a
        // seeded note has to be kept as well as a newly made one.
        const QString renamed = seeded.first();
        ASSERT_TRUE(first.seeded.notes->update(QStringLiteral("usr_demo"), renamed, [](Standin::NotesBook::Entry &e) {
            e.item.insert(QStringLiteral("title"), QStringLiteral("Renamed in the first run"));
        }));
    }
    {
        StandinRun second(folder, false);
        const QStringList listed = second.listed();
        EXPECT_TRUE(listed.contains(kept));
        for (const QString &id : seeded)
            EXPECT_TRUE(listed.contains(id)) << id.toStdString();
        // The id alone would also come from the seed. The title shows that the kept version won
        // over the seeded one.
        EXPECT_EQ(second.seeded.notes->find(seeded.first())->item.value(QStringLiteral("title")).toString(),
                  QStringLiteral("Renamed in the first run"));
        // A run that chose ids from the seed alone could hand out the kept note's id again, and
        // one note would then hide the other.
        const QString another = second.make(QStringLiteral("Made in the second run"));
        EXPECT_NE(another, kept);
        EXPECT_TRUE(second.listed().contains(kept));
    }
    {
        StandinRun fresh(folder, true);
        // Comparing whole lists also checks the order, and that neither made note is left.
        EXPECT_EQ(fresh.listed(), seeded);
    }
    // What a fresh run starts from is kept again.
    StandinRun after(folder, false);
    // This run is not fresh, so it reads the folder. The made notes would return here if the fresh
    // run had only ignored the old files instead of replacing them.
    EXPECT_EQ(after.listed(), seeded);
}

// Two accounts are signed in so that their fates can differ: one token stays valid through the
// restarts, the other is signed out in the second run.
TEST(StandinState, ASignInOutlivesARestartUntilItsSignOutAndAnUnknownTokenIsRefused)
{
    QTemporaryDir dir;
    QByteArray grace, ada;
    {
        StandinRun first(dir.path(), false);
        grace = first.signIn(QStringLiteral("usr_grace"));
        ada = first.signIn(QStringLiteral("usr_demo"));
        ASSERT_FALSE(grace.isEmpty());
        EXPECT_EQ(first.whoIs(grace), std::make_pair(200, QStringLiteral("usr_grace")));
        // A token the service never gave out is nobody's: not the first
        // account's, as it would be if any bearer were taken for someone.
        for (const QByteArray &unknown : {QByteArray("standin_never_minted"), QByteArray("tok")})
            EXPECT_EQ(first.whoIs(unknown).first, 401) << unknown.toStdString();
    }
    {
        StandinRun second(dir.path(), false);
        EXPECT_EQ(second.whoIs(grace), std::make_pair(200, QStringLiteral("usr_grace"))) << "kept across the restart";
        second.signOut(ada);
        // Checked at once in the same run, then again in the third, so a sign-out that held only
        // in memory would be noticed.
        EXPECT_EQ(second.whoIs(ada).first, 401);
    }
    {
        StandinRun third(dir.path(), false);
        EXPECT_EQ(third.whoIs(ada).first, 401) << "a sign-out is kept too";
        // The sign-out removed one token and left the other account's alone.
        EXPECT_EQ(third.whoIs(grace).first, 200);
    }
    StandinRun fresh(dir.path(), true);
    EXPECT_EQ(fresh.whoIs(grace).first, 401) << "a fresh start forgets every sign-in";
}

// The folder holds no token a thief could present: only each one's SHA-256.
// A folder an older run left with the tokens themselves still signs them in,
// and is written back as digests.
TEST(StandinState, TokensAreKeptOnlyAsDigestsAndAnOlderPlainListIsConverted)
{
    // EXPECT again, since a lambda that returns a value cannot hold an ASSERT. If the file cannot
    // be opened, the contents come back empty.
    const auto file = [](const QString &folder) {
        QFile f(folder + QStringLiteral("/tokens.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    // Lower-case hex, 64 characters for the 32 bytes of SHA-256, which is the form searched for in
    // the file's text.
    const auto digest = [](const QByteArray &token) {
        return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
    };
    // Each permission bit that is not the owner's. A file of mode 0600 shares none of them, while
    // 0640 would leave ReadGroup.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    {
        QTemporaryDir dir;
        QByteArray grace;
        {
            StandinRun run(dir.path(), false);
            grace = run.signIn(QStringLiteral("usr_grace"));
            ASSERT_FALSE(grace.isEmpty());
        }
        const QByteArray kept = file(dir.path());
        // Covers both ways a token comes to be known: given out by a sign-in, and admitted
        // directly by the run.
        for (const QByteArray &token : {grace, kToken.toUtf8()}) {
            EXPECT_FALSE(kept.contains(token)) << kept.toStdString();
            EXPECT_TRUE(kept.contains(digest(token))) << kept.toStdString();
        }
        EXPECT_FALSE(QFile::permissions(dir.path() + QStringLiteral("/tokens.json")) & others);
        StandinRun next(dir.path(), false);
        // The file has only digests, so the token can be recognised only by hashing what the
        // request presents.
        EXPECT_EQ(next.whoIs(grace), std::make_pair(200, QStringLiteral("usr_grace")));
    }
    {
        QTemporaryDir dir;
        // The older layout is a JSON object from the plain token to its account id.
        QFile old(dir.path() + QStringLiteral("/tokens.json"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"({"standin_from_an_older_run":"usr_grace"})");
        // Closing flushes the text to disk before the run reads it.
        old.close();
        {
            StandinRun run(dir.path(), false);
            EXPECT_EQ(run.whoIs("standin_from_an_older_run"), std::make_pair(200, QStringLiteral("usr_grace")));
        }
        const QByteArray kept = file(dir.path());
        // The rewrite happened without a sign-in or sign-out being requested in that run.
        EXPECT_FALSE(kept.contains("standin_from_an_older_run")) << kept.toStdString();
        StandinRun next(dir.path(), false);
        // This run starts from the converted list. Taking a stored digest for a plain token and
        // hashing it once more would refuse the token here.
        EXPECT_EQ(next.whoIs("standin_from_an_older_run"), std::make_pair(200, QStringLiteral("usr_grace")));
    }
}

TEST(StandinState, AnUnreadableFileIsSetAsideAndTheSeedServed)
{
    QTemporaryDir dir;
    QFile broken(dir.path() + QStringLiteral("/notes.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The array and the object are never closed, so the text cannot be parsed as JSON.
    broken.write("{\"notes\": [");
    broken.close();
    StandinRun run(dir.path(), false);
    EXPECT_FALSE(run.listed().isEmpty());
    // The damaged file is moved to a new name, so its contents are still there to look at and are
    // not overwritten by the seed's notes.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/notes.json.unreadable")));
}

TEST(StandinState, ASendToJiraIsKeptAcrossARestartAndThePanelSaysSoBeforeAnotherGoesOut)
{
    QTemporaryDir dir;
    const QString note = QStringLiteral("note_ada_1");
    // The seed may already hold sends for this note, so later counts are compared with this one
    // and not with zero.
    int before = 0;
    {
        StandinRun first(dir.path(), false);
        before = first.panel(note)->receipts().size();
        first.sendToJira(note);
    }
    // The service restarts: the send is still listed, still queued, and the
    // Jira row says a second send would make the issues again.
    StandinRun second(dir.path(), false);
    const auto panel = second.panel(note);
    const QList<SendToPanelState::Receipt> receipts = panel->receipts();
    // Fatal, because first() below needs a list that is not empty.
    ASSERT_EQ(receipts.size(), before + 1);
    // The new send is expected at the front of the list, with its pending state intact and not
    // only its existence.
    EXPECT_EQ(receipts.first().mark, QStringLiteral("busy"));
    EXPECT_TRUE(receipts.first().line.startsWith(QStringLiteral("Queued"))) << receipts.first().line.toStdString();
    EXPECT_TRUE(receipts.first().title.contains(QStringLiteral("ENG-"))) << receipts.first().title.toStdString();
    EXPECT_EQ(panel->jiraButton(), QStringLiteral("Send again"));
    EXPECT_TRUE(panel->jiraLine().startsWith(QStringLiteral("Queued"))) << panel->jiraLine().toStdString();
    EXPECT_TRUE(panel->jiraLine().endsWith(QStringLiteral("Sending again creates the issues again.")));

    // A fresh start forgets the sends with the notes.
    second.state.reset();
    StandinRun fresh(dir.path(), true);
    // The count returns to the seed's own sends, which need not be none.
    EXPECT_EQ(fresh.panel(note)->receipts().size(), before);
}
