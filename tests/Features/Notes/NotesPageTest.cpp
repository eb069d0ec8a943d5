// The notes page in C++: the grid's rows, the card's texts, the local rows,
// the page's requests, keys, copy, delete and error line, against the
// stand-in over loopback.

#include "NotesPageFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Velto::Standin::Reply;

// ---- the grid ----

TEST(NotesGridRows, StatusBlockOrder)
{
    // The rows pin down which state wins. An error counts only while nothing is listed, and then
    // beats loading. Loading shows even beside a local recording. After a load, a search with no
    // hits reads as no match and no notes at all as empty, but one local recording is enough to
    // silence both.
    struct Case {
        const char *name;
        QString error;
        bool listEmpty, loaded;
        int shown, local;
        QString query;
        GridRow::Status want;
    } cases[] = {
        {"error wins over loading", "Boom", true, false, 0, 0, "", GridRow::Status::failed},
        {"error with notes listed shows none", "Boom", false, true, 1, 0, "", GridRow::Status::none},
        {"loading", "", true, false, 0, 0, "", GridRow::Status::loading},
        {"loading with a local recording", "", true, false, 0, 1, "", GridRow::Status::loading},
        {"no match", "", true, true, 0, 0, "zz", GridRow::Status::noMatch},
        {"no match but a local recording", "", true, true, 0, 1, "zz", GridRow::Status::none},
        {"spaces only is not searching", "", true, true, 0, 0, "   ", GridRow::Status::empty},
        {"nothing at all", "", true, true, 0, 0, "", GridRow::Status::empty},
        {"one local recording", "", true, true, 0, 1, "", GridRow::Status::none},
    };
    for (const Case &c : cases) {
        GridInputs in;
        in.error = c.error;
        in.listEmpty = c.listEmpty;
        in.loaded = c.loaded;
        for (int i = 0; i < c.shown; ++i)
            in.shown << summary(QString::number(i));
        for (int i = 0; i < c.local; ++i)
            in.local << upload(QString::number(i), UploadInfo::State::waiting, "Rec");
        in.query = c.query;
        EXPECT_EQ(NotesGrid::status(in), c.want) << c.name;
    }
    EXPECT_EQ(NotesGrid::statusButton(GridRow::Status::noMatch), "Clear");
    EXPECT_EQ(NotesGrid::statusButton(GridRow::Status::empty), "");
    EXPECT_EQ(NotesGrid::statusButton(GridRow::Status::failed), "Try again");
}

TEST(NotesGridRows, SectionsByDateOrOneCountTitleWhileSearching)
{
    GridInputs in;
    in.loaded = true;
    in.listEmpty = false;
    in.columns = 2;
    // The notes are dated from the same now that rows() is given, so the first is always of today
    // and the one 40 days older never is.
    in.now = QDateTime::currentDateTimeUtc();
    NoteSummary today = summary("t");
    today.createdAt = in.now.toMSecsSinceEpoch();
    NoteSummary old = summary("o");
    old.createdAt = in.now.addDays(-40).toMSecsSinceEpoch();
    // Three notes of today in two columns make a row of 2 and a row of 1. The older note does not
    // fill the free place: a new section starts a new row.
    in.shown = {today, today, today, old};
    QList<NoteSummary> ordered;
    QList<GridRow> rows = NotesGrid::rows(in, &ordered);
    QStringList shape;
    // end lies one past the last card, so end - begin is the number of cards in the row.
    for (const GridRow &r : rows)
        shape << (r.kind == GridRow::Kind::header ? r.title : QStringLiteral("cards %1").arg(r.end - r.begin));
    EXPECT_EQ(shape, (QStringList{"Today", "cards 2", "cards 1", "Earlier", "cards 1"}));

    // A query with more than spaces in it replaces the date sections by one title with the count.
    // rows() does not search by itself: no title here has an x, yet all four notes are counted, so
    // shown must arrive filtered.
    in.query = QStringLiteral(" x ");
    rows = NotesGrid::rows(in, &ordered);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().title, "4 notes");
    in.shown = {old};
    EXPECT_EQ(NotesGrid::rows(in, &ordered).first().title, "1 note");

    // The recordings on this computer come first, above the loading row.
    in.loaded = false;
    // listEmpty is still false and shown still holds a note; with loaded false the loading row
    // appears all the same.
    in.local = {upload("r", UploadInfo::State::waiting, "Rec")};
    rows = NotesGrid::rows(in, &ordered);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0].title, "On this computer");
    EXPECT_EQ(rows[1].kind, GridRow::Kind::local);
    EXPECT_EQ(rows[2].status, GridRow::Status::loading);
}

