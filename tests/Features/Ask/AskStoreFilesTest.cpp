/*
 * Exercises attaching files to a question against a local service: the checks made when files are
 * picked, the create, PUT and mark-uploaded steps, and what a chip shows when one of them fails.
 * Tests write files into a temporary directory, hand their URLs to attach(), wait until no upload
 * is running, then compare the store's pending chips with the requests the server recorded.
 * Scripted replies have to be queued before attach(), since that call sets the uploads going. One
 * test reads files through AttachmentFile alone, to pin the size limit at its exact byte.
 */
#include "AskStoreFixture.h"

#include "Features/Ask/AttachmentFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <sys/stat.h>

using namespace Velto;
using namespace Velto::Testing;
using Standin::ChatService;
using Standin::Reply;
using Kind = AskUpload::State::Kind;

namespace {

// Adds a temporary directory to the store fixture. It is removed with its files when the fixture
// is destroyed, so names can be reused from test to test.
class AskFilesTest : public AskStoreTest {
protected:
    // Writes the bytes under the name and returns the kind of URL attach() takes. Opening for
    // writing truncates a file already there. The local QFile closes on return, which flushes the
    // bytes before anything reads them.
    QUrl file(const QString &name, const QByteArray &bytes = "Agenda\n")
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    /// A sparse file of `size` bytes: cheap, and read like any other.
    QUrl sized(const QString &name, qint64 size)
    {
        // Writing an empty file first brings a leftover of the same name back to zero before it
        // gets its new size.
        const QUrl url = file(name, QByteArray());
        QFile f(url.toLocalFile());
        EXPECT_TRUE(f.resize(size));
        return url;
    }
    // Waits for the uploads to end either way: a failed chip counts as settled too, so callers
    // check the states themselves.
    bool settled(const AskStore &store)
    {
        return waitUntil([&] { return !store.uploading(); });
    }
    QTemporaryDir dir;
};

// The notices are compared as whole sentences, so a change of wording in the store has to be made
// here as well.
const QString kTypeNotice =
    QStringLiteral("We can't read that file type. Try a PDF, Word (.docx), text, Markdown, or CSV.");
const QString kRoomNotice = QStringLiteral("You can attach up to 5 files per conversation.");

} // namespace

TEST_F(AskFilesTest, FilesUploadInThreeStepsAndGoWithTheNextQuestion)
{
    AskStore store(api());
    const QByteArray agenda = "# Agenda\n- the table\n";
    // The upper-case .MD checks that the type is chosen whatever the case of the extension; it
    // must come out as text/markdown below.
    store.attach({file(QStringLiteral("agenda.MD"), agenda), file(QStringLiteral("numbers.csv"), "a,b\n1,2\n")});
    // Both chips are there as soon as attach() returns, while their uploads are still running.
    ASSERT_EQ(store.pending().size(), 2);
    EXPECT_TRUE(store.uploading());
    EXPECT_EQ(store.pending()[0].name, QStringLiteral("agenda.MD"));
    EXPECT_EQ(store.pending()[0].size, agenda.size());
    store.send(QStringLiteral("Too early")); // an upload is still on its way
    EXPECT_TRUE(store.conversations().isEmpty());
    ASSERT_TRUE(settled(store));
    for (const AskUpload &u : store.pending())
        EXPECT_EQ(u.state.kind, Kind::ready) << u.state.text.toStdString();

    // The two upload side by side, so their requests come in either order.
    QHash<QString, QJsonObject> created;
    for (const QJsonObject &body : bodies("POST", QStringLiteral("/v1/chat/attachments")))
        created.insert(body.value("filename").toString(), body);
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created["agenda.MD"].value("contentType").toString(), QStringLiteral("text/markdown"));
    EXPECT_EQ(created["agenda.MD"].value("sizeBytes").toInt(), agenda.size());
    EXPECT_EQ(created["numbers.csv"].value("contentType").toString(), QStringLiteral("text/csv"));
    // Read only after the uploads have settled, when the service has given the chip its id.
    const QString id = *store.pending()[0].serverID;
    EXPECT_EQ(chat->uploaded(id), agenda);
    // The stand-in refuses a PUT that carries a token; these carried only
    // the service's content type.
    int puts = 0;
    for (const auto &put : server.requests()) {
        if (put.method != "PUT")
            continue;
        ++puts;
        EXPECT_FALSE(put.hasHeader("Authorization"));
        EXPECT_EQ(put.header("Content-Type"),
                  put.body == agenda ? QByteArray("text/markdown") : QByteArray("text/csv"));
    }
    // Guards the loop above, whose expectations would pass unchecked if no PUT had been recorded.
    EXPECT_EQ(puts, 2);

    store.send(QStringLiteral("What is in my agenda?"));
    ASSERT_TRUE(answered(store, QStringLiteral("page"), 0));
    const auto asked = bodies("POST", QStringLiteral("/v1/chat"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value("attachmentIds").toArray().size(), 2);
    // The first id is the first chip's, whichever of the two uploads ended first.
    EXPECT_EQ(asked[0].value("attachmentIds").toArray()[0].toString(), id);
    EXPECT_TRUE(store.pending().isEmpty());
    ASSERT_EQ(store.page().files.size(), 2);
    EXPECT_EQ(store.page().files[0].name, QStringLiteral("agenda.MD"));
    // Files already sent go on taking up room: 5 per conversation less the 2 sent leaves 3, though
    // no chip is pending any more.
    EXPECT_EQ(store.room(), 3);
    EXPECT_TRUE(store.page().turns[0].text.startsWith(QStringLiteral("I read agenda.MD, numbers.csv.")));
}

