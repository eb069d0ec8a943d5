// Pictures after the words (settling screenshots in flight, anchors carried
// from the draft to the typed words, context.md only with a capture folder)
// and the trace line held while the as-said offer shows, on the fake clock.

#include "SessionTestSupport.h"

#include <QtCore/QDir>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Drives the pictures stage directly with a session made by hand. The fake typing end records each
// delivery's files, clipboard text and time, and the tests read those lists.
class PicturesTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        make([this](DictationController::Deps &) {
            // Takes the place of the real paste and answers the number of files, which deliver()
            // then hands back as the count pasted.
            typing.onDeliverPictures = [this](QStringList files, FocusTarget, QString clip) -> QCoro::Task<int> {
                delivered << files;
                clipboard << clip;
                deliveredAt << clock->uptimeMs();
                co_return int(files.size());
            };
        });
        // No key is pressed in these tests, so the session gets its listening time here and its
        // captures, shots and folder from the test.
        s = std::make_shared<DictationController::Session>(1, QStringLiteral("1-abcdef"), clock->now());
        s->listeningAt = clock->now();
        // The app's name is looked for again in context.md.
        target.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("org.gnome.TextEditor"), 42};
    }

    // Adds the record and its path alone; no image file is written.
    void addCapture(int index, qint64 elapsedMs)
    {
        CaptureRecord c;
        c.index = index;
        c.elapsedMs = elapsedMs;
        c.file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("capture-%1.png").arg(index)));
        s->captures << c;
    }

    /// Delivers the pictures on the fake clock, 10 ms at a time.
    int deliver(const QString &text, bool landed)
    {
        // Stays empty until the delivery has finished, which tells "still waiting" from an answer
        // of 0.
        std::optional<int> pasted;
        // The lambda captures nothing and takes all it needs as parameters. Those are copied into
        // the coroutine's frame, while captures would die with the temporary lambda at the end of
        // this statement.
        spawn([](DictationController *c, DictationController::SessionPtr s, QString text, FocusTarget t, bool landed,
                 std::optional<int> *out) -> QCoro::Task<> {
            *out = co_await c->landing()->pictures()->deliver(s, text, t, landed);
        }(controller.get(), s, text, target, landed, &pasted));
        started = clock->uptimeMs();
        // Settles before it advances, so a delivery that has nothing to wait for ends with the
        // clock unmoved. 400 rounds of 10 ms give 4 s, well past the stage's 1,500 ms limit.
        for (int i = 0; i < 400 && !pasted; ++i) {
            settle();
            if (!pasted)
                clock->advance(std::chrono::milliseconds(10));
        }
        // -1 means that the delivery did not finish within the 4 s.
        return pasted.value_or(-1);
    }

    DictationController::SessionPtr s;
    FocusTarget target;
    QList<QStringList> delivered;
    QStringList clipboard;
    QList<qint64> deliveredAt;
    qint64 started = 0;
};

} // namespace

TEST_F(PicturesTest, NoCirclesAnswerZeroAtOnce)
{
    EXPECT_EQ(deliver(QStringLiteral("hello"), true), 0);
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(clock->uptimeMs(), started);
}

TEST_F(PicturesTest, ScreenshotsInFlightAreAwaitedIn40MsStepsUpTo1500Ms)
{
    // One that finishes at 100 ms: delivery at the first step after it.
    addCapture(1, 0);
    s->shots = 1;
    std::optional<int> pasted;
    // Runs its own loop instead of deliver(), because the shot has to finish in the middle of the
    // wait.
    spawn([](DictationController *c, DictationController::SessionPtr s, FocusTarget t,
             std::optional<int> *out) -> QCoro::Task<> {
        *out = co_await c->landing()->pictures()->deliver(s, "a b", t, true);
    }(controller.get(), s, target, &pasted));
    const qint64 t = clock->uptimeMs();
    while (!pasted && clock->uptimeMs() - t < 2000) {
        // The looks at 40 and 80 ms still find a shot in flight; it ends at 100, so the look at
        // 120 is the first to find none.
        if (clock->uptimeMs() - t == 100)
            s->shots = 0;
        clock->advance(std::chrono::milliseconds(10));
        settle();
    }
    ASSERT_EQ(pasted, 1);
    EXPECT_EQ(deliveredAt.value(0) - t, 120);
    // A wait that ends in time is not logged.
    EXPECT_TRUE(lines().isEmpty());

    // One that never finishes: given up after 1,500 ms, with its line.
    s->shots = 1;
    EXPECT_EQ(deliver(QStringLiteral("a b"), true), 1);
    // In 40 ms steps the first look past the limit comes at 38 × 40 = 1,520 ms, inside the 50 ms
    // allowed here. The capture is delivered even though its shot never finished.
    EXPECT_GE(deliveredAt.value(1) - started, 1500);
    EXPECT_LT(deliveredAt.value(1) - started, 1550);
    EXPECT_EQ(lines(), QStringList{"session <ck> gave up waiting on 1 capture(s)"});
}