TEST(NotesGridRows, ColumnsByWidth)
{
    // A width of 0 still gives one column, so there is a column to put cards in before any layout.
    // The second comes exactly at 596, one more than 595; at 902 there are three, and 1180 is not
    // yet enough for the four that 1224 holds.
    const std::pair<qreal, int> cases[] = {{0, 1}, {289, 1}, {595, 1}, {596, 2}, {902, 3}, {1180, 3}, {1224, 4}};
    for (auto [width, columns] : cases)
        EXPECT_EQ(NotesGrid::columnsFor(width), columns) << width;
}

// ---- the card ----

TEST(NoteCardTexts, PreviewTable)
{
    // Tells apart a field that is missing, one that is blank and one that has text. A search hit
    // wins whatever the status; a status other than ready gives a label with a standing sentence;
    // a ready note tries its trimmed abstract, then the first takeaway with text. "This note has
    // no summary." needs both fields present and blank; if either is missing the card stays
    // silent. The last field of want is true only for words from the note itself.
    struct Case {
        const char *name;
        QString status;
        std::optional<QString> abstract;
        std::optional<QStringList> bullets;
        std::optional<QString> hit;
        NoteCard::Preview want;
    } cases[] = {
        {"hit wins", "transcribing", std::nullopt, std::nullopt, QString("line"), {QString("Found"), "line", true}},
        {"abstract", "ready", QString("  Sum \n"), std::nullopt, std::nullopt, {std::nullopt, "Sum", true}},
        {"blank abstract falls to bullets",
         "ready",
         QString(" \n "),
         QStringList{"\t", "Budget: approved"},
         std::nullopt,
         {std::nullopt, "Budget: approved", true}},
        {"no summary",
         "ready",
         QString(),
         QStringList{" "},
         std::nullopt,
         {std::nullopt, "This note has no summary.", false}},
        {"a record without the abstract says nothing",
         "ready",
         std::nullopt,
         QStringList{" "},
         std::nullopt,
         {std::nullopt, "", false}},
        {"a record without takeaways says nothing",
         "ready",
         QString(" "),
         std::nullopt,
         std::nullopt,
         {std::nullopt, "", false}},
        {"failed",
         "failed",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {QString("Not transcribed"), "Velto could not transcribe this recording. Open it to try again.", false}},
        {"uploaded",
         "uploaded",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {QString("Transcribing"), "The summary lands here once this note finishes processing.", false}},
        {"relating",
         "relating",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {QString("Writing notes"), "The summary lands here once this note finishes processing.", false}},
        {"capitals read as unknown",
         "READY",
         QString("x"),
         std::nullopt,
         std::nullopt,
         {QString("Processing"), "The summary lands here once this note finishes processing.", false}},
    };
    for (const Case &c : cases) {
        NoteSummary n = summary("a", c.status);
        n.abstract = c.abstract;
        n.summaryBullets = c.bullets;
        EXPECT_EQ(NoteCard::preview(n, c.hit), c.want) << c.name;
    }
    EXPECT_EQ(NoteCard::joined(Takeaway(QStringLiteral("Budget approved \u2014 Marketing gets 40 % more"))),
              QStringLiteral("Budget approved. Marketing gets 40 % more"));
    EXPECT_EQ(NoteCard::joined(Takeaway(QStringLiteral("Next step, \u2014 send the deck"))),
              QStringLiteral("Next step: send the deck"));
}

