#include "App/AppDelegate.h"
#include "App/AppModel.h"
#include "App/PaletteHost.h"
#include "App/QuitQuestion.h"
#include "App/Capabilities.h"
#include "App/TrayMenuModel.h"
#include "Features/Shell/Navigation.h"
#include "App/TrayMenu.h"
#include "Auth/SessionStore.h"
#include "Design/ControlsStyle.h"
#include "Design/PlatformIcons.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Dictation/Keys/TypingConsent.h"
#include "Features/Dictation/Session/ShortcutPresses.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Audio/MicPermission.h"
#include "Design/Theme.h"
#include "Platform/Appearance/Appearance.h"
#include "Platform/Environment.h"
#include "Platform/Graphics/RenderLoop.h"
#include "Platform/Lifecycle/QtApplicationHost.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/Media/MediaBackend.h"
#include "Platform/Notifications/FreedesktopNotifications.h"
#include "Platform/PortalWindow.h"
#include "Platform/Scheme/InstanceChannel.h"
#include "Platform/Services.h"
#include "Platform/Tray/SystemTrayHost.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/WindowPlacement.h"
#include "Platform/Windows/WindowingChoice.h"

#include <VeltoQmlPlugins.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <utility>

#include <malloc.h>

// Launch's steps on the way to the first frame, for scripts/first-frame-bench
// (QT_LOGGING_RULES="velto.launch.info=true").
Q_LOGGING_CATEGORY(launchSteps, "velto.launch", QtWarningMsg)

