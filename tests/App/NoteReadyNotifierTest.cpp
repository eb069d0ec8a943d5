/*
 * Checks how an upload turns into a desktop notification once its note is ready. watchUpload adds
 * an id to the watched set; notesChanged compares that set with a fresh notes list, returns the
 * ids it announces and posts them to the notification center. A click on a posted notification
 * comes back as openNote on the screen. A simulated center and a small fake screen stand at the
 * two ends, so the tests can read what was posted and opened directly.
 */
#include "App/NoteReadyNotifier.h"

#include "Platform/Sim/SimNotifications.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Platform::Sim::SimNotifications;

namespace {
// 754'000 ms is 12 minutes 34 seconds, which the notification body shows as "12 min". Leaving out
// the title leads to the "Untitled recording" wording.
NoteSummary summary(const QString &id, const QString &status, std::optional<QString> title = std::nullopt)
{
    NoteSummary n;
    n.id = id;
    n.status = status;
    n.title = std::move(title);
    n.meetingPlatform = QStringLiteral("zoom");
    n.durationMs = 754'000;
    return n;
}
} // namespace

class NoteReadyNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { notifier.start(); }
    SimNotifications center;
    struct Screen final : NoteScreen {
        void openNote(const QString &id) override { opened = id; }
        bool noteOpen(const QString &id) const override { return id == onScreen; }
        QString opened, onScreen;
    } screen;
    // Declared after center and screen because it takes their addresses: members are destroyed in
    // reverse order, so the notifier goes first.
    NoteReadyNotifier notifier{&center, &screen};
};

TEST_F(NoteReadyNotifierTest, AnnouncesWatchedNotesOnceWhenReadyInListOrder)
{
    EXPECT_TRUE(notifier.notesChanged({summary(QStringLiteral("a"), QStringLiteral("ready"))}, {QStringLiteral("a")})
                    .isEmpty());

    for (const char *id : {"a", "b", "c", "d", "e"})
        notifier.watchUpload(QString::fromLatin1(id));
    // b is listed twice but announced once; c failed and leaves the watched set unannounced; d is
    // still transcribing and stays watched. e is ready but named in the second argument, so it is
    // neither announced nor added to toldOf.
    const QStringList ready = notifier.notesChanged(
        {summary(QStringLiteral("b"), QStringLiteral("ready"), QStringLiteral("  Weekly sync ")),
         summary(QStringLiteral("c"), QStringLiteral("failed")),
         summary(QStringLiteral("d"), QStringLiteral("transcribing")),
         summary(QStringLiteral("a"), QStringLiteral("ready")), summary(QStringLiteral("b"), QStringLiteral("ready")),
         summary(QStringLiteral("e"), QStringLiteral("ready"))},
        {QStringLiteral("e")});
    // The result follows the list, b before a, although a was watched first.
    EXPECT_EQ(ready, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(notifier.watched(), QSet<QString>{QStringLiteral("d")});
    EXPECT_EQ(notifier.toldOf(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(center.posted.size(), 2);
    EXPECT_EQ(center.posted[0].identifier, QStringLiteral("note-ready-b"));
    EXPECT_EQ(center.posted[0].title, QStringLiteral("Your note is ready"));
    EXPECT_EQ(center.posted[0].body, QStringLiteral("Weekly sync · Zoom · 12 min"));
    EXPECT_EQ(center.posted[1].body, QStringLiteral("Untitled recording · Zoom · 12 min"));
    EXPECT_EQ(center.posted[1].userInfo.value(QStringLiteral("noteId")).toString(), QStringLiteral("a"));

    EXPECT_EQ(notifier.notesChanged({summary(QStringLiteral("d"), QStringLiteral("ready"))}, {}),
              QStringList{QStringLiteral("d")});
}

TEST_F(NoteReadyNotifierTest, StaysQuietForTheNoteOnScreenAndOpensOnClick)
{
    screen.onScreen = QStringLiteral("a");
    const QString &opened = screen.opened;
    center.appActive = true;

    notifier.watchUpload(QStringLiteral("a"));
    notifier.watchUpload(QStringLiteral("b"));
    notifier.setShowing(QStringLiteral("b"));
    // While the app is active, a stays quiet because the screen reports it open, b because
    // setShowing named it.
    notifier.notesChanged({summary(QStringLiteral("a"), QStringLiteral("ready")),
                           summary(QStringLiteral("b"), QStringLiteral("ready"))},
                          {});
    EXPECT_TRUE(center.posted.isEmpty()) << "the open note and the one shown in-app are not presented";

    center.appActive = false; // in the background every note is shown
    notifier.watchUpload(QStringLiteral("c"));
    notifier.notesChanged({summary(QStringLiteral("c"), QStringLiteral("ready"))}, {});
    ASSERT_EQ(center.posted.size(), 1);

    center.click(center.posted[0].userInfo);
    EXPECT_EQ(opened, QStringLiteral("c"));
    center.click({{QStringLiteral("noteId"), 7}});
    EXPECT_EQ(opened, QStringLiteral("c")) << "no note id string: nothing opens";
}

TEST_F(NoteReadyNotifierTest, AsksForPermissionOnlyWhileNeverAsked)
{
    Testing::runTask(notifier.askIfNeeded());
    EXPECT_EQ(center.authorizationRequests, 1);
    center.status = Platform::NotificationAuthorization::denied;
    Testing::runTask(notifier.askIfNeeded());
    EXPECT_EQ(center.authorizationRequests, 1);

    // An unavailable center outweighs the undetermined status: no request is made and the ready
    // note is not posted.
    center.isAvailable = false;
    center.status = Platform::NotificationAuthorization::notDetermined;
    Testing::runTask(notifier.askIfNeeded());
    notifier.watchUpload(QStringLiteral("x"));
    notifier.notesChanged({summary(QStringLiteral("x"), QStringLiteral("ready"))}, {});
    EXPECT_EQ(center.authorizationRequests, 1);
    EXPECT_TRUE(center.posted.isEmpty());
}