TEST(NoteCardTexts, TitleColourOutlineFooterAndDate)
{
    const DateLabels::Context ctx = context();
    NoteSummary untitled = summary("a");
    // A missing title and one of spaces both read "Untitled recording", but only the missing one
    // is dimmed.
    untitled.title.reset();
    QVariantMap card = NoteCard::card(untitled, std::nullopt, {}, ctx);
    EXPECT_EQ(card["title"].toString(), "Untitled recording");
    EXPECT_TRUE(card["titleDim"].toBool());
    NoteSummary blank = summary("b");
    blank.title = QStringLiteral("   ");
    card = NoteCard::card(blank, std::nullopt, {}, ctx);
    EXPECT_EQ(card["title"].toString(), "Untitled recording");
    EXPECT_FALSE(card["titleDim"].toBool());
    EXPECT_FALSE(card["bright"].toBool());
    EXPECT_EQ(card["countText"].toString(), "") << "a record without the count says nothing of items";
    // 0 is a known count and gets a sentence; an unset count gives no text at all.
    blank.openItemsCount = 0;
    EXPECT_EQ(NoteCard::card(blank, std::nullopt, {}, ctx)["countText"].toString(), "No action items");
    // The status is matched with its case: "ready" gives a card that is not bright, while "READY"
    // counts as unknown and gives a bright one.
    EXPECT_TRUE(NoteCard::card(summary("c", "READY"), std::nullopt, {}, ctx)["bright"].toBool());

    EXPECT_EQ(NoteCard::actionItemsText(1), "1 action item");
    EXPECT_EQ(NoteCard::actionItemsText(12), "12 action items");

    // The context's now is in 2026, so December 31, 2025 carries its year though it is only three
    // days before January 3, which does not.
    const qint64 lastYear = QDateTime(QDate(2025, 12, 31), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 thisYear = QDateTime(QDate(2026, 1, 3), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    EXPECT_EQ(NoteCard::shortDate(lastYear, ctx), "Dec 31, 2025");
    EXPECT_EQ(NoteCard::shortDate(thisYear, ctx), "Jan 3");
}

// ---- recordings on this computer ----

TEST(LocalRecordingRows, FilterMetaAndBar)
{
    // The query is trimmed and compared without regard to case, so SYNC between spaces and a tab
    // finds "Weekly Sync" and "Sync again". A query of spaces only is no filter and keeps all 3.
    const QList<UploadItem> items{upload("1", UploadInfo::State::waiting, "Weekly Sync"),
                                  upload("2", UploadInfo::State::failed, "Lunch"),
                                  upload("3", UploadInfo::State::uploading, "Sync again")};
    QStringList kept;
    for (const UploadItem &i : LocalRecordings::filter(items, QStringLiteral("  SYNC\t")))
        kept << i.id;
    EXPECT_EQ(kept, (QStringList{"1", "3"}));
    EXPECT_EQ(LocalRecordings::filter(items, QStringLiteral("   ")).size(), 3);

    const DateLabels::Context ctx = context();
    UploadItem it = items[0];
    EXPECT_EQ(LocalRecordings::meta(it, ctx), "02:07"); // twelve-hour locale, no AM/PM
    // Before a length is set the time stands alone. The change to hours comes at 3600000 ms
    // exactly: a second less is 59:59. Minutes are padded to two digits, hours are not.
    const std::pair<qint64, QString> lengths[] = {{3599000, "59:59"}, {3600000, "1:00:00"}, {5000, "00:05"}};
    for (const auto &[ms, text] : lengths) {
        it.durationMs = ms;
        EXPECT_EQ(LocalRecordings::meta(it, ctx), QString::fromUtf8("02:07 · ") + text);
    }
    // A total of 0 must not be divided by and gives an empty bar; 50 sent of 10 would be 5.0 and
    // is held at a full bar.
    EXPECT_EQ(LocalRecordings::fraction(upload("x", UploadInfo::State::uploading, "", 5, 0)), 0.0);
    EXPECT_EQ(LocalRecordings::fraction(upload("x", UploadInfo::State::uploading, "", 50, 10)), 1.0);
}

TEST_F(NotesPageTest, LocalRowsCarryTheCentresWordsButtonAndBar)
{
    uploads->apply({upload("1", UploadInfo::State::uploading, "A", 42, 100),
                    upload("2", UploadInfo::State::failed, "B"), upload("3", UploadInfo::State::waiting, "C")},
                   1);
    QVariantList rows;
    for (qsizetype i = 0; i < uploads->pending().size(); ++i)
        rows << LocalRecordings::row(uploads->pending()[i], *uploads, i == 2);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["label"].toString(), "Uploading 42%");
    EXPECT_TRUE(rows[0].toMap()["showsBar"].toBool());
    EXPECT_EQ(rows[0].toMap()["action"].toString(), "");
    EXPECT_EQ(rows[1].toMap()["label"].toString(), "Could not upload");
    EXPECT_TRUE(rows[1].toMap()["labelStrong"].toBool());
    EXPECT_EQ(rows[1].toMap()["action"].toString(), "Retry");
    EXPECT_FALSE(rows[1].toMap()["showsBar"].toBool());
    EXPECT_FALSE(rows[1].toMap()["last"].toBool());
    EXPECT_TRUE(rows[2].toMap()["last"].toBool());

    // The id becomes a folder name under the recordings root. "../x" would lead out of that root
    // and is refused, so only the first call is in the list.
    model->revealRecording("2");
    model->revealRecording("../x");
    EXPECT_EQ(reveal.revealed, QStringList{QDir(root()).filePath("2")});
}

// ---- the page ----

TEST_F(NotesPageTest, ContextMenuWithAndWithoutALocalFolder)
{
    load({noteJson("a", "ready"), noteJson("b", "ready")});
    // Note b now has a local folder, rec1, which is what puts reveal in its menu and not in that
    // of a.
    recordingOf("rec1", "b");
    auto keys = [&](const QString &id) {
        QStringList out;
        for (const QVariant &e : model->menu(id))
            out << e.toMap()["key"].toString();
        return out;
    };
    EXPECT_EQ(keys("a"), (QStringList{"rename", "copy", "web", "separator", "delete"}));
    EXPECT_EQ(keys("b"), (QStringList{"rename", "copy", "reveal", "web", "separator", "delete"}));
    EXPECT_EQ(model->menu("b")[3].toMap()["title"].toString(), "Open on the web") << "a bare address names no place";

    model->menuAction("b", "reveal");
    EXPECT_EQ(reveal.revealed, QStringList{QDir(root()).filePath("rec1")});
    EXPECT_EQ(host->revealFailure(), "");

    // No file manager could show it: the page says so and offers the path.
    reveal.fails = true;
    QSignalSpy failure(host.get(), &NotesPageHost::revealFailureChanged);
    model->menuAction("b", "reveal");
    EXPECT_EQ(host->revealFailure(), "No file manager could show the recording. Copy its folder's path?");
    host->copyRevealFolder();
    EXPECT_EQ(clipboard.text, QDir(root()).filePath("rec1"));
    EXPECT_EQ(host->revealFailure(), "");
    model->revealRecording("rec1");
    EXPECT_NE(host->revealFailure(), "");
    host->dismissRevealFailure();
    EXPECT_EQ(host->revealFailure(), "");
    // Four changes: set by the failed menu action, cleared by the copy, set again by
    // revealRecording() and cleared by the dismissal.
    EXPECT_EQ(failure.count(), 4);
    reveal.fails = false;

    model->menuAction("a", "web");
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].path().endsWith("/dashboard/notes/a"));
}