TEST_F(AskFilesTest, EachCheckSetsItsNotice)
{
    struct Case {
        const char *name;
        QList<QUrl> files;
        int accepted;
        QString notice;
    };
    const QUrl pdf = file(QStringLiteral("Report.PDF"));
    const QList<QUrl> six{file("1.txt"), file("2.txt"), file("3.txt"), file("4.txt"), file("5.txt"), file("6.txt")};
    // Files that pass are taken even when others in the same call are refused: of three with one
    // good, one chip appears and the type notice is set; of six, five are taken. The last row
    // refuses both its files but shows a single notice, the one about size.
    const Case cases[] = {
        {"upper-case pdf", {pdf}, 1, {}},
        {"unknown type beside a good one", {file("a.pages"), file("noext"), pdf}, 1, kTypeNotice},
        {"six files", six, 5, kRoomNotice},
        {"exactly 10 MiB", {sized("exact.txt", AskStore::maxFileBytes)}, 1, {}},
        {"one byte over, after an unknown type",
         {file("b.pages"), sized("big.txt", AskStore::maxFileBytes + 1)},
         0,
         QStringLiteral("\"big.txt\" is over the 10 MB limit.")},
    };
    for (const Case &c : cases) {
        // A new store for each row, so that chips and notices of one row cannot count in the next.
        AskStore store(api());
        store.attach(c.files);
        EXPECT_EQ(store.pending().size(), c.accepted) << c.name;
        EXPECT_EQ(store.noticeText(), c.notice) << c.name;
        // This loop does not wait for the uploads to settle, so the chips are dropped before the
        // store goes away.
        store.discardPending();
    }
}

TEST_F(AskFilesTest, EachFailureShowsItsChipText)
{
    struct Case {
        const char *name;
        std::function<void()> script;
        QString file;
        QString chip;
    };
    // Answers the next create request with the given upload address. That address decides where
    // the PUT goes, so a row can steer this step while the rest of the service stays as it is.
    const auto created = [this](const QString &url) {
        server.once("POST", QStringLiteral("/v1/chat/attachments"),
                    Reply::json(QJsonObject{
                        {"id", "att_x"}, {"contentType", "text/plain"}, {"upload", QJsonObject{{"url", url}}}}));
    };
    // The rows follow the steps of an upload: create refused, an address the store will not use,
    // the PUT refused, mark-uploaded refused, and a file that arrived but could not be read. Where
    // a refusal of the first or last step carries a message, the chip shows it; a bare one gets
    // the store's own sentence.
    const Case cases[] = {
        {"create refused with a message",
         [&] { chat->fail(ChatService::Route::create, 500, QStringLiteral("Storage is full.")); }, "a.txt",
         QStringLiteral("Storage is full.")},
        {"create refused bare", [&] { chat->fail(ChatService::Route::create, 503); }, "b.txt",
         QStringLiteral("Couldn't start that upload.")},
        {"address not a URL", [&] { created(QStringLiteral("::not a url")); }, "c.txt",
         QStringLiteral("Couldn't start that upload.")},
        {"plain http to another host", [&] { created(QStringLiteral("http://example.com/put")); }, "d.txt",
         QStringLiteral("Couldn't start that upload.")},
        {"PUT answered 404", [&] { created(server.baseUrl().toString() + QStringLiteral("/nowhere")); }, "e.txt",
         QStringLiteral("Couldn't upload that file. Try again.")},
        {"mark-uploaded refused", [&] { chat->fail(ChatService::Route::uploaded, 500, QStringLiteral("Try later.")); },
         "f.txt", QStringLiteral("Try later.")},
        {"service could not read it", [] {}, QString::fromUtf8(ChatService::unreadableName),
         QStringLiteral("That PDF has no text we can read.")},
    };
    for (const Case &c : cases) {
        AskStore store(api());
        // Has to run before attach(), which starts the create request that the script is meant
        // for.
        c.script();
        store.attach({file(c.file)});
        ASSERT_TRUE(settled(store)) << c.name;
        ASSERT_EQ(store.pending().size(), 1) << c.name;
        EXPECT_EQ(store.pending()[0].state, AskUpload::State::failed(c.chip)) << c.name;
        // A failed chip still counts, and is neither sent nor removed.
        EXPECT_EQ(store.room(), 4) << c.name;
    }
    EXPECT_TRUE(server.requests("PUT", QStringLiteral("/put")).isEmpty());
}

