// A window at rest draws nothing: every page, once settled, shows no frame
// for two seconds. A recording redraws the window when its clock moves, and
// only while the window can be seen.

#include "Features/Shell/Navigation.h"
#include "Features/Shell/RecordButtonModel.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "MainWindowFixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

class IdleFramesTest : public Testing::MainWindowFixture {
protected:
    QObject *dot() const { return window->findChild<QObject *>(QStringLiteral("recordLiveDot")); }
};

} // namespace

TEST_F(IdleFramesTest, NoPageDrawsAtRest)
{
    // The dashboard's notes, answered: a page still fetching shows its
    // working orb, which moves as long as it is shown.
    server.on("GET", QStringLiteral("/v1/workspaces/notes/member-notes"),
              Standin::Reply::json(QJsonObject{{QStringLiteral("items"), QJsonArray{}}, {QStringLiteral("total"), 0}}));
    // The Ask page gives its question box the focus, and a focused box's
    // caret blinks as the desktop says; everything else must be still.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    openSignedInAsOwner();
    for (Page page : Pages::allCases()) {
        model->navigation()->setPage(page);
        // The dictation page's key card shows a breathing orb beside "Ready",
        // which moves as long as it is shown; the rest of the page is still.
        if (page == Page::dictation) {
            QObject *orb = nullptr;
            ASSERT_TRUE(Testing::waitUntil([&] { return (orb = find("dictationReadyOrb")) != nullptr; }));
            orb->setProperty("paused", true);
        }
        ASSERT_TRUE(settle()) << Pages::rawValue(page).toStdString() << " never stops drawing";
        EXPECT_EQ(framesDuring(2s), 0) << Pages::rawValue(page).toStdString();
    }
    // The first-run flow at rest as well.
    Testing::runTask(model->session()->signOut());
    ASSERT_TRUE(find("OnboardingFlow"));
    ASSERT_TRUE(settle()) << "the first-run flow never stops drawing";
    EXPECT_EQ(framesDuring(2s), 0) << "first-run flow";
}

TEST_F(IdleFramesTest, ARecordingDrawsOnItsClockAndOnlyWhileItCanBeSeen)
{
    openSignedInAsOwner();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(dot());
    EXPECT_FALSE(dot()->property("pulsing").toBool()) << "the idle button hides the dot";

    // The store's ticks, ten a second, move the clock once a second.
    auto *button = find<RecordButtonModel>("recordButtonModel");
    ASSERT_TRUE(button);
    int tenths = 120;
    button->show(int(CaptureStore::State::recording), tenths / 10);
    EXPECT_TRUE(Testing::waitUntil([&] { return dot()->property("pulsing").toBool(); })) << "as it fades in";
    ASSERT_TRUE(settle());
    QTimer ticks;
    ticks.setInterval(100);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { button->show(int(CaptureStore::State::recording), ++tenths / 10); });
    ticks.start();

    const int shown = framesDuring(3s);
    EXPECT_GE(shown, 2) << "the clock and its dot move";
    EXPECT_LE(shown, 5) << "a frame a second with the clock, not one a vsync";

    window->showMinimized();
    EXPECT_TRUE(Testing::waitUntil([&] { return !dot()->property("pulsing").toBool(); })) << "minimised";
    ASSERT_TRUE(settle());
    EXPECT_EQ(framesDuring(2s), 0) << "a minimised window draws nothing";
    window->showNormal();
    EXPECT_TRUE(Testing::waitUntil([&] { return dot()->property("pulsing").toBool(); })) << "shown again";
    window->hide(); // closed to the tray
    EXPECT_TRUE(Testing::waitUntil([&] { return !dot()->property("pulsing").toBool(); })) << "hidden";
    EXPECT_EQ(framesDuring(2s), 0) << "a hidden window draws nothing";
    window->show();
    EXPECT_TRUE(Testing::waitUntil([&] { return dot()->property("pulsing").toBool(); }));
    ticks.stop();

    button->show(int(CaptureStore::State::paused), tenths / 10);
    EXPECT_FALSE(dot()->property("pulsing").toBool()) << "paused shows a still dot";
    ASSERT_TRUE(settle());
    EXPECT_EQ(framesDuring(2s), 0) << "a paused recording's button at rest";
}
