#pragma once

// The whole app on the private desktop (Xvfb, session and accessibility
// buses) and a private sound server, its services pointed at a stand-in on a
// loopback port, every file under a temporary folder.

#include "App/AppModel.h"

#include "DesktopSession.h"
#include "Features/Capture/RecordingHardware.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/Notifications/FreedesktopNotifications.h"
#include "Platform/Services.h"
#include "StandinServer.h"
#include "Support/ServiceAddress.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <memory>

namespace Velto::Testing {

class AppOnDesktop : public ::testing::Test {
protected:
    /// Starts the sound server and the stand-in, then makes the app. When a
    /// service can't start the test is skipped (failed in CI); the caller
    /// returns when `IsSkipped() || HasFatalFailure()`.
    void startApp()
    {
        if (!privateDesktop)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
        if (const QString why = pulse.start(); !why.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString());
        ASSERT_NE(server.start(), 0);
        services = Platform::Services::system(Platform::Paths::under(dir.path()));
        serveFrom(services, server.baseUrl());
        autostart = std::make_unique<Platform::XdgAutostart>(dir.filePath(QStringLiteral("autostart")),
                                                             QStringLiteral("velto"));
        hardware = std::make_unique<RecordingHardware>();
        app = std::make_unique<AppModel>(services, notifications, *autostart, hardware.get());
    }

    void TearDown() override
    {
        app.reset();
        hardware.reset();
    }

    QTemporaryDir dir;
    PulseTestServer pulse;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::FreedesktopNotifications notifications;
    std::unique_ptr<Platform::XdgAutostart> autostart;
    std::unique_ptr<RecordingHardware> hardware;
    std::unique_ptr<AppModel> app;
};

} // namespace Velto::Testing