TEST_F(AskFilesTest, OnlyRegularFilesAreReadAndNeverPastTheLimit)
{
    AskStore store(api());
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    // The pipe's .txt name passes the type check. Opening a pipe for reading blocks while it has
    // no writer, so code that simply opened the path would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    store.attach({QUrl::fromLocalFile(fifo)});
    ASSERT_EQ(store.pending().size(), 1);
    EXPECT_EQ(store.pending()[0].size, 0);
    ASSERT_TRUE(settled(store));
    EXPECT_EQ(store.pending()[0].state, AskUpload::State::failed(QStringLiteral("Couldn't start that upload.")));
    // The chip fails before the create step, so no attachment is left on the service.
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/v1/chat/attachments")).isEmpty());
}

TEST_F(AskFilesTest, AFileIsReadUpToTheLimitWhateverItsSizeSaidBefore)
{
    struct Case {
        const char *name;
        qint64 size;
        AttachmentFile::Kind kind;
    };
    const Case cases[] = {
        {"empty", 0, AttachmentFile::Kind::read},
        {"at the limit", AskStore::maxFileBytes, AttachmentFile::Kind::read},
        // A file that grew after its size was checked.
        {"one byte over", AskStore::maxFileBytes + 1, AttachmentFile::Kind::tooLarge},
        {"far over", 4 * AskStore::maxFileBytes, AttachmentFile::Kind::tooLarge},
    };
    for (const Case &c : cases) {
        const AttachmentFile read =
            AttachmentFile::read(sized(QStringLiteral("f.txt"), c.size).toLocalFile(), AskStore::maxFileBytes);
        EXPECT_EQ(read.kind, c.kind) << c.name;
        // A file that is too large yields no bytes at all, rather than the part that fits: at the
        // limit plus one the expected size is 0.
        EXPECT_EQ(read.bytes.size(), c.kind == AttachmentFile::Kind::read ? c.size : 0) << c.name;
    }
    EXPECT_EQ(AttachmentFile::read(dir.path(), AskStore::maxFileBytes).kind, AttachmentFile::Kind::unreadable);
    EXPECT_EQ(AttachmentFile::read(dir.filePath("missing.txt"), AskStore::maxFileBytes).kind,
              AttachmentFile::Kind::unreadable);
}

TEST_F(AskFilesTest, AChipRemovedWhileCreatedLeavesNothingBehind)
{
    AskStore store(api());
    Reply slow = Reply::json(QJsonObject{{"id", "att_late"},
                                         {"contentType", "text/plain"},
                                         {"upload", QJsonObject{{"url", server.baseUrl().toString() + "/x"}}}});
    // Holds the create reply back for 150 ms, which leaves time to remove the chip while the
    // request is under way.
    slow.delayMs = 150;
    server.once("POST", QStringLiteral("/v1/chat/attachments"), slow);
    store.attach({file(QStringLiteral("late.txt"))});
    // The request has to reach the server first; removing the chip earlier could test a create
    // that was never sent.
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", QStringLiteral("/v1/chat/attachments")).size() == 1; }));
    store.removeUpload(store.pending()[0].id);
    EXPECT_TRUE(store.pending().isEmpty());
    // The create reply arrives when the chip is already gone, so the store has to delete the
    // attachment itself. Otherwise the service would keep one that no chip refers to.
    ASSERT_TRUE(waitUntil(
        [&] { return server.requests("DELETE", QStringLiteral("/v1/chat/attachments/att_late")).size() == 1; }));
    EXPECT_TRUE(server.requests("PUT", QStringLiteral("/x")).isEmpty());

    // Removing a chip the service holds deletes it there; a new chat does
    // so for every chip.
    store.attach({file(QStringLiteral("one.txt")), file(QStringLiteral("two.txt"))});
    ASSERT_TRUE(settled(store));
    // Both ids are read before remove() shortens the list, after which index 0 is the second file.
    const QString one = *store.pending()[0].serverID;
    const QString two = *store.pending()[1].serverID;
    store.remove(store.pending()[0]);
    store.newChat();
    EXPECT_TRUE(store.pending().isEmpty());
    // Asks for exactly one DELETE per id: the first comes from remove(), the second from
    // newChat(), which no longer holds the first chip.
    ASSERT_TRUE(waitUntil([&] {
        return server.requests("DELETE", QStringLiteral("/v1/chat/attachments/") + one).size() == 1
               && server.requests("DELETE", QStringLiteral("/v1/chat/attachments/") + two).size() == 1;
    }));
}
