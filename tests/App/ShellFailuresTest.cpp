// Every failure reaches the window, and the window keeps what the tray
// promises: pictures of the failures (shell-shots/ in the build folder), the
// keys the menus show, the palette's Escape, the window manager's frame in
// place of drawn window controls and the tooltips' look.

#include "App/TrayMenuModel.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Command/CommandStore.h"
#include "Features/Shell/RecordButtonModel.h"
#include "MainWindowFixture.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimServices.h"
#include "Support/MarkupProbe.h"
#include "Support/ServiceAddress.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QTcpServer>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

/// A loopback address where nothing listens.
QUrl deadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

class ShellFailuresTest : public Testing::MainWindowFixture {
protected:
    void openSignedIn()
    {
        setOnboardingDone(true);
        open();
        signIn(QStringLiteral("ada"));
        ASSERT_TRUE(find("appShell"));
    }
};

} // namespace

TEST_F(ShellFailuresTest, AnUnreachableServiceSaysSoWhileTheSessionIsRetried)
{
    // The app is built on a service that doesn't answer yet.
    const QUrl dead = deadAddress();
    model.reset();
    Testing::serveFrom(services, dead);
    model = std::make_unique<AppModel>(services, notifications, autostart);
    Platform::Sim::memoryKeychain(services)->item = QByteArray("token-ada");
    setOnboardingDone(true);
    open();
    Testing::runTask(model->session()->restore());
    ASSERT_EQ(model->session()->state(), SessionStore::State::Restoring);

    auto *line = find("progressLine");
    ASSERT_TRUE(line);
    EXPECT_TRUE(Testing::waitUntil([&] { return line->isVisible(); }));
    EXPECT_EQ(textOf(line), QStringLiteral("Can't reach Velto. Check your connection."));
    shoot(QStringLiteral("session-unreachable"));

    // The next check reaches the service, up at that address now: the
    // sentence gives way to the shell.
    Standin::StandinServer back;
    ASSERT_EQ(back.start(quint16(dead.port())), dead.port());
    back.on("GET", QStringLiteral("/v1/users/me"),
            Standin::Reply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("ada")},
                                             {QStringLiteral("email"), QStringLiteral("ada@example.com")}}));
    // The session tries again on the app's clock (other stores sleep on it
    // too, so the test moves it until the retry has come).
    auto *clock = Platform::Sim::fakeClock(services);
    EXPECT_TRUE(Testing::waitUntil([&] {
        clock->advance(SessionStore::kFirstRetry);
        return find("appShell") != nullptr;
    }));
    EXPECT_TRUE(model->session()->error().isEmpty());
}

// The service's words (its error on the start screen, the account's name
// and address) show as they are: markup in them fetches nothing.
TEST_F(ShellFailuresTest, TheServicesWordsShowAsText)
{
    Testing::MarkupProbe probe;
    ASSERT_TRUE(probe.listening());
    const QString error = probe.picture(QStringLiteral("error"));
    server.on("GET", QStringLiteral("/v1/users/me"),
              Standin::Reply::json(QJsonObject{{QStringLiteral("message"), error}}, 500));
    Platform::Sim::memoryKeychain(services)->item = QByteArray("token-ada");
    setOnboardingDone(true);
    open();
    Testing::runTask(model->session()->restore());
    auto *line = find("progressLine");
    ASSERT_TRUE(line);
    ASSERT_TRUE(Testing::waitUntil([&] { return line->isVisible(); }));
    EXPECT_EQ(textOf(line), error);
    shoot(QStringLiteral("session-error-markup"));

    server.on("GET", QStringLiteral("/v1/users/me"),
              Standin::Reply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("ada")},
                                               {QStringLiteral("name"), probe.picture(QStringLiteral("name"))},
                                               {QStringLiteral("email"), probe.picture(QStringLiteral("email"))}}));
    auto *clock = Platform::Sim::fakeClock(services);
    ASSERT_TRUE(Testing::waitUntil([&] {
        clock->advance(SessionStore::kFirstRetry);
        return find("appShell") != nullptr;
    }));
    shoot(QStringLiteral("account-markup"));
    ASSERT_TRUE(probe.fetchesWhenMarkupIsRead(engine));
    EXPECT_EQ(probe.viewRequests(), QStringList{});
}

