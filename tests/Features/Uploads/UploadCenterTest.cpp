/*
 * Runs the upload center over a temporary recordings folder with a scripted transport and a fake
 * clock, and checks both its words and its timing. Tests about wording and announcements hand
 * lists straight to apply() with a sequence number. Tests about launching and retrying write
 * recordings to disk, launch the center and let its queue publish the list. Queue passes finish on
 * the event loop, so those tests wait for a result, and time moves only when a test advances the
 * clock.
 */
#include "Features/Uploads/UploadCenter.h"

#include "Features/Capture/CallSource.h"
#include "Features/Uploads/UploadGate.h"
#include "Platform/Sim/ScriptedNetworkPath.h"
#include "UploadTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using State = UploadInfo::State;
using Wait = UploadInfo::Wait;

namespace {
// Builds a list entry in memory only; nothing is written to the recordings folder. Left at the
// defaults it has no note id and a total of 0 bytes.
UploadItem item(QString id, State state, QString title = QStringLiteral("Recording"), qint64 sent = 0, qint64 total = 0,
                std::optional<QString> noteId = std::nullopt)
{
    UploadItem it;
    it.id = std::move(id);
    it.title = std::move(title);
    it.upload.state = state;
    it.upload.bytesSent = sent;
    it.upload.bytesTotal = total;
    it.upload.noteId = std::move(noteId);
    return it;
}
} // namespace

// The center gets plain pointers to the clock, the network path, the call sources and the
// announcer. It is declared last and so destroyed first, while they all still exist. The root path
// is built from dir, which therefore has to come before it.
class UploadCenterTest : public ::testing::Test {
protected:
    UploadCenterTest()
    {
        QDir().mkpath(root);
        UploadCenter::Deps deps;
        deps.networkPath = &path;
        deps.clock = &clock;
        // Next to the recordings folder and not inside it, so the log directory cannot be taken
        // for a recording.
        deps.logsDir = dir.path() + QStringLiteral("/logs");
        deps.queue.callSources = &index;
        deps.done = &done;
        center = std::make_unique<UploadCenter>(root, std::make_shared<ScriptedTransport>(clock), std::move(deps));
    }

    void launch()
    {
        runTask(center->launch(7));
        // Launching starts a pass that ends later on. Waiting until one has run and none is
        // running gives the tests a steady count to measure further passes against.
        ASSERT_TRUE(waitUntil([&] { return center->queue().passes() >= 1 && !center->queue().running(); }));
    }

    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/Recordings");
    Platform::Sim::FakeClock clock;
    Platform::Sim::ScriptedNetworkPath path;
    CallSource::Index index;
    QStringList announced;
    // Collects announced ids in the fixture's list through a reference. What arrives is the id of
    // the note and not of the recording, as the test with recording "a" and note "na" shows.
    struct Announced final : UploadDone {
        explicit Announced(QStringList &ids) : ids(ids) {}
        void uploaded(const QString &id) override { ids << id; }
        QStringList &ids;
    } done{announced};
    std::unique_ptr<UploadCenter> center;
};

// One row of the text table: an entry and the surroundings it is seen in, with the words expected
// on its card and on the home page. An empty action means the card offers no button.
struct TextCase {
    const char *name;
    UploadItem item;
    bool online;
    bool signedIn;
    QString label;
    std::optional<QString> action;
    QString home;
    /// Signed in as this account (with `signedIn`).
    std::optional<QString> signedInAs = std::nullopt;
    /// The card's line on whose recording it is.
    std::optional<QString> accountLine = std::nullopt;
};

// Joins the fixture with the table's parameter, so every row gets a center, a folder and a clock
// of its own.
class UploadCenterTexts : public UploadCenterTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(UploadCenterTexts, LabelActionAndHomeLine)
{
    const TextCase &c = GetParam();
    // Comes before apply(), because launching publishes a list of its own from the still empty
    // folder.
    launch();
    path.update(c.online);
    // A row may be signed in without naming an account. Only rows that name one go on to signIn(),
    // which lets the center compare it with the recording's account.
    center->gate().setSignedIn(c.signedIn);
    if (c.signedIn && c.signedInAs)
        center->gate().signIn(*c.signedInAs);
    // Lists are taken by sequence number and an older one is ignored, so a high number keeps this
    // list ahead of what the launch published.
    center->apply({c.item}, 1000);
    EXPECT_EQ(center->accountLine(c.item), c.accountLine);
    EXPECT_EQ(center->label(c.item), c.label);
    EXPECT_EQ(center->action(c.item), c.action);
    EXPECT_EQ(center->homeLine(c.item.id), c.home);
    // An id that is not in the list gives no line at all, not an empty one.
    EXPECT_EQ(center->homeLine(QStringLiteral("nobody")), std::nullopt);
}