int main(int argc, char **argv)
{
    using namespace Velto;
    qCInfo(launchSteps, "main");
    // glibc gives each thread that allocates an arena of its own, up to eight
    // per core, and keeps what each held at its peak: a few dozen mostly idle
    // threads (Qt's, the sound server's, the scene graph's) would hold tens of
    // megabytes. Two arenas serve a desktop app's few busy threads.
    mallopt(M_ARENA_MAX, 2);
    // Before anything loads Qt's media plugins: recordings play through
    // GStreamer (see MediaBackend.h).
    preferGStreamerMedia();
    // The scene graph's glyph and image atlas starts at its full size (a
    // 2048-pixel square, 16 MiB of texture memory the software rasteriser
    // keeps in the heap); the app's few icons and fonts fit in a quarter of
    // that side, and an atlas grows by adding pages when it must.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH") && !qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Which copy this is, read from the app.json beside it, and nothing else:
    // no window, no second-start hand-over.
    if (arguments.size() == 2 && arguments[1] == QLatin1String("--version")) {
        QCoreApplication core(argc, argv);
        std::printf("Velto %s\n", qPrintable(AppVersion::current().label()));
        return 0;
    }
    // A second start hands its velto:// link (or a request to come forward)
    // to the running app and ends, writing nothing anywhere. A link the
    // channel can't carry ends it too: a second app would fight the first
    // over the same settings and session.
    switch (Platform::InstanceChannel::forward(arguments)) {
    case Platform::InstanceChannel::Forwarded::Taken: return 0;
    case Platform::InstanceChannel::Forwarded::Refused:
        std::fprintf(stderr, "velto: Velto is already running and could not take this link (it may be too long).\n");
        return 1;
    case Platform::InstanceChannel::Forwarded::NoInstance: break;
    }

    // In a Wayland session with XWayland the app's windows are X clients,
    // so the floating ones sit where they belong (WindowingChoice.h).
    const bool platformChosen = Platform::applyQtPlatform(Platform::WindowingSession::current());

    QApplication app(argc, argv);
    // The choice is this process's alone, not its children's.
    if (platformChosen)
        Platform::forgetQtPlatform();
    QApplication::setApplicationName(QStringLiteral("Velto"));
    QApplication::setOrganizationName(QStringLiteral("Velto"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.velto.Velto"));
    QApplication::setQuitOnLastWindowClosed(false);
    qCInfo(launchSteps, "application object");
    // Before the first window: where OpenGL would be a software rasteriser
    // Qt Quick draws with its own software renderer. Where there is a
    // graphics device the context that reads the OpenGL renderer is made on
    // a thread of its own while the models and the main view are built;
    // nothing before
    // renderLoop.choose() below may make a Qt Quick window.
    Platform::RenderLoopChoice renderLoop;
    qCInfo(launchSteps, "render loop asked");
    // Before any view loads: the views' tooltips show words from elsewhere.
    Design::useControlsStyle();

    qCInfo(launchSteps, "style");

    Platform::Services services = Platform::Services::system();

    Platform::FreedesktopNotifications notifications;
    Platform::XdgAutostart autostart(Platform::XdgAutostart::defaultAutostartDir(),
                                     QCoreApplication::applicationFilePath());
    Platform::QtApplicationHost host;

    // Outlives the model, whose capture store records with it.
    RecordingHardware recordingHardware;
    AppModel model(services, notifications, autostart, &recordingHardware);
    AppDelegate delegate(&host, services.defaults.get(), services.clock.get(), model.dictationLog());
    model.setApplicationHost(&host);
    CaptureGuard recording(model.capture());
    delegate.setRecording(&recording);
    // Where a closed window leaves the app: in the tray only where the
    // desktop shows one.
    Platform::SystemTrayHost trayHost;
    model.settings()->setTrayHost(&trayHost);
    delegate.setTray(&trayHost);

    qCInfo(launchSteps, "models");

    // The main window, in the variant the process runs: the current look
    // unless the legacy one is forced. It draws with the model's engine, the
    // one the floating panels draw with: one engine compiles and keeps the
    // app's QML types once.
    QQmlEngine &engine = *model.engine();
    QQmlComponent mainView(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
    qCInfo(launchSteps, "main view compiled");
    const Platform::GraphicsChoice graphics = renderLoop.choose();
    qCInfo(launchSteps, "render loop (%s%s%s)",
           graphics.userChoice ? "as the environment sets it"
           : graphics.software ? "software"
                               : "OpenGL",
           graphics.renderer.isEmpty() ? "" : ", ", qPrintable(graphics.renderer));
    // Goes before the model, whose engine made it.
    const std::unique_ptr<QObject> root(
        mainView.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue<QObject *>(&model)},
                                              {QStringLiteral("legacy"), !model.capabilities().current()}}));
    if (!root) {
        std::fprintf(stderr, "velto: the main window did not load: %s\n", qPrintable(mainView.errorString()));
        return 1;
    }
    QPointer<QWindow> window = qobject_cast<QWindow *>(root.get());
    qCInfo(launchSteps, "main view made");
    // The main window opens where the user left it, at the size it had.
    Platform::WindowPlacement placement(window, services.defaults.get(), QStringLiteral("mainWindowFrame"));
    placement.restore();

    // Animations hold still when the desktop asks for less motion.
    Platform::PortalAppearance appearance;
    if (auto *theme = engine.singletonInstance<Design::Theme *>(qmlTypeId("Velto.Design", 1, 0, "Theme"))) {
        auto follow = [theme, &appearance] { theme->setReduceMotion(appearance.reduceMotion()); };
        QObject::connect(&appearance, &Platform::Appearance::reduceMotionChanged, theme, follow);
        follow();
    }
    // Shown again (after closing to the tray, or to ask before quitting) it
    // comes back where it was left: the app never moves its window itself.
    auto showMain = [&placement] { placement.bringBack(); };
    QObject::connect(model.navigation(), &Navigation::mainWindowWanted, &app, showMain);
    // The desktop's dialog for its keyboard shows only over this window.
    if (TypingConsent *consent = model.typingConsent(); consent && window) {
        const auto follow = [consent, window] {
            const bool active = window && window->isActive();
            consent->setWindowActive(active, active ? Platform::portalParentWindow(window) : QString());
        };
        QObject::connect(window, &QWindow::activeChanged, consent, follow);
        follow();
    }
    // Quitting while recording asks over the main window, brought forward.
    delegate.setAsk(
        [showMain, question = model.quitQuestion()](QString message, QString informative, QStringList buttons) {
            showMain();
            return question->ask(std::move(message), std::move(informative), std::move(buttons));
        });
    QObject::connect(&delegate, &AppDelegate::reopenWindow, &app, showMain);
    QObject::connect(model.session(), &SessionStore::activationRequested, &app, showMain);

    Platform::InstanceChannel channel;
    channel.listen();
    QObject::connect(&channel, &Platform::InstanceChannel::urlReceived, &app,
                     [&model](const QUrl &url) { spawn(model.session()->handle(url)); });
    QObject::connect(&channel, &Platform::InstanceChannel::reopenRequested, &delegate,
                     [&delegate] { delegate.shouldHandleReopen(); });
    // The desktop's keyboard shortcut starts "velto --dictate": each press
    // starts a dictation or finishes it. Signed out it can't: the window
    // comes forward instead, where signing in is.
    QObject::connect(&channel, &Platform::InstanceChannel::dictateRequested, model.shortcutPresses(),
                     &ShortcutPresses::press);

    bool firstFrameDone = false;
    // The tray icon and its menu, available while the window is closed.
    const std::unique_ptr<Permissions> permissions = model.makePermissions();
    TrayMenuModel menuModel(model.trayMenuParts(), permissions.get(), services.clock.get(), &autostart);
    menuModel.open = showMain;
    menuModel.quit = [&delegate] { delegate.requestQuit(); };
    model.paletteHost()->setQuit([&delegate] { delegate.requestQuit(); });
    model.setQuit([&delegate] { delegate.requestQuit(); });
    model.updates()->setQuit([&delegate] { return delegate.quit(); });
    menuModel.bindKeys(window);
    TrayMenu tray(&menuModel);
    // A tray that comes up later (its panel started after Velto) gets the icon.
    QObject::connect(&trayHost, &Platform::TrayHost::presentChanged, &tray, [&tray, &firstFrameDone](bool present) {
        if (present && firstFrameDone)
            tray.show();
    });

    delegate.didFinishLaunching(arguments);
    // A press of the desktop's shortcut that started Velto dictates once
    // ready, into the window the user was in: Velto's own would take the
    // keyboard from it.
    if (Platform::InstanceChannel::asksToDictate(arguments))
        model.shortcutPresses()->pressOnceReady();
    else
        showMain();
    qCInfo(launchSteps, "window shown");
    if (auto *quick = qobject_cast<QQuickWindow *>(window.data())) {
        QObject::connect(
            quick, &QQuickWindow::sceneGraphInitialized, quick, [] { qCInfo(launchSteps, "graphics context"); },
            Qt::DirectConnection);
        QObject::connect(
            quick, &QQuickWindow::beforeRendering, quick, [] { qCInfo(launchSteps, "first scene synchronised"); },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    // The tray icon and the dictation island's window wait for the main
    // window's first frame (or a second, when no frame comes): launch shows
    // the window first.
    auto afterFirstFrame = [&model, &tray, &firstFrameDone] {
        if (std::exchange(firstFrameDone, true))
            return;
        tray.show();
        model.buildIsland();
    };
    if (auto *quick = qobject_cast<QQuickWindow *>(window.data()))
        QObject::connect(quick, &QQuickWindow::frameSwapped, &model, afterFirstFrame, Qt::SingleShotConnection);
    QTimer::singleShot(1000, &model, afterFirstFrame);
    // Start-up's passing allocations (compiling the views, the first frames,
    // the session's first answers) go back to the system once it settled.
    QTimer::singleShot(5000, &model, [] { malloc_trim(0); });
    // The stored session is checked once per run.
    spawn(model.session()->restore());
    if (const auto link = Platform::InstanceChannel::linkIn(arguments))
        spawn(model.session()->handle(*link));

    return app.exec();
}