TEST_F(NotesPageTest, RequestsOpenWithAWayBackAndAMoment)
{
    load({noteJson("a", "ready", 1700000000000, {{"meetingPlatform", "zoom"}, {"durationMs", 60000}})});
    server.on("GET", "/v1/notes/a/audio",
              Reply::json(QJsonObject{{"url", server.baseUrl().toString() + "/audio.m4a"},
                                      {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 3600000}}));
    detail("a", noteJson("a", "ready"));
    model->appear();
    model->setQuery("zz");

    // The request is used up at once, inside this call: the old search is cleared, note a opens
    // and the page it came from becomes the way back. The moment, 5000, also has the recording
    // loaded, which takes a round trip to the server and is waited for.
    navigation.setNoteRequest(NoteRequest{"a", 5000, Page::tasks});
    EXPECT_FALSE(navigation.noteRequest().has_value());
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->openID(), "a");
    EXPECT_EQ(navigation.openNoteID(), "a");
    EXPECT_EQ(model->backLabel(), "Tasks");
    ASSERT_TRUE(waitUntil([&] { return player->noteId() == "a"; }));
    EXPECT_EQ(player->title(), QString::fromUtf8("Note a \u00B7 Zoom"));

    model->back();
    EXPECT_EQ(navigation.page(), Page::tasks);
    EXPECT_EQ(navigation.openNoteID(), std::nullopt);
    EXPECT_EQ(NotesPageModel::backLabelFor(std::nullopt), "All notes");
    EXPECT_EQ(NotesPageModel::backLabelFor(Page::admin), "Admin dashboard");

    // From the grid, back stays on the list.
    navigation.setPage(Page::notes);
    model->menuAction("a", "open");
    model->back();
    EXPECT_EQ(navigation.page(), Page::notes);
}

