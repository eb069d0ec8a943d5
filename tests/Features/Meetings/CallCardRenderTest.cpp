// The call card's three kinds drawn offscreen to PNG files in the build
// folder: an ask card with an application's icon, an ask card of a meeting
// in a browser with the service's tile, a started card and a test card.

#include "Features/Meetings/CallPromptController.h"
#include "Features/Meetings/CallPromptPanel.h"
#include "MeetingSnapshotBuilder.h"
#include "Platform/Clock.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Support/Animations.h"
#include "Support/LentIcons.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlEngine>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Counts the nearly opaque, strongly red pixels, each test adding 0 or 1. Pure red (255, 0, 0)
// counts, while (220, 80, 0) does not because its green is not below 60, so blended icon edges
// drop out.
int reddish(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() > 200;
        }
    return n;
}

// Builds a call with a fixed id that also serves as its suppression id. Leaving out the url means
// a call known only by its application.
MeetingCandidate candidate(MeetingPlatform platform, QString app, std::optional<QString> bundle,
                           std::optional<QString> url = {})
{
    MeetingCandidate c;
    c.id = QStringLiteral("render");
    c.platform = platform;
    c.appName = std::move(app);
    c.sourceAppId = std::move(bundle);
    c.url = std::move(url);
    c.suppressionID = c.id;
    return c;
}

} // namespace

TEST(CallCardRender, AskStartedAndTestCardsDrawToPngs)
{
    // An installed Zoom whose desktop entry names a plain red icon.
    QTemporaryDir xdg;
    ASSERT_TRUE(QDir(xdg.path()).mkpath(QStringLiteral("applications")));
    QImage red(64, 64, QImage::Format_ARGB32);
    // Pure red is the marker that reddish later looks for in the drawn card.
    red.fill(QColor(255, 0, 0));
    const QString iconPath = xdg.filePath(QStringLiteral("zoom-icon.png"));
    ASSERT_TRUE(red.save(iconPath));
    QFile entry(xdg.filePath(QStringLiteral("applications/zoom.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // An absolute Icon path names the file itself, so no icon theme has to be present for it to be
    // found.
    entry.write("[Desktop Entry]\nType=Application\nName=Zoom\nIcon=" + iconPath.toUtf8() + "\n");
    entry.close();
    // Both variables point at the temporary folder before the icon loader is made, so applications
    // installed on the machine do not decide which icon a card gets.
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    qputenv("XDG_DATA_DIRS", xdg.path().toUtf8());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Testing::lendIcons(engine);
    Platform::SystemClock clock;
    Platform::QtScreenSource screens;
    Platform::QtTicker ticker;
    // Does not own the window; it turns null by itself when the panel is destroyed.
    QPointer<Platform::FloatingWindow> window;
    Platform::WindowPanels panels([&window](bool) -> std::unique_ptr<Platform::FloatingWindow> {
        auto made = std::make_unique<CallPromptPanel>();
        window = made.get();
        return made;
    });
    // The controller gets plain pointers to these objects. They are declared before it and so are
    // destroyed after it.
    CallPromptController::Deps deps;
    deps.clock = &clock;
    deps.screens = &screens;
    deps.ticker = &ticker;
    deps.panels = &panels;
    deps.engine = &engine;
    Design::PlatformIcons icons(std::make_unique<Design::SystemPictureLoader>());
    deps.icons = CallSourceBadge::installedIcons(icons);
    CallPromptController controller(std::move(deps));

    struct Case {
        const char *file;
        MeetingCandidate call;
        CallPromptModel::Kind kind;
        bool test;
        bool appIcon;
    };
    // Only Zoom has a desktop entry in the temporary folder, so only its two rows expect the red
    // icon. Chrome and WhatsApp have none and must draw without it.
    const Case cases[] = {
        {"call-card-ask-app-icon.png", candidate(MeetingPlatform::zoom, QStringLiteral("zoom.us"), zoom),
         CallPromptModel::Kind::ask, false, true},
        {"call-card-ask-service-tile.png",
         candidate(MeetingPlatform::googleMeet, QStringLiteral("Chrome"), chrome,
                   QStringLiteral("meet.google.com/abc-defg-hij")),
         CallPromptModel::Kind::ask, false, false},
        {"call-card-started.png", candidate(MeetingPlatform::zoom, QStringLiteral("zoom.us"), zoom),
         CallPromptModel::Kind::started, false, true},
        {"call-card-test.png",
         candidate(MeetingPlatform::whatsApp, QStringLiteral("WhatsApp"), QStringLiteral("net.whatsapp.WhatsApp")),
         CallPromptModel::Kind::ask, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // One controller shows every case in turn, so each card also follows on from the one
        // before it.
        controller.present(c.call, c.kind, c.test);
        ASSERT_TRUE(window);
        // Grabbing earlier could catch a window not yet on screen or a card still on its way in;
        // the wait for animations after this covers the rest.
        ASSERT_TRUE(waitUntil([&] { return window->isExposed() && controller.model()->shown(); }));
        ASSERT_TRUE(waitForAnimations(window));
        const QImage image = window->grabWindow();
        // The grab is in device pixels while the card is laid out in logical ones: at a ratio of 2
        // the width must be 880.
        EXPECT_EQ(image.width(), qRound(440 * window->devicePixelRatio()));
        EXPECT_GT(image.height(), 48 + 40);
        // The card is drawn inside the margin (the offscreen grab has no
        // alpha to show the margin's transparency).
        EXPECT_GT(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 200);
        // A hundred pixels is a patch of only 10 by 10, so the check holds for a small icon but
        // not for a few stray red pixels.
        EXPECT_EQ(reddish(image) > 100, c.appIcon) << "the application's icon shows only where it should";
        // The checks before this do not stop the test when they fail, so the picture is still
        // written for a look at what went wrong.
        ASSERT_TRUE(image.save(QDir::current().filePath(QString::fromLatin1(c.file))));
    }
    controller.hide();
}
