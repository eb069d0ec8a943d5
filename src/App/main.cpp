#include "App/AppDelegate.h"
#include "App/AppModel.h"
#include "App/PaletteHost.h"
#include "App/Capabilities.h"
#include "App/MenuBarMenu.h"
#include "App/TrayMenu.h"
#include "Auth/SessionStore.h"
#include "Design/ControlsStyle.h"
#include "Design/PlatformIcons.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Audio/MicPermission.h"
#include "Design/Theme.h"
#include "Platform/Appearance/Appearance.h"
#include "Platform/Environment.h"
#include "Platform/Graphics/RenderLoop.h"
#include "Platform/Lifecycle/QtApplicationHost.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Media/MediaBackend.h"
#include "Platform/Notifications/FreedesktopNotifications.h"
#include "Platform/Scheme/InstanceChannel.h"
#include "Platform/Services.h"
#include "Platform/UserDefaults.h"
#include "Platform/Windows/WindowPlacement.h"

#include <VeltoQmlPlugins.h>

#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <cstdio>

#include <malloc.h>

int main(int argc, char **argv)
{
    using namespace Velto;
    // glibc gives each thread that allocates an arena of its own, up to eight
    // per core, and keeps what each held at its peak: a few dozen mostly idle
    // threads (Qt's, the sound server's, the scene graph's) would hold tens of
    // megabytes. Two arenas serve a desktop app's few busy threads.
    mallopt(M_ARENA_MAX, 2);
    // Before anything loads Qt's media plugins: recordings play through
    // GStreamer (see MediaBackend.h).
    preferGStreamerMedia();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A second start hands its velto:// link (or a request to come forward)
    // to the running app and ends, writing nothing anywhere. A link the
    // channel can't carry ends it too: a second app would fight the first
    // over the same settings and session.
    switch (Platform::InstanceChannel::forward(arguments)) {
    case Platform::InstanceChannel::Forwarded::Taken:
        return 0;
    case Platform::InstanceChannel::Forwarded::Refused:
        std::fprintf(stderr, "velto: Velto is already running and could not take this link (it may be too long).\n");
        return 1;
    case Platform::InstanceChannel::Forwarded::NoInstance:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velto"));
    QApplication::setOrganizationName(QStringLiteral("Velto"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.velto.Velto"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the first window: on a software rasteriser windows render on
    // the main thread.
    Platform::chooseRenderLoop();
    // Before any view loads: the views' tooltips show words from elsewhere.
    Design::useControlsStyle();

    Platform::Services services = Platform::Services::system();

    Platform::FreedesktopNotifications notifications;
    Platform::XdgAutostartLoginItem loginItem(Platform::XdgAutostartLoginItem::defaultAutostartDir(),
                                              QCoreApplication::applicationFilePath());
    Platform::QtApplicationHost host;

    // Outlives the model, whose capture store records with it.
    RecordingHardware recordingHardware;
    AppModel model(services, notifications, loginItem, &recordingHardware);
    AppDelegate delegate(&host, services.defaults.get(), services.clock.get(), model.dictationLog());
    model.setApplicationHost(&host);
    CaptureGuard recording(model.capture());
    delegate.setRecording(&recording);

    // The main window, in the variant the process runs: the current look
    // unless the legacy one is forced.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Design::PlatformIcons::lendTo(engine, model.icons());
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue<QObject *>(&model)},
                                 {QStringLiteral("legacy"), !model.capabilities().current()}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QPointer<QWindow> window = qobject_cast<QWindow *>(engine.rootObjects().constFirst());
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
    auto showMain = [&host, window] {
        if (!window)
            return;
        host.setPolicy(Platform::ActivationPolicy::regular);
        window->show();
        window->raise();
        window->requestActivate();
    };
    model.setOpenMain(showMain);
    QObject::connect(&delegate, &AppDelegate::reopenWindow, &app, showMain);
    QObject::connect(model.session(), &SessionStore::activationRequested, &app, showMain);

    Platform::InstanceChannel channel;
    channel.listen();
    QObject::connect(&channel, &Platform::InstanceChannel::urlReceived, &app,
                     [&model](const QUrl &url) { spawn(model.session()->handle(url)); });
    QObject::connect(&channel, &Platform::InstanceChannel::reopenRequested, &delegate,
                     [&delegate] { delegate.shouldHandleReopen(); });

    // The tray icon and its menu, available while the window is closed.
    const std::unique_ptr<Permissions> permissions = model.makePermissions();
    MenuBarMenu menuModel(&model, permissions.get(), services.clock.get(), &loginItem);
    menuModel.open = showMain;
    menuModel.quit = [&delegate] { delegate.requestQuit(); };
    model.paletteHost()->setQuit([&delegate] { delegate.requestQuit(); });
    model.setQuit([&delegate] { delegate.requestQuit(); });
    model.updates()->setQuit([&delegate] { return delegate.quit(); });
    menuModel.bindKeys(window);
    TrayMenu tray(&menuModel);
    tray.show();

    delegate.didFinishLaunching(arguments);
    showMain();
    // The dictation island's window waits for the main window's first frame
    // (or a second, when no frame comes), so launch shows the window first.
    auto island = [&model] { model.buildIsland(); };
    if (auto *quick = qobject_cast<QQuickWindow *>(window.data()))
        QObject::connect(quick, &QQuickWindow::frameSwapped, &model, island, Qt::SingleShotConnection);
    QTimer::singleShot(1000, &model, island);
    // Start-up's passing allocations (compiling the views, the first frames,
    // the session's first answers) go back to the system once it settled.
    QTimer::singleShot(5000, &model, [] { malloc_trim(0); });
    // The stored session is checked once per run.
    spawn(model.session()->restore());
    if (const auto link = Platform::InstanceChannel::linkIn(arguments))
        spawn(model.session()->handle(*link));

    return app.exec();
}