TEST_F(NotesPageTest, AnAddressThatFailedToPlayIsAskedForAgainNotKept)
{
    load({noteJson("a", "ready", 1700000000000, {{"durationMs", 60000}})});
    // Registers an answer with a new address, replacing the one before, and returns the URL the
    // player should get. Each is good for another hour, so what makes the second request necessary
    // is the failed playback and not expiry.
    const auto address = [&](const char *name) {
        server.on("GET", "/v1/notes/a/audio",
                  Reply::json(QJsonObject{{"url", server.baseUrl().toString() + "/" + name},
                                          {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 3600000}}));
        return QUrl(server.baseUrl().toString() + "/" + name);
    };
    const QUrl first = address("old.m4a");
    detail("a", noteJson("a", "ready"));
    model->appear();
    navigation.setNoteRequest(NoteRequest{"a", 0, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return mediaLog->loads.size() == 1; }));
    ASSERT_EQ(mediaLog->loads.last(), first);
    ASSERT_FALSE(mediaLog->made.isEmpty());
    ASSERT_TRUE(mediaLog->made.last());
    mediaLog->made.last()->fail("Not Found"); // the service moved its recordings meanwhile

    const QUrl fresh = address("new.m4a");
    // The same note is requested again. Its first address has an hour left and would be reused if
    // the failure had not struck it out.
    navigation.setNoteRequest(NoteRequest{"a", 0, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return mediaLog->loads.size() == 2; }));
    EXPECT_EQ(mediaLog->loads.last(), fresh) << "the address that failed was used again";
}

TEST_F(NotesPageTest, ChoosingTheNotesPageAgainReturnsToTheList)
{
    load({noteJson("a", "ready")});
    detail("a", noteJson("a", "ready"));
    model->appear();
    navigation.setNoteRequest(NoteRequest{"a", std::nullopt, Page::tasks});
    ASSERT_EQ(model->openID(), "a");
    // Set to Notes by hand, so that a wrong step back to Tasks would show in the check on the page
    // below.
    navigation.setPage(Page::notes);

    emit host->listRequested();
    EXPECT_EQ(model->openID(), std::nullopt);
    EXPECT_EQ(navigation.openNoteID(), std::nullopt);
    EXPECT_EQ(navigation.page(), Page::notes) << "the list, not the page the note was opened from";
    emit host->listRequested(); // on the list already: nothing changes
    EXPECT_EQ(model->openID(), std::nullopt);
}