namespace {
// The stored reason for waiting may be missing, and it may be out of date: the label goes by the
// current connection and sign-in as well.
UploadItem waitingFor(std::optional<Wait> wait)
{
    UploadItem it = item(QStringLiteral("r"), State::waiting);
    it.upload.waitingFor = wait;
    return it;
}
// Without an error the home line ends after "It could not upload."; with one, the error follows a
// colon.
UploadItem failedWith(std::optional<QString> error)
{
    UploadItem it = item(QStringLiteral("r"), State::failed);
    it.upload.lastError = std::move(error);
    return it;
}
// Marks an entry as recorded under the account usr_kj. Signed in as usr_ada it is someone else's
// recording, signed in as usr_kj it is one's own and is treated like any other.
UploadItem katherines(UploadItem it)
{
    it.account = RecordingAccount{QStringLiteral("usr_kj"), QStringLiteral("katherine@example.com"),
                                  QStringLiteral("Katherine Johnson")};
    return it;
}
const QString kHers = QStringLiteral("Katherine Johnson's recording, waiting for them to sign in");
const QString kHersHome =
    QStringLiteral("Saved on this computer. It uploads into the notes of Katherine Johnson once they sign in.");
const QString kHersLine = QStringLiteral("Recorded while Katherine Johnson (katherine@example.com) was signed in. It "
                                         "uploads into their notes when they sign in here.");
// The three home lines for one's own waiting recordings: no connection, not signed in, and nothing
// in the way but its turn.
const QString kOffline = QStringLiteral("Saved on this computer. It uploads when you are back online.");
const QString kSignIn = QStringLiteral("Saved on this computer. It uploads once you sign in.");
const QString kMoment = QStringLiteral("Saved on this computer. Uploading in a moment.");
} // namespace

