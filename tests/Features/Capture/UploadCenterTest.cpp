/*
 * Checks the menu's one-line upload summary, the state a new upload centre starts in, when the
 * centre lets its queue run, and the locking of the gate. The gate holds two flags, online and
 * signed in, and both must be set before `kick` or `launch` leads to a pass. The queue's pass
 * counter is how the tests tell whether a run took place.
 */
#include "Features/Capture/UploadCenter.h"

#include "Features/Capture/UploadGate.h"
#include "Features/Capture/UploadQueue.h"
#include "Features/Capture/UploadTransport.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include <atomic>
#include <thread>

using namespace Velto;
using Status = UploadItem::Status;

namespace {
struct FixedTransport : UploadTransport {
    double stallSeconds() const override { return 30; }
};

UploadItem item(Status status, QString title = QStringLiteral("Recording"), double fraction = 0)
{
    return UploadItem{QStringLiteral("r"), std::move(title), status, fraction};
}
} // namespace

struct MenuLineCase {
    const char *name;
    QList<UploadItem> items;
    std::optional<QString> line;
};

class UploadMenuLine : public ::testing::TestWithParam<MenuLineCase> {};

// Uploading comes before failed and failed before waiting, while uploaded items say nothing. Only
// the winning state is counted: one failed and one waiting give "1 recording not uploaded".
TEST_P(UploadMenuLine, SaysTheMostPressingStateOfTheRecordings)
{
    EXPECT_EQ(UploadCenter::menuLine(GetParam().items), GetParam().line);
}

// The percentage is cut, not rounded: 0.429 shows as 42%. "Zoom CALL" becomes "your call" because
// the title is searched without regard to case. The last argument names each case, and GoogleTest
// needs those names unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    States, UploadMenuLine,
    ::testing::Values(
        MenuLineCase{"nothing", {}, std::nullopt},
        MenuLineCase{"uploadedOnly", {item(Status::uploaded)}, std::nullopt},
        MenuLineCase{"callByTitle", {item(Status::uploading, "Zoom CALL", 0.429)}, "Uploading your call, 42%"},
        MenuLineCase{"recording", {item(Status::uploading, "Standup", 1.0)}, "Uploading your recording, 100%"},
        MenuLineCase{"uploadBeatsFailures",
                     {item(Status::failed), item(Status::uploading, "Recording", 0.0)},
                     "Uploading your recording, 0%"},
        MenuLineCase{"oneFailed", {item(Status::failed), item(Status::waiting)}, "1 recording not uploaded"},
        MenuLineCase{"twoFailed", {item(Status::failed), item(Status::failed)}, "2 recordings not uploaded"},
        MenuLineCase{"oneWaiting", {item(Status::waiting)}, "1 recording waiting to upload"},
        MenuLineCase{"threeWaiting",
                     {item(Status::waiting), item(Status::waiting), item(Status::waiting)},
                     "3 recordings waiting to upload"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UploadCenter, StartsOnlineSignedOutWithTheTwoRetryDelays)
{
    UploadCenter center(QStringLiteral("/tmp/rec"), std::make_shared<FixedTransport>());
    EXPECT_TRUE(center.online());
    // Online is true and signed in is false, so the gate starts closed.
    EXPECT_EQ(center.gate().state(), (UploadGate::State{true, false}));
    EXPECT_EQ(center.queue().retryDelays(),
              (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2), std::chrono::seconds(6)}));
    EXPECT_EQ(center.queue().root(), QStringLiteral("/tmp/rec"));
    EXPECT_FALSE(center.menuLine());
}

TEST(UploadCenter, KickRunsTheQueueOnlyWhileTheGateIsOpen)
{
    UploadCenter center(QStringLiteral("/tmp/rec"), std::make_shared<FixedTransport>());
    center.kick();
    // Gives a pass that was wrongly queued the chance to run; without this the zero below would
    // prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(center.queue().passes(), 0);

    center.gate().withLock([](UploadGate::State &s) { s.signedIn = true; });
    center.kick();
    EXPECT_TRUE(Testing::waitUntil([&] { return center.queue().passes() == 1; }));

    // Still signed in, but being offline alone closes the gate, so `launch` finishes without
    // adding a pass.
    center.gate().setOnline(false);
    Testing::runTask(center.launch(7));
    EXPECT_EQ(center.queue().passes(), 1);
}

TEST(UploadGate, ChangesFromTheMainThreadAreSeenWholeByAnotherThread)
{
    UploadGate gate;
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!stop) {
            // Both flags are flipped together under the lock; a reader never
            // sees one without the other.
            const auto s = gate.state();
            // The flags start out opposite and each change flips both, so equal flags in one
            // snapshot would mean half a change was seen.
            if (s.online == s.signedIn)
                ++torn;
        }
    });
    for (int i = 0; i < 20'000; ++i)
        gate.withLock([](UploadGate::State &s) {
            s.online = !s.online;
            s.signedIn = !s.signedIn;
        });
    // Has to come before the join, as the reader loops until it sees this.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