TEST_F(NotesPageTest, ARequestForANoteNotListedYetOpensOnceTheRefreshUnderWayLands)
{
    load({noteJson("a", "ready")});
    // The page's own refresh is under way (slowed) when the request comes.
    slowList({noteJson("a", "ready"), noteJson("n", "ready")}, 300);
    model->appear();
    // n is in the slowed answer but not in the list loaded before, so the request cannot be met
    // yet and has to be kept until that answer is in.
    navigation.setNoteRequest(NoteRequest{"n", std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return model->openID() == std::optional<QString>("n"); }));

    // A note that never comes is dropped without a word.
    navigation.setNoteRequest(NoteRequest{"ghost", std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    EXPECT_EQ(model->openID(), "n");
    EXPECT_FALSE(store->lastError().has_value());
}

TEST_F(NotesPageTest, AListOnScreenThatStartsOverFetchesAgainAndSaysWhyWhenItCant)
{
    load({noteJson("a", "ready")});
    model->appear();
    ASSERT_TRUE(waitUntil([&] { return store->loaded() && !store->loading(); }));
    // Done means that nothing is being fetched and there is something to show for it: a list or a
    // reason. Not loading alone could also hold right after reset(), before a new fetch.
    const auto settled = [&] { return !store->loading() && (store->loaded() || !store->error().isEmpty()); };

    // The store starts over (a change of user) while the service is away:
    // the list on screen looks again and says why it has nothing.
    server.on("GET", "/v1/notes", Reply::json(QJsonObject{{"detail", "down"}}, 503));
    // Counted before the reset, to prove that the list asked the service again and did not just
    // keep an old error.
    const qsizetype asked = server.requests("GET", "/v1/notes").size();
    store->reset();
    ASSERT_TRUE(waitUntil(settled, 20s)) << "the list said it was fetching with nothing fetching";
    EXPECT_GT(server.requests("GET", "/v1/notes").size(), asked);
    EXPECT_FALSE(store->loaded());
    EXPECT_FALSE(store->error().isEmpty());

    // The service is back: "Try again" brings the list.
    list({noteJson("a", "ready"), noteJson("b", "ready")});
    model->retryLoad();
    ASSERT_TRUE(waitUntil([&] { return store->loaded() && !store->loading(); }, 20s));
    EXPECT_EQ(store->count(), 2);

    // A refresh cut short by the store starting over is begun again too.
    slowList({noteJson("c", "ready")}, 300);
    store->reset();
    // The fetch must really be under way, or the second reset() would have nothing to cut short.
    ASSERT_TRUE(waitUntil([&] { return store->loading(); }));
    store->reset();
    ASSERT_TRUE(waitUntil([&] { return store->loaded() && !store->loading(); }, 20s));
    EXPECT_EQ(store->count(), 1);
}

TEST_F(NotesPageTest, ReadOnlyFollowsForeignThenTheDetailsAccess)
{
    load({noteJson("a", "ready")});
    EXPECT_FALSE(model->readOnly());
    NoteSummary member = summary("m");
    // The store knows m without it being in the loaded list, which makes it foreign and read-only
    // for now.
    store->remember(member);
    // Slowed by 200 ms so that the first checks come before the detail, whose owner access then
    // lifts the read-only state.
    detail("m", noteJson("m", "ready", 0, {{"access", "owner"}}), 200);
    model->show("m");
    EXPECT_TRUE(model->readOnly());
    EXPECT_FALSE(model->keyRename());
    EXPECT_FALSE(model->keyDelete());
    ASSERT_TRUE(waitUntil([&] { return store->detail("m").has_value(); }));
    EXPECT_FALSE(model->readOnly());
}

TEST_F(NotesPageTest, KeysExistOnlyInTheirStates)
{
    load({noteJson("a", "ready"), noteJson("b", "ready"), noteJson("c", "ready")});
    detail("a", noteJson("a", "ready"));
    detail("b", noteJson("b", "ready"));
    detail("c", noteJson("c", "ready"));
    EXPECT_FALSE(model->keyBack());
    EXPECT_FALSE(model->keyMove());
    EXPECT_FALSE(model->keySpace());
    model->show("a");
    EXPECT_TRUE(model->keyBack() && model->keyMove() && model->keyNote() && model->keyRename() && model->keyDelete());

    // Expected values run in the order back, move, note, rename, delete. A dialog shuts off all
    // five. Renaming, the find field and the ask box shut off only move and delete.
    struct Flag {
        const char *name;
        std::function<void(bool)> set;
        bool back, move, note, rename, del;
    } flags[] = {
        {"dialog", [&](bool on) { model->setDialogOpen(on); }, false, false, false, false, false},
        {"renaming", [&](bool on) { model->setRenaming(on); }, true, false, true, true, false},
        {"find focus", [&](bool on) { model->setFindFocus(on); }, true, false, true, true, false},
        {"ask box", [&](bool on) { ask->setNoteBoxFocused(on); }, true, false, true, true, false},
    };
    for (const Flag &f : flags) {
        f.set(true);
        EXPECT_EQ(model->keyBack(), f.back) << f.name;
        EXPECT_EQ(model->keyMove(), f.move) << f.name;
        EXPECT_EQ(model->keyNote(), f.note) << f.name;
        EXPECT_EQ(model->keyRename(), f.rename) << f.name;
        EXPECT_EQ(model->keyDelete(), f.del) << f.name;
        f.set(false);
    }

    // Stepping clamps at both ends and is refused while confirming.
    model->move(-1);
    EXPECT_EQ(model->openID(), "a");
    // From the first of three notes, 5 steps would pass the end; it stops at the last.
    model->move(5);
    EXPECT_EQ(model->openID(), "c");
    model->askDelete("c");
    model->move(-1);
    EXPECT_EQ(model->openID(), "c");
    model->cancelDelete();
    // The search leaves only note a in the list, so the open note c has no place to step from and
    // stays.
    model->setQuery("Note a");
    model->move(-1);
    EXPECT_EQ(model->openID(), "c");
    model->setQuery("");

    // Renaming swallows back and delete.
    model->setRenaming(true);
    // keyBack() is true while renaming, but backKey() does not leave the note then.
    model->backKey();
    EXPECT_EQ(model->openID(), "c");
    model->setRenaming(false);

    // Ctrl+T toggles; any other tab goes to Notes.
    model->toggleTab();
    EXPECT_EQ(model->tab(), "Transcript");
    model->setTab("Other");
    model->toggleTab();
    EXPECT_EQ(model->tab(), "Notes");

    // Space only with a recording loaded.
    EXPECT_FALSE(model->keySpace());
}

TEST_F(NotesPageTest, FindKeysThreeBranches)
{
    load({noteJson("a", "ready"), noteJson("t", "ready")});
    detail("a", noteJson("a", "ready"));
    detail("t", noteJson("t", "ready", 0,
                         {{"transcriptJson", QJsonObject{{"utterances", QJsonArray{QJsonObject{{"text", "hi"}}}}}}}));
    EXPECT_EQ(model->findAction(), NotesPageModel::FindResult::focusSearch);
    // Clears the focus this call gave, so that the check after going back to the search sees a new
    // one.
    model->setSearchFocus(false);

    model->show("t");
    ASSERT_TRUE(waitUntil([&] { return store->detail("t").has_value(); }));
    // openFind needs both: the Transcript tab and a detail that has utterances.
    model->setTab("Transcript");
    EXPECT_EQ(model->findAction(), NotesPageModel::FindResult::openFind);
    EXPECT_TRUE(model->findOpen());
    EXPECT_TRUE(model->findFocus());

    // The same note on the Notes tab: the find key now leaves the note and puts the focus in the
    // list's search.
    model->setTab("Notes");
    EXPECT_EQ(model->findAction(), NotesPageModel::FindResult::backToSearch);
    EXPECT_EQ(model->openID(), std::nullopt);
    EXPECT_TRUE(model->searchFocus());

    model->show("a");
    model->setTab("Transcript");
    // The detail is in by now, so the result rests on there being no transcript in it and not on a
    // load still under way.
    ASSERT_TRUE(waitUntil([&] { return store->detail("a").has_value(); }));
    EXPECT_EQ(model->findAction(), NotesPageModel::FindResult::backToSearch);
}

TEST_F(NotesPageTest, CopyRightAfterOpeningWaitsForTheLoadUnderWay)
{
    load({noteJson("a", "ready"), noteJson("x", "ready")});
    // The detail is titled "Plan" while the list says "Note a": copied text that starts with Plan
    // can only come from the detail that the load brought in.
    detail("a", noteJson("a", "ready", 0, {{"title", "Plan"}}), 300);
    model->show("a");
    ASSERT_TRUE(store->isDetailLoading("a"));
    runTask(model->copy(*store->summary("a")));
    ASSERT_TRUE(clipboard.text.has_value());
    EXPECT_TRUE(clipboard.text->startsWith("Plan"));
    EXPECT_EQ(store->notice(), "Copied the notes");

    // A detail that cannot load copies nothing and says nothing.
    clipboard.text.reset();
    store->setNotice(std::nullopt);
    server.on("GET", "/v1/notes/x", Reply::json(QJsonObject{}, 500));
    runTask(model->copy(*store->summary("x")));
    EXPECT_FALSE(clipboard.text.has_value());
    EXPECT_FALSE(store->notice().has_value());
}

TEST_F(NotesPageTest, DeletingClosesThePlayerGoesBackAndRemovesTheLocalRecording)
{
    load({noteJson("a", "ready"), noteJson("b", "ready")});
    recordingOf("rec-a", "a");
    detail("a", noteJson("a", "ready"));
    server.on("DELETE", "/v1/notes/a", Reply::json(QJsonObject{}));
    // The player has to hold the very note being deleted; the second half shows that another
    // note's player is left alone.
    player->play("a", "A", QUrl(server.baseUrl().toString() + "/a.m4a"));
    navigation.setPage(Page::notes);
    // Set before the page appears: the request waits in navigation until appear() takes it up and
    // opens the note.
    navigation.setNoteRequest(NoteRequest{"a", std::nullopt, Page::tasks});
    model->appear();
    ASSERT_EQ(model->openID(), "a");

    model->deleteKey();
    ASSERT_TRUE(model->deletePending());
    EXPECT_EQ(model->deleteTitle(), "Delete \"Note a\"?");
    EXPECT_TRUE(model->deleteText().startsWith("It goes from this computer, "));
    // The question, the note and the player are all closed within this call. The local folder goes
    // later, only after the service has agreed, so its removal is waited for.
    model->confirmDelete();
    // Before the service answers: closed, back, player stopped.
    EXPECT_FALSE(model->deletePending());
    EXPECT_EQ(model->openID(), std::nullopt);
    EXPECT_EQ(navigation.page(), Page::tasks);
    EXPECT_TRUE(player->noteId().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !QDir(root() + "/rec-a").exists(); }));

    // A refused deletion keeps the folder and leaves another note's player.
    recordingOf("rec-b", "b");
    player->play("a2", "A2", QUrl(server.baseUrl().toString() + "/a2.m4a"));
    server.on("DELETE", "/v1/notes/b", Reply::json(QJsonObject{{"message", "Nope, not now"}}, 500));
    model->askDelete("b");
    model->confirmDelete();
    EXPECT_EQ(player->noteId(), "a2");
    // The service's refusal has to be in first, otherwise finding the folder would say nothing
    // about a refused deletion.
    ASSERT_TRUE(waitUntil([&] { return store->lastError().has_value(); }));
    EXPECT_TRUE(QDir(root() + "/rec-b").exists());
}