// A recording of an account that is not signed in says so first, even offline. For other waiting
// entries the present state outranks the stored reason: one that waited for the server reads as
// waiting for the sign-in once signed out. Upload now is offered only while online and signed in,
// but Retry stays on a failed entry even offline and signed out. Home says "your call" when the
// title contains "call", also inside a word, so "Recall review" counts and "Standup" does not.
INSTANTIATE_TEST_SUITE_P(
    States, UploadCenterTexts,
    ::testing::Values(
        TextCase{"offline", waitingFor(std::nullopt), false, true, QStringLiteral("Waiting for a connection"),
                 std::nullopt, kOffline},
        TextCase{"waitsForConnectionWhileOnline", waitingFor(Wait::connection), true, true,
                 QStringLiteral("Waiting for a connection"), QStringLiteral("Upload now"), kOffline},
        TextCase{"signedOut", waitingFor(Wait::server), true, false, QStringLiteral("Waiting for you to sign in"),
                 std::nullopt, kSignIn},
        // Held for the sign-in before the session came back: signed in
        // now, it is only waiting for its turn.
        TextCase{"heldForSignInWhileSignedIn", waitingFor(Wait::signIn), true, true,
                 QStringLiteral("Waiting to upload"), QStringLiteral("Upload now"), kMoment},
        TextCase{"waitsForSignIn", waitingFor(Wait::signIn), true, false, QStringLiteral("Waiting for you to sign in"),
                 std::nullopt, kSignIn},
        TextCase{"anotherAccountsRecording", katherines(waitingFor(Wait::signIn)), true, true, kHers, std::nullopt,
                 kHersHome, QStringLiteral("usr_ada"), kHersLine},
        TextCase{"anotherAccountsRecordingOffline", katherines(waitingFor(Wait::connection)), false, true, kHers,
                 std::nullopt, kHersHome, QStringLiteral("usr_ada"), kHersLine},
        TextCase{"anAccountsRecordingSignedOut", katherines(waitingFor(Wait::signIn)), true, false, kHers, std::nullopt,
                 kHersHome, std::nullopt, kHersLine},
        TextCase{"itsOwnAccountsRecording", katherines(waitingFor(Wait::signIn)), true, true,
                 QStringLiteral("Waiting to upload"), QStringLiteral("Upload now"), kMoment, QStringLiteral("usr_kj")},
        TextCase{"uploading", item(QStringLiteral("r"), State::uploading, QStringLiteral("Recall review"), 2, 3), true,
                 true, QStringLiteral("Uploading 66%"), std::nullopt, QStringLiteral("Uploading your call, 66%")},
        TextCase{"uploadingNoTotal", item(QStringLiteral("r"), State::uploading, QStringLiteral("Standup"), 5, 0), true,
                 true, QStringLiteral("Uploading 0%"), std::nullopt, QStringLiteral("Uploading your recording, 0%")},
        TextCase{"uploaded", item(QStringLiteral("r"), State::uploaded), true, true, QStringLiteral("Uploaded"),
                 std::nullopt, QStringLiteral("Uploaded. Your note is being written.")},
        TextCase{
            "failedWithError", failedWith(QStringLiteral("The recording file is missing or empty.")), false, false,
            QStringLiteral("Could not upload"), QStringLiteral("Retry"),
            QStringLiteral("Saved on this computer. It could not upload: The recording file is missing or empty.")},
        TextCase{"failedWithout", failedWith(std::nullopt), true, true, QStringLiteral("Could not upload"),
                 QStringLiteral("Retry"), QStringLiteral("Saved on this computer. It could not upload.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UploadItemPercent, WholePercentOfTheTotal)
{
    // The division is cut and not rounded: 2 of 3 is 66, and 999 of 1000 is 99, so 100 means that
    // everything was sent. More sent than the total stays at 100, and a total of zero or below
    // gives 0 instead of a division by zero.
    const QList<std::tuple<qint64, qint64, qint64>> cases{{0, 0, 0},   {1, 3, 33}, {2, 3, 66},     {5, 4, 100},
                                                          {3, 3, 100}, {7, -1, 0}, {999, 1000, 99}};
    for (const auto &[sent, total, percent] : cases)
        EXPECT_EQ(UploadItem::percentOf(sent, total), percent) << sent << "/" << total;
}

TEST_F(UploadCenterTest, MenuLineSaysTheMostPressingState)
{
    struct Case {
        QList<UploadItem> items;
        std::optional<QString> line;
    };
    // An upload in progress comes first, then failures, then waiting entries; uploaded ones give
    // no line. Only the entries of the winning state are counted: one failed and two waiting read
    // "1 recording not uploaded". 429 of 1000 bytes is cut to 42%, and "CALL" in capitals still
    // makes it a call.
    const QList<Case> cases{{{}, std::nullopt},
                            {{item(QStringLiteral("a"), State::uploaded)}, std::nullopt},
                            {{item(QStringLiteral("a"), State::failed), item(QStringLiteral("b"), State::waiting),
                              item(QStringLiteral("c"), State::waiting)},
                             QStringLiteral("1 recording not uploaded")},
                            {{item(QStringLiteral("a"), State::failed), item(QStringLiteral("b"), State::failed)},
                             QStringLiteral("2 recordings not uploaded")},
                            {{item(QStringLiteral("a"), State::failed),
                              item(QStringLiteral("b"), State::uploading, QStringLiteral("Zoom CALL"), 429, 1000)},
                             QStringLiteral("Uploading your call, 42%")},
                            {{item(QStringLiteral("a"), State::waiting), item(QStringLiteral("b"), State::uploaded)},
                             QStringLiteral("1 recording waiting to upload")},
                            {{item(QStringLiteral("a"), State::waiting), item(QStringLiteral("b"), State::waiting),
                              item(QStringLiteral("c"), State::waiting)},
                             QStringLiteral("3 recordings waiting to upload")}};
    // Raised for every case, since a list whose number is not newer could be ignored and the line
    // of the case before would remain.
    quint64 seq = 10;
    for (const Case &c : cases) {
        center->apply(c.items, ++seq);
        EXPECT_EQ(center->menuLine(), c.line);
        // The same line as a plain string, where having no line becomes an empty one.
        EXPECT_EQ(center->menuLineText(), c.line.value_or(QString()));
    }
}

TEST_F(UploadCenterTest, ListsApplyBySequenceAndOnlyLaterUploadsAreAnnounced)
{
    QSignalSpy changed(center.get(), &UploadCenter::itemsChanged);
    // Already uploaded in the first list the center sees, so it must not be announced then or when
    // later lists repeat it.
    const UploadItem old =
        item(QStringLiteral("old"), State::uploaded, QStringLiteral("R"), 0, 0, QStringLiteral("n0"));
    center->apply({old, item(QStringLiteral("a"), State::uploading, QStringLiteral("R"), 0, 0, QStringLiteral("na"))},
                  2);
    EXPECT_TRUE(announced.isEmpty()) << "the first list never announces";
    // Sequence 1 arrives after 2, as can happen when lists are published out of order.
    center->apply({item(QStringLiteral("stale"), State::waiting)}, 1);
    EXPECT_EQ(center->items().size(), 2) << "an older list never replaces a newer one";
    // Uploaded entries are not pending, which leaves only "a" and its note id.
    EXPECT_EQ(center->pending().size(), 1);
    EXPECT_EQ(center->pendingNoteIDs(), QSet<QString>{QStringLiteral("na")});
    EXPECT_EQ(center->item(QStringLiteral("a"))->upload.noteId, QStringLiteral("na"));
    EXPECT_FALSE(center->item(QStringLiteral("b")));

    // Only "a" changes from uploading to uploaded here. "old" was uploaded before, and "bare" is
    // uploaded but has no note id to announce.
    const QList<UploadItem> later{
        old, item(QStringLiteral("a"), State::uploaded, QStringLiteral("R"), 0, 0, QStringLiteral("na")),
        item(QStringLiteral("bare"), State::uploaded)};
    center->apply(later, 3);
    // The same entries under a newer number: the list is accepted, yet there is nothing new to
    // announce or to signal.
    center->apply(later, 4);
    EXPECT_EQ(announced, QStringList{QStringLiteral("na")}) << "once, and never without a note id";
    EXPECT_TRUE(center->pending().isEmpty());
    // One signal for the first list and one for the third sequence number; the stale list and the
    // repeat sent none.
    EXPECT_EQ(changed.count(), 2) << "an equal list notifies nobody";
}

TEST_F(UploadCenterTest, PathUpdatesSetOnlineLogAndKick)
{
    launch();
    EXPECT_EQ(path.starts, 1);
    // The launch has already run at least one pass, so later passes are counted from here.
    const int passes = center->queue().passes();
    QSignalSpy online(center.get(), &UploadCenter::onlineChanged);
    path.update(true);
    EXPECT_EQ(online.count(), 0) << "the gate starts online";
    path.update(false);
    EXPECT_FALSE(center->online());
    EXPECT_FALSE(center->gate().online());
    // Repeats the offline state. Together with the change back below that makes three updates but
    // only two signals, one for each real change.
    path.update(false);
    path.update(true);
    EXPECT_TRUE(center->online());
    EXPECT_EQ(online.count(), 2);
    ASSERT_TRUE(waitUntil([&] { return center->queue().passes() == passes + 1; }));
    // Gives a second kick, had there been one, the chance to run before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(center->queue().passes(), passes + 1) << "kicked once, when the network came back";
    // One log line for each change; the repeated updates left none.
    EXPECT_EQ(logTexts(*center->log()), (QStringList{QStringLiteral("network gone"), QStringLiteral("network back")}));
}

// The service stopped answering: the upload is tried again seconds later,
// not at the next five-minute tick, and its words say when.
TEST(UploadCenterServerWait, TriesAgainSoonAndSaysWhen)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Recordings");
    Platform::Sim::FakeClock clock;
    auto transport = std::make_shared<ScriptedTransport>(clock);
    UploadCenter::Deps deps;
    deps.clock = &clock;
    deps.queue.retryDelays = {};
    UploadCenter center(root, transport, std::move(deps));
    // Must be on disk before the launch, which reads the folder.
    writeRecording(root, savedMeta(QStringLiteral("r"), clock.now()));
    // Signed out, the recording would wait for the sign-in and never reach the transport.
    center.gate().setSignedIn(true);
    const PutOutcome down = PutOutcome::failed(QStringLiteral("Connection refused"));
    // One try at this recording makes three puts, as the count further down shows, so three
    // failures bring down exactly one try.
    transport->puts = {down, down, down};

    runTask(center.launch(7));
    // The size is tested first, because the list can still be empty while the launch is under way
    // and items[0] must not be read then.
    auto waitsForServer = [&] {
        const QList<UploadItem> items = center.items();
        return items.size() == 1 && items[0].upload.state == State::waiting
               && items[0].upload.waitingFor == Wait::server;
    };
    ASSERT_TRUE(waitUntil(waitsForServer));
    ASSERT_TRUE(center.nextServerTry());
    // The first try comes 10 seconds after the failure. The fake clock has not moved, so the time
    // can be compared exactly.
    EXPECT_EQ(*center.nextServerTry(), clock.now().addSecs(10));
    const UploadItem waiting = center.items()[0];
    // Only minutes and seconds are compared, so the test does not depend on how the hour is
    // written.
    const QString at = center.nextServerTry()->toLocalTime().time().toString(QStringLiteral("mm:ss"));
    EXPECT_TRUE(center.label(waiting).startsWith(QStringLiteral("The service didn't answer; trying again at ")))
        << center.label(waiting).toStdString();
    EXPECT_TRUE(center.label(waiting).contains(at)) << center.label(waiting).toStdString();
    EXPECT_TRUE(center.homeLine(QStringLiteral("r"))->contains(at));

    // Still down at the first try: the next one is a little later.
    transport->puts = {down, down, down};
    // Taken before the clock moves, since the advance is what starts the next try.
    const qsizetype puts = transport->putUrls.size();
    clock.advance(10s);
    // Waiting for the state alone would succeed at once, as the entry still waits for the server
    // from the first try. Three more puts prove that the second try was made and failed too.
    ASSERT_TRUE(waitUntil([&] { return transport->putUrls.size() == puts + 3 && waitsForServer(); }));
    ASSERT_TRUE(waitUntil([&] { return center.nextServerTry().has_value(); }));
    // The wait has grown from 10 to 20 seconds, counted from the clock as it stands after the
    // first advance.
    EXPECT_EQ(*center.nextServerTry(), clock.now().addSecs(20));

    // Back: the next try uploads, and nothing more is scheduled.
    clock.advance(20s);
    ASSERT_TRUE(waitUntil([&] {
        const QList<UploadItem> items = center.items();
        return items.size() == 1 && items[0].upload.state == State::uploaded;
    }));
    EXPECT_FALSE(center.nextServerTry());
}

TEST_F(UploadCenterTest, LaunchPublishesResetsPrunesAndTicksEveryFiveMinutes)
{
    // Saved as still uploading, like a recording whose program ended in the middle of an upload.
    // Nothing can be sending it at launch, so its state has to go back to waiting.
    RecordingMeta meta = savedMeta(QStringLiteral("r"), clock.now().addDays(-1));
    UploadInfo info;
    info.state = State::uploading;
    info.noteId = QStringLiteral("n1");
    meta.upload = info.toJson();
    writeRecording(root, meta);
    // Uploaded 20 days ago, long enough for the launch to delete its folder. The other recording
    // is not uploaded yet and has to stay.
    RecordingMeta gone = savedMeta(QStringLiteral("gone"), clock.now().addDays(-30));
    info.state = State::uploaded;
    info.uploadedAt = clock.now().addDays(-20);
    gone.upload = info.toJson();
    writeRecording(root, gone);

    launch();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/gone")));
    EXPECT_EQ(uploadOf(root, QStringLiteral("r")).state, State::waiting) << "signed out: it waits";
    // The list is published a little after the pass, and the deleted recording must not be in it.
    ASSERT_TRUE(waitUntil([&] { return center->items().size() == 1; }));
    EXPECT_EQ(center->label(center->items()[0]), QStringLiteral("Waiting for you to sign in"));
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(center->ticking());
    EXPECT_TRUE(center->watchingNetwork());

    // Counted after the launch has come to rest, so each further pass must come from the
    // five-minute tick.
    const int passes = center->queue().passes();
    // One second short of five minutes. The events are processed before the count is read, so a
    // tick that came too early would show up.
    clock.advance(299s);
    QCoreApplication::processEvents();
    EXPECT_EQ(center->queue().passes(), passes);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return center->queue().passes() == passes + 1; }));
    // A second full interval, which shows that the tick repeats and does not fire just once.
    clock.advance(300s);
    ASSERT_TRUE(waitUntil([&] { return center->queue().passes() == passes + 2; }));
}
