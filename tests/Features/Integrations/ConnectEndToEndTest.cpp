// Connecting through the browser end to end: the store opens the stand-in's
// consent page, a test "browser" answers it and follows it on to the app's
// link, a second launch hands that link over the real single-instance
// channel to the running app, which leaves it alone (only the sign-in link
// brings the window forward), and the user coming back confirms.

#include "Auth/SessionStore.h"
#include "Platform/Scheme/InstanceChannel.h"
#include "Platform/SecureRandom.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimApplicationHost.h"
#include "StoreFixture.h"

#include <QtCore/QTemporaryDir>

#include <atomic>
#include <thread>

using namespace Velto;
using namespace Velto::Testing;

namespace {

class ConnectEndToEnd : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        session =
            std::make_unique<SessionStore>(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport, &keychain),
                                           keychain, opener, random, clock);
        channel = std::make_unique<Platform::InstanceChannel>(dir.filePath(QStringLiteral("instance")));
        ASSERT_TRUE(channel->listen());
        // As the app is wired: links go to the session, which would ask the
        // main window forward; the app becoming active is when the
        // integrations look for finished connections.
        QObject::connect(channel.get(), &Platform::InstanceChannel::urlReceived, session.get(),
                         [this](const QUrl &url) {
                             ++linksTaken;
                             Velto::spawn(session->handle(url));
                         });
        QObject::connect(session.get(), &SessionStore::activationRequested, &host, [this] { ++askedForward; });
        QObject::connect(&host, &Platform::ApplicationHost::becameActive, store.get(),
                         [this] { store->startCameForward(); });
    }

    /// The browser on the consent page: Allow or Cancel, then the page's
    /// link handed to a second launch of the app; then the user switches
    /// back to the app.
    void answerInBrowser(const QUrl &consent, bool allow)
    {
        const QString link = decide(consent, allow);
        ASSERT_TRUE(link.startsWith(QStringLiteral("velto://integrations"))) << link.toStdString();
        std::atomic<int> forwarded{-1};
        std::thread second([&] {
            forwarded = Platform::InstanceChannel::forward({QStringLiteral("velto"), link}, channel->name())
                                == Platform::InstanceChannel::Forwarded::Taken
                            ? 1
                            : 0;
        });
        const int before = linksTaken;
        const bool taken = waitUntil([&] { return linksTaken > before; });
        second.join();
        ASSERT_EQ(forwarded, 1);
        ASSERT_TRUE(taken);
        EXPECT_EQ(askedForward, 0) << "a link other than sign-in leaves the window where it is";
        emit host.becameActive();
        // cameForward's refresh ends.
        ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    }

    QTemporaryDir dir;
    Platform::Sim::MemoryKeychain keychain;
    Platform::SystemRandom random;
    Platform::Sim::SimApplicationHost host;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<Platform::InstanceChannel> channel;
    int linksTaken = 0;
    int askedForward = 0;
};

} // namespace

TEST_F(ConnectEndToEnd, GoogleAllowedInTheBrowserIsConfirmedWhenTheAppComesForward)
{
    runTask(store->refresh());
    ASSERT_TRUE(store->loaded());
    ASSERT_TRUE(runTask(store->connect("google")));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.at(0).path(), "/integrations/consent");
    store->clearMessages();

    answerInBrowser(opener.opened.at(0), true);
    ASSERT_TRUE(waitUntil([&] { return store->notice().has_value(); }));
    EXPECT_EQ(store->notice(), QString("Connected Google Calendar"));
    ASSERT_TRUE(store->google());
    EXPECT_TRUE(store->awaiting().isEmpty());
}

TEST_F(ConnectEndToEnd, AddToSlackEndsConnected)
{
    service->seedDemo(kOwner);
    runTask(store->refresh());
    runTask(store->addToSlack());
    ASSERT_EQ(opener.opened.size(), 1);
    answerInBrowser(opener.opened.at(0), true);
    ASSERT_TRUE(waitUntil([&] { return store->notice() == QString("Connected Slack"); }));
    EXPECT_EQ(store->slack().size(), 2);
    EXPECT_FALSE(store->slackAwaited());
}

TEST_F(ConnectEndToEnd, ACancelledConsentLeavesTheProviderAwaitedAndSaysNothing)
{
    runTask(store->refresh());
    ASSERT_TRUE(runTask(store->connect("atlassian")));
    store->clearMessages();
    server.clearRequests();
    answerInBrowser(opener.opened.at(0), false);
    // The app became active and looked: one refresh, nothing new.
    EXPECT_EQ(count("GET", "/v1/integrations"), 1);
    EXPECT_FALSE(store->notice());
    EXPECT_EQ(store->awaiting(), QSet<QString>{"atlassian"});
    EXPECT_TRUE(store->connections().isEmpty());
}
