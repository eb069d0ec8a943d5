// The whole browser sign-in: the store opens the stand-in's page, the page
// sends the "browser" on to a velto://auth link, a second launch hands that
// link over the real single-instance channel, and the running store signs in.

#include "Auth/SessionStore.h"

#include "Auth.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Scheme/InstanceChannel.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <thread>

using namespace Velto;
using State = Velto::SessionStore::State;
using Velto::Testing::runTask;

class SignInEndToEnd : public ::testing::TestWithParam<SessionStore::Intent> {};

TEST_P(SignInEndToEnd, ALinkHandedToASecondLaunchSignsTheRunningAppIn)
{
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    Standin::installAuth(server);

    Platform::QtHttpTransport transport;
    Platform::Sim::MemoryKeychain keychain;
    Platform::Sim::RecordingUrlOpener opener;
    Platform::SystemRandom random;
    Platform::Sim::FakeClock clock;
    SessionStore store(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, &keychain), keychain, opener,
                       random, clock);

    QTemporaryDir dir;
    Platform::InstanceChannel channel(dir.filePath(QStringLiteral("instance")));
    ASSERT_TRUE(channel.listen());
    QObject::connect(&channel, &Platform::InstanceChannel::urlReceived, &store,
                     [&store](const QUrl &url) { Velto::spawn(store.handle(url)); });

    runTask(store.restore());
    ASSERT_EQ(store.state(), State::SignedOut);
    runTask(store.beginBrowserSignIn(GetParam()));
    ASSERT_EQ(store.state(), State::WaitingForBrowser);
    ASSERT_EQ(opener.opened.size(), 1);

    // The browser loads the page (the sign-up page first leads on to the
    // sign-in page) and follows it on to the app's link.
    auto load = [&transport](const QUrl &url) {
        Platform::HttpRequest page;
        page.url = url;
        return QString::fromUtf8(runTask(transport.send(page)).body);
    };
    QString html = load(opener.opened.at(0));
    if (GetParam() == SessionStore::Intent::SignUp) {
        static const QRegularExpression next(QStringLiteral("href=\"(/desktop/sign-in\\?[^\"]+)\""));
        const QRegularExpressionMatch n = next.match(html);
        ASSERT_TRUE(n.hasMatch()) << html.toStdString();
        html =
            load(server.baseUrl().resolved(QUrl(n.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")))));
    }
    static const QRegularExpression link(QStringLiteral("href=\"(velto://auth\\?[^\"]+)\""));
    const QRegularExpressionMatch m = link.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    const QString target = m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));

    // The second `velto` process: it forwards and exits.
    std::atomic<int> forwarded{-1};
    std::thread second([&] {
        forwarded = Platform::InstanceChannel::forward({QStringLiteral("velto"), target}, channel.name())
                            == Platform::InstanceChannel::Forwarded::Taken
                        ? 1
                        : 0;
    });
    const bool signedIn = Testing::waitUntil([&] { return store.state() == State::SignedIn; });
    second.join();
    EXPECT_EQ(forwarded, 1);
    ASSERT_TRUE(signedIn);

    ASSERT_TRUE(keychain.item.has_value());
    EXPECT_TRUE(keychain.item->startsWith("standin_"));
    EXPECT_EQ(store.user()->email, QStringLiteral("ada@example.com"));
    const auto me = server.requests("GET", QStringLiteral("/v1/users/me"));
    ASSERT_EQ(me.size(), 1);
    EXPECT_EQ(me.at(0).header("Authorization"), "Bearer " + *keychain.item);

    // A later launch finds the stored token and signs in without the browser.
    SessionStore next(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, &keychain), keychain, opener,
                      random, clock);
    runTask(next.restore());
    EXPECT_EQ(next.state(), State::SignedIn);

    // Signing out makes the stand-in refuse the token.
    runTask(next.signOut());
    keychain.item = me.at(0).header("Authorization").mid(7);
    SessionStore after(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, &keychain), keychain, opener,
                       random, clock);
    runTask(after.restore());
    EXPECT_EQ(after.state(), State::SignedOut);
    EXPECT_FALSE(keychain.item.has_value());
}

INSTANTIATE_TEST_SUITE_P(Intents, SignInEndToEnd,
                         ::testing::Values(SessionStore::Intent::SignIn, SessionStore::Intent::SignUp),
                         [](const auto &info) {
                             return std::string(info.param == SessionStore::Intent::SignIn ? "SignIn" : "SignUp");
                         });