TEST_F(NotesPageTest, ErrorLineWaitsInFullAndANewMessageGetsItsOwnWait)
{
    model->appear();
    store->setNotice(QStringLiteral("Copied the notes"));
    EXPECT_EQ(model->lineText(), "Copied the notes");
    // A notice lasts 2000 ms: still there at 1999, gone 1 ms later.
    clock.advance(1999ms);
    EXPECT_TRUE(store->notice().has_value());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !store->notice().has_value(); }));

    store->setLastError(QStringLiteral("First"));
    // An error lasts 6000 ms. First has used 5000 when Second comes; 1500 more makes 6500, past
    // the end of First, yet Second stays because its own wait began at 0. Another 4500 brings it
    // to 1500 + 4500 = 6000 and it is cleared.
    clock.advance(5000ms);
    store->setLastError(QStringLiteral("Second"));
    clock.advance(1500ms);
    // The first wait was cut short: it cleared nothing.
    EXPECT_EQ(store->lastError(), "Second");
    // With both set the line shows the error, even though the notice came last.
    store->setNotice(QStringLiteral("n"));
    EXPECT_TRUE(model->lineIsError());
    clock.advance(4500ms);
    ASSERT_TRUE(waitUntil([&] { return !store->lastError().has_value(); }));
    EXPECT_FALSE(store->notice().has_value());

    store->setLastError(QStringLiteral("x"));
    model->dismissError();
    EXPECT_FALSE(store->lastError().has_value());
}