TEST(PicturesCarry, DraftWordIndicesAreCarriedToTheTypedWords)
{
    struct Case {
        int index, anchorWords, givenWords, carried;
    };
    // The results fit index ÷ (anchorWords − 1) × (givenWords − 1), rounded: 4 of 10 to 5 is 4 ÷ 9
    // × 4 = 1.78, so 2. An index past the end lands on the last word, and -1 or no typed words
    // give -1. A draft of one word has no length to scale by, so 3 and 7 both become 3 of 4.
    const std::vector<Case> cases{
        {9, 10, 5, 4}, {4, 10, 5, 2}, {0, 10, 5, 0}, {-1, 10, 5, -1}, {3, 10, 0, -1},
        {3, 1, 4, 3},  {7, 1, 4, 3},  {6, 5, 5, 4},  {2, 5, 5, 2},    {1, 3, 4, 2}, // 0.5 × 3 = 1.5 → 2
    };
    for (const Case &c : cases)
        EXPECT_EQ(DictationPicturesStage::carriedIndex(c.index, c.anchorWords, c.givenWords), c.carried)
            << c.index << " of " << c.anchorWords << " to " << c.givenWords;
}

TEST_F(PicturesTest, PicturesGoWithThePasteboardTextOnlyWhenTheWordsLanded)
{
    addCapture(1, 100);
    addCapture(2, 200);
    EXPECT_EQ(deliver(QStringLiteral("one two three"), true), 2);
    // The same session again with the words not landed: both files still go, but the clipboard
    // text is empty.
    EXPECT_EQ(deliver(QStringLiteral("one two three"), false), 2);
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[0], (QStringList{dir.filePath("capture-1.png"), dir.filePath("capture-2.png")}));
    EXPECT_EQ(clipboard, (QStringList{"one two three", QString()}));
}

TEST_F(PicturesTest, ContextMarkdownIsWrittenOnlyIntoACaptureFolder)
{
    addCapture(1, 250);
    s->draft = DraftResult{QStringLiteral("one two three four"), {}};
    EXPECT_EQ(deliver(QStringLiteral("One, two."), true), 1);
    // Without a folder on the session, nothing is written beside the screenshots either.
    EXPECT_TRUE(QDir(dir.path()).entryList({"context.md"}, QDir::Files).isEmpty());

    const QString folder = dir.filePath(QStringLiteral("Captures/one"));
    QDir().mkpath(folder);
    s->folder = folder;
    EXPECT_EQ(deliver(QStringLiteral("One, two."), true), 1);
    QFile f(folder + QStringLiteral("/context.md"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString md = QString::fromUtf8(f.readAll());
    // Looks for the app and the file name alone, so the wording around them may change.
    EXPECT_TRUE(md.contains(QLatin1String("Text Editor"))) << md.toStdString();
    EXPECT_TRUE(md.contains(QLatin1String("capture-1.png"))) << md.toStdString();
}

namespace {
class TraceHoldTest : public SessionFixture {
protected:
    // Counts line ends, so a line still being written does not count. A file that cannot be opened
    // counts as 0, which covers the time before the first trace.
    qint64 traceLines()
    {
        QFile f(controller->trace()->path());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readAll().count('\n');
    }
    // A session that has listened, without a key press or a microphone.
    DictationController::SessionPtr listened(const char *key)
    {
        auto s = std::make_shared<DictationController::Session>(1, QString::fromLatin1(key), clock->now());
        s->listeningAt = clock->now();
        return s;
    }
};
} // namespace

TEST_F(TraceHoldTest, AnAsSaidOfferHoldsTheTraceTwoSecondsOfContinuousTime)
{
    make();
    auto plain = listened("1-aaaaaa");
    controller->landing()->traceHold()->hold(plain);
    // Polled, so the test does not depend on the write being done when hold() returns.
    ASSERT_TRUE(waitUntil([&] { return traceLines() == 1; })) << "no offer: written at once";

    auto offered = listened("2-bbbbbb");
    offered->asSaid = QStringLiteral("what I said");
    controller->landing()->traceHold()->hold(offered);
    EXPECT_EQ(controller->landing()->traceHold()->held(), offered);
    // 10 ms short of the two seconds; the sleep below supplies exactly the rest.
    clock->advance(std::chrono::milliseconds(1990));
    settle();
    EXPECT_EQ(traceLines(), 1);
    EXPECT_FALSE(offered->traced);
    // The hold counts through a suspend: continuous time alone ends it.
    clock->systemSleep(std::chrono::milliseconds(10));
    settle();
    ASSERT_TRUE(waitUntil([&] { return traceLines() == 2; }));
    EXPECT_FALSE(controller->landing()->traceHold()->held());
}

TEST_F(TraceHoldTest, TheNextPrepareFlushesAHeldTrace)
{
    make();
    auto offered = listened("3-cccccc");
    offered->asSaid = QStringLiteral("what I said");
    controller->landing()->traceHold()->hold(offered);
    settle();
    EXPECT_EQ(traceLines(), 0);
    // Called directly, with no key press: the preparation itself writes the held trace.
    controller->prepare();
    settle();
    ASSERT_TRUE(waitUntil([&] { return traceLines() == 1; }));
    EXPECT_TRUE(offered->traced);
    EXPECT_FALSE(controller->landing()->traceHold()->held());
    // Its timer no longer writes anything.
    clock->advance(std::chrono::milliseconds(3000));
    settle();
    // The two seconds are long over, and the line must not appear twice.
    EXPECT_EQ(traceLines(), 1);
}