TEST_F(ShellFailuresTest, ARefusedRecordingSaysWhyFromTheButtonAndFromTheTray)
{
    openSignedIn();
    auto *notice = find("recordNotice");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());

    auto *record = find("recordIconButton");
    ASSERT_TRUE(record);
    ASSERT_TRUE(settle());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(record).center().toPoint());
    EXPECT_TRUE(Testing::waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->property("line").toString(), CaptureStore::unavailableMessage());
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("record-refused"));

    // Seen and gone, then asked again from the tray: it comes back, and the
    // window comes forward to show it.
    auto *button = find<RecordButtonModel>("recordButtonModel");
    button->clearNotice();
    EXPECT_FALSE(notice->isVisible());
    TrayMenuModel menu(model->trayMenuParts(), nullptr, nullptr, nullptr);
    int opened = 0;
    menu.open = [&] { ++opened; };
    menu.choose(MenuItem::Action::recordNow);
    EXPECT_TRUE(Testing::waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("record-refused-from-tray"));
}

TEST_F(ShellFailuresTest, WithoutABrowserTheSignInShowsItsAddressToCopy)
{
    Platform::Sim::recordingOpener(services)->succeeds = false;
    open();
    Testing::runTask(model->session()->signOut());
    auto *primary = find("onboardingPrimary");
    ASSERT_TRUE(primary);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(primary).center().toPoint());
    ASSERT_TRUE(Testing::waitUntil([&] { return model->session()->browserFailed(); }));

    auto *address = find("signInAddress");
    ASSERT_TRUE(address);
    EXPECT_TRUE(Testing::waitUntil([&] { return address->isVisible(); }));
    const QString page = model->session()->signInPage().toString(QUrl::FullyEncoded);
    EXPECT_FALSE(page.isEmpty());
    EXPECT_EQ(textOf(address), page);
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("sign-in-without-browser"));

    auto *copy = find("copySignInAddress");
    ASSERT_TRUE(copy);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(copy).center().toPoint());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);
    EXPECT_TRUE(Testing::waitUntil([&] { return textOf(copy) == QStringLiteral("Copied"); }));
}

TEST_F(ShellFailuresTest, CtrlQInTheWindowQuitsAsTheTraysQuitDoes)
{
    openSignedIn();
    TrayMenuModel menu(model->trayMenuParts(), nullptr, nullptr, nullptr);
    int quits = 0;
    menu.quit = [&] { ++quits; };
    menu.bindKeys(window.get());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    // The key the menu shows is the one bound.
    const QList<MenuItem> items = menu.items(false);
    const auto quitItem =
        std::find_if(items.begin(), items.end(), [](const MenuItem &i) { return i.action == MenuItem::Action::quit; });
    ASSERT_NE(quitItem, items.end());
    EXPECT_EQ(QKeySequence::fromString(quitItem->shortcut, QKeySequence::NativeText), TrayMenuModel::quitKeys());
}

TEST_F(ShellFailuresTest, EscapeClosesThePaletteCtrlKOpened)
{
    openSignedIn();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(model->command()->isOpen());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->command()->isOpen());
    // Escape with the palette closed is nobody's business here.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->command()->isOpen());
}

TEST_F(ShellFailuresTest, TheDesktopFramesTheWindowAndNothingIsDrawnInItsPlace)
{
    openSignedIn();
    EXPECT_FALSE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->color().alpha(), 255);
    for (bool collapsed : {false, true}) {
        model->settings()->setSidebarCollapsed(collapsed);
        ASSERT_TRUE(settle());
        // No close, minimise or zoom of the app's own beside the frame's.
        EXPECT_FALSE(find("windowControls")) << collapsed;
    }
    shoot(QStringLiteral("window-frame-collapsed"));
}

TEST_F(ShellFailuresTest, TooltipsAreDark)
{
    openSignedIn();
    auto *record = find("recordIconButton");
    ASSERT_TRUE(record);
    ASSERT_TRUE(settle());
    QTest::mouseMove(window.get(), onWindow(record).center().toPoint());
    // The attached tooltip's item is shown in the window's overlay.
    QQuickItem *tip = nullptr;
    ASSERT_TRUE(Testing::waitUntil([&] {
        for (QQuickItem *layer : window->contentItem()->childItems())
            if (QByteArray(layer->metaObject()->className()) == "QQuickOverlay")
                for (QQuickItem *item : layer->childItems())
                    if (item->isVisible() && item->opacity() == 1.0)
                        tip = item;
        return tip != nullptr;
    })) << "the tooltip never showed";
    ASSERT_TRUE(settle());
    const QImage shot = window->grabWindow();
    const QRectF area = onWindow(tip);
    const QColor fill = shot.pixelColor((area.topLeft() + QPointF(3, 3)).toPoint() * shot.devicePixelRatio());
    EXPECT_LT(fill.lightnessF(), 0.3) << fill.name().toStdString();
    shoot(QStringLiteral("tooltip"));
}