TEST_F(NotesPageTest, ShownLeavesOutPendingUploadsAndTheGridFollows)
{
    load({noteJson("a", "ready"), noteJson("b", "ready")});
    UploadItem up = upload("r", UploadInfo::State::uploading, "Rec");
    // Ties the upload to note b, which the page then leaves out of the listed notes while the
    // upload is pending, so the recording shows as a local row and not twice.
    up.upload.noteId = "b";
    uploads->apply({up}, 1);
    QStringList ids;
    for (const NoteSummary &n : model->shown())
        ids << n.id;
    EXPECT_EQ(ids, QStringList{"a"});
    const QList<GridRow> &rows = model->grid()->gridRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0].title, "On this computer");
}

TEST_F(NotesPageTest, TheStandInServesTheWebPageANoteOpensOn)
{
    Standin::installNotes(server, std::make_shared<Standin::NotesBook>(), Standin::bearerOwner("t", "owner"));
    // An id with a character that is special in HTML: it must survive in the opened address and
    // come back escaped in the page.
    model->menuAction("x<y", "web");
    ASSERT_EQ(opener.opened.size(), 1);
    Platform::HttpRequest get;
    get.url = opener.opened.first();
    const Platform::HttpResponse page = runTask(transport.send(get));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Note x&lt;y"));
    // The path without an id names no note and must not be served as a page.
    get.url = QUrl(server.baseUrl().toString() + "/dashboard/notes/");
    EXPECT_EQ(runTask(transport.send(get)).status, 404);
}
