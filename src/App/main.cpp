#include "Platform/Services.h"

#include <VeltoQmlPlugins.h>

#include <QtGui/QIcon>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velto"));
    QApplication::setOrganizationName(QStringLiteral("Velto"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto services = Velto::Platform::Services::system();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto *window = qobject_cast<QWindow *>(engine.rootObjects().constFirst()))
        window->show();

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("audio-input-microphone")));
    QMenu menu;
    menu.addAction(QStringLiteral("Quit Velto"), &app, &QCoreApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("Velto"));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();

    const int code = app.exec();
    return code;
}
