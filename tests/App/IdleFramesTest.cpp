// A window at rest draws nothing: every page, once settled, shows no frame
// for two seconds. Only something live (the recording's dot) keeps it
// drawing, and only while it can be seen.

#include "Features/Shell/RecordButtonModel.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "MainWindowFixture.h"

#include <QtCore/QJsonObject>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

class IdleFramesTest : public Testing::MainWindowFixture {
protected:
    QObject *pulse() const { return window->findChild<QObject *>(QStringLiteral("liveDotPulse")); }
};

} // namespace

TEST_F(IdleFramesTest, NoPageDrawsAtRest)
{
    openSignedInAsOwner();
    for (Page page : Pages::allCases()) {
        model->setPage(page);
        ASSERT_TRUE(settle()) << Pages::rawValue(page).toStdString() << " never stops drawing";
        EXPECT_EQ(framesDuring(2s), 0) << Pages::rawValue(page).toStdString();
    }
    // The first-run flow at rest as well.
    Testing::runTask(model->session()->signOut());
    ASSERT_TRUE(find("OnboardingFlow"));
    ASSERT_TRUE(settle()) << "the first-run flow never stops drawing";
    EXPECT_EQ(framesDuring(2s), 0) << "first-run flow";
}

TEST_F(IdleFramesTest, TheLiveDotPulsesOnlyWhileItCanBeSeen)
{
    openSignedInAsOwner();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(pulse());
    EXPECT_FALSE(pulse()->property("running").toBool()) << "the idle button hides the dot";

    auto *button = find<RecordButtonModel>("recordButtonModel");
    ASSERT_TRUE(button);
    button->show(int(CaptureStore::State::recording), 12);
    EXPECT_TRUE(Testing::waitUntil([&] { return pulse()->property("running").toBool(); })) << "as it fades in";
    EXPECT_GE(framesDuring(1s), 10) << "a live recording's dot animates";

    window->showMinimized();
    EXPECT_TRUE(Testing::waitUntil([&] { return !pulse()->property("running").toBool(); })) << "minimised";
    window->showNormal();
    EXPECT_TRUE(Testing::waitUntil([&] { return pulse()->property("running").toBool(); })) << "shown again";
    window->hide(); // closed to the tray
    EXPECT_TRUE(Testing::waitUntil([&] { return !pulse()->property("running").toBool(); })) << "hidden";
    window->show();
    EXPECT_TRUE(Testing::waitUntil([&] { return pulse()->property("running").toBool(); }));

    button->show(int(CaptureStore::State::paused), 12);
    EXPECT_FALSE(pulse()->property("running").toBool()) << "paused shows a still dot";
    ASSERT_TRUE(settle());
    EXPECT_EQ(framesDuring(2s), 0) << "a paused recording's button at rest";
}
