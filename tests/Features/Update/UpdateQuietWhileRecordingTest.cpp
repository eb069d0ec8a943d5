// The update island keeps quiet while a recording runs on a private sound
// server, through the root object as the app builds it, and announces the
// build once the recording is over.

#include "App/AppModel.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateIslandModel.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"
#include "Support/SystemTest.h"
#include "UpdateFeedRoute.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace Velto;
using Testing::runTask;
using Testing::waitUntil;

TEST(AppModelUpdates, TheIslandIsQuietWhileARecordingRuns)
{
    Testing::PulseTestServer pulse;
    if (const QString why = pulse.start(); !why.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
    QTemporaryDir dir;
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Standin::installUpdateFeed(server);
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Testing::serveFrom(services, server.baseUrl());
    // An earlier version ran here: the first check opens the page.
    services.defaults->set(UpdateStore::lastCheckedKey, double(QDateTime::currentSecsSinceEpoch() - 86400));
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    RecordingHardware hardware;
    AppModel model(services, notifications, autostart, &hardware);
    UpdateStore *updates = model.updates();
    UpdateIslandController *island = model.updateIsland();
    CaptureStore *capture = model.capture();
    // The seeded build opens the page at start; once it is closed that build
    // is spent, and the one offered below is new.
    ASSERT_TRUE(waitUntil([&] { return updates->welcomeOpen(); }));
    updates->setWelcomeOpen(false);
    auto settle = [&] {
        const int runs = model.updateLoopRuns();
        return waitUntil([&] { return model.updateLoopRuns() > runs; });
    };
    ASSERT_TRUE(settle());

    runTask(capture->start(QStringLiteral("Weekly call"), std::nullopt, std::nullopt));
    ASSERT_TRUE(capture->active()) << capture->error().toStdString();
    UpdateFeed::Release r;
    r.version = QStringLiteral("9.0.0");
    r.build = 900;
    r.url = QUrl(QStringLiteral("https://example.com/a.tar.gz"));
    updates->setOffered(r);
    updates->setPhase(UpdateStore::Phase::available(r));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(island->visible()) << "announced over a recording";
    EXPECT_NE(island->shownBuild(), 900) << "a build kept quiet is still to be announced";

    runTask(capture->stop(CaptureStore::StopReason::you), std::chrono::seconds(15));
    ASSERT_FALSE(capture->active());
    ASSERT_TRUE(waitUntil([&] { return island->visible(); })) << "announced once the recording is over";
    EXPECT_EQ(island->model()->release()->build, 900);
}
