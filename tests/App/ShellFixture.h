#pragma once

// A root object over simulated services and the stand-in, with a signed-in
// user on demand: what the shell's views and menus read.

#include "App/AppModel.h"
#include "Auth/SessionStore.h"
#include "Backend/Backend.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace Velto::Testing {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        services = Platform::Sim::makeServices(dir.path());
        Testing::serveFrom(services, server.baseUrl());
        model = std::make_unique<AppModel>(services, notifications, autostartForModel());
    }

    /// The autostart entry the root object is made with: the double unless a
    /// test hands in the real one.
    virtual Platform::Autostart &autostartForModel() { return autostart; }

    /// Signs `id` in through the saved-session check.
    void signIn(const QString &id, const QString &name = QStringLiteral("Ada Lovelace"))
    {
        QJsonObject user{{QStringLiteral("id"), id},
                         {QStringLiteral("email"), id + QStringLiteral("@example.com")},
                         {QStringLiteral("onboarded"), true}};
        if (!name.isEmpty())
            user.insert(QStringLiteral("name"), name);
        server.on("GET", QStringLiteral("/v1/users/me"), Standin::Reply::json(user));
        Platform::Sim::memoryKeychain(services)->item = QByteArray("token-") + id.toUtf8();
        runTask(model->session()->restore());
        ASSERT_EQ(model->session()->state(), SessionStore::State::SignedIn);
    }

    void setOnboardingDone(bool done) { services.defaults->set(QStringLiteral("onboardingDone"), done); }

    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    std::unique_ptr<AppModel> model;
};

} // namespace Velto::Testing
