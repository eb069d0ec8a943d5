// Every card of the stand-in's seeded notes says what its note page shows:
// the summary line and the open action items, before the note is opened
// (or says nothing) and after its detail has loaded, also across a refresh.

#include "Features/Notes/NoteCard.h"
#include "Features/Notes/NotesBody.h"
#include "Features/Notes/NotesStore.h"
#include "NotesBook.h"
#include "NotesServerFixture.h"
#include "NotesService.h"
#include "Seed.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Testing::runTask;

namespace {

/// The first non-blank takeaway as a card's one line.
QString firstTakeaway(const QStringList &bullets)
{
    for (const QString &text : bullets)
        if (!text.trimmed().isEmpty())
            return NoteCard::joined(Takeaway(text));
    return {};
}

/// The line the note page leads with: its overview, else its first
/// non-blank takeaway. A page that shows the note in a summary shape
/// leads with the shape; the note's own overview is then its line.
QString pageSummaryLine(const NoteDetail &note)
{
    for (const NotesBody::Item &item : NotesBody::items({note})) {
        if (item.kind == NotesBody::Kind::abstract)
            return item.data.value(QStringLiteral("text")).toString().trimmed();
        if (item.kind == NotesBody::Kind::takeaways) {
            QStringList texts;
            for (const QVariant &row : item.data.value(QStringLiteral("rows")).toList())
                texts << row.toMap().value(QStringLiteral("text")).toString();
            return firstTakeaway(texts);
        }
        if (item.kind == NotesBody::Kind::shape) {
            const QString abstract = note.abstract.value_or(QString()).trimmed();
            return abstract.isEmpty() ? firstTakeaway(note.bulletList()) : abstract;
        }
    }
    return {};
}

class NoteCardsAgree : public Testing::NotesServerTest {
protected:
    /// Lists the notes with `token`, then opens each ready one, checking its
    /// card before and after and once more after a second refresh.
    void expectCardsMatchTheirPages(const QString &token)
    {
        NotesStore store(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                   [token]() -> QCoro::Task<std::optional<QString>> { co_return token; }),
                         &clock);
        runTask(store.refresh());
        ASSERT_TRUE(store.loaded()) << store.error().toStdString();
        int checked = 0;
        for (const NoteSummary &listed : store.notes()) {
            if (listed.noteStatus() != NoteStatus::ready)
                continue;
            const std::string id = listed.id.toStdString();
            const QVariantMap before = NoteCard::card(listed, std::nullopt);
            runTask(store.loadDetail(listed.id));
            ASSERT_TRUE(store.details().contains(listed.id)) << id;
            const NoteDetail note = store.details().value(listed.id);
            const QString line = pageSummaryLine(note);
            const QString items = NoteCard::actionItemsText(note.openCount());

            // Before opening: the page's line and count, or nothing at all.
            const QString beforeLine = before.value(QStringLiteral("previewText")).toString();
            EXPECT_TRUE(beforeLine == line || beforeLine.isEmpty() || (line.isEmpty() && !before["isSummary"].toBool()))
                << id << ": the card said " << beforeLine.toStdString() << ", the page " << line.toStdString();
            const QString beforeItems = before.value(QStringLiteral("countText")).toString();
            EXPECT_TRUE(beforeItems == items || beforeItems.isEmpty())
                << id << ": the card said " << beforeItems.toStdString() << ", the page " << items.toStdString();

            // Once the detail is in, the card says exactly what the page does.
            for (const NoteSummary &now : store.notes()) {
                if (now.id != listed.id)
                    continue;
                const QVariantMap after = NoteCard::card(now, std::nullopt);
                if (line.isEmpty())
                    EXPECT_FALSE(after["isSummary"].toBool()) << id;
                else
                    EXPECT_EQ(after["previewText"].toString(), line) << id;
                EXPECT_EQ(after["countText"].toString(), items) << id;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);

        // A refresh brings back the list's records; what the details added
        // stays on the cards.
        runTask(store.refresh());
        for (const NoteSummary &now : store.notes()) {
            const auto detail = store.details().constFind(now.id);
            if (detail == store.details().cend() || now.noteStatus() != NoteStatus::ready)
                continue;
            const QVariantMap card = NoteCard::card(now, std::nullopt);
            if (const QString line = pageSummaryLine(*detail); !line.isEmpty()) {
                EXPECT_EQ(card["previewText"].toString(), line) << now.id.toStdString();
            }
            EXPECT_EQ(card["countText"].toString(), NoteCard::actionItemsText(detail->openCount()))
                << now.id.toStdString();
        }
    }
};

} // namespace

TEST_F(NoteCardsAgree, TheFirstSeedAccountsNotes)
{
    // A token the stand-in did not mint in this run belongs to its first
    // account.
    Standin::seed(server).accounts->admit(QStringLiteral("standin_cards"));
    expectCardsMatchTheirPages(QStringLiteral("standin_cards"));
}

TEST_F(NoteCardsAgree, TheDemoAccountsNotes)
{
    auto book = std::make_shared<Standin::NotesBook>();
    auto service = Standin::installNotes(server, book, Standin::bearerOwner("t", QStringLiteral("usr_t")));
    service->seedDemo(QStringLiteral("usr_t"), QDateTime::currentDateTimeUtc());
    expectCardsMatchTheirPages(QStringLiteral("t"));
}

TEST_F(NoteCardsAgree, ARecordThatLeavesOutTheSummaryAndCountSaysNothingUntilTheDetailFillsThem)
{
    server.on("GET", "/v1/notes",
              Standin::Reply::json(QJsonObject{
                  {"items",
                   QJsonArray{QJsonObject{{"id", "n1"}, {"status", "ready"}, {"createdAt", qint64(1700000000000)}}}}}));
    server.on(
        "GET", "/v1/notes/n1",
        Standin::Reply::json(QJsonObject{
            {"note", QJsonObject{{"id", "n1"},
                                 {"status", "ready"},
                                 {"abstract", "The loom ships on Friday."},
                                 {"actionItems", QJsonArray{QJsonObject{{"text", "Oil it"}, {"status", "open"}},
                                                            QJsonObject{{"text", "Ship"}, {"status", "done"}}}}}}}));
    NotesStore store(api(), &clock);
    runTask(store.refresh());
    ASSERT_EQ(store.notes().size(), 1);
    QVariantMap card = NoteCard::card(store.notes().first(), std::nullopt);
    EXPECT_EQ(card["previewText"].toString(), "");
    EXPECT_EQ(card["countText"].toString(), "");
    runTask(store.loadDetail(QStringLiteral("n1")));
    card = NoteCard::card(store.notes().first(), std::nullopt);
    EXPECT_EQ(card["previewText"].toString(), "The loom ships on Friday.");
    EXPECT_EQ(card["countText"].toString(), "1 action item");
    runTask(store.refresh());
    card = NoteCard::card(store.notes().first(), std::nullopt);
    EXPECT_EQ(card["previewText"].toString(), "The loom ships on Friday.");
    EXPECT_EQ(card["countText"].toString(), "1 action item");
}
