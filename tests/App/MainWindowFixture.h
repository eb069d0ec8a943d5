#pragma once

// The real main window file over a root object on simulated services, shown
// offscreen, for tests of what it draws and how it answers keys.

#include "Features/Workspace/WorkspaceStore.h"
#include "ShellFixture.h"
#include "DictationService.h"
#include "Support/RunTask.h"
#include "Support/QmlLoadCheck.h"
#include "Design/PlatformIcons.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <chrono>
#include <memory>

namespace Velto::Testing {

class MainWindowFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        Design::PlatformIcons::lendTo(engine, model->icons());
        messages.watch(engine);
    }
    void TearDown() override { window.reset(); }

    /// Opens the main window as the app does, with the root object given.
    void open()
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject *made = component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue<QObject *>(model.get())}});
        window.reset(qobject_cast<QQuickWindow *>(made));
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    /// Signed in as a workspace owner, every page reachable, window shown.
    void openSignedInAsOwner()
    {
        server.on("GET", QStringLiteral("/v1/workspaces/current"),
                  Standin::Reply::json(QJsonObject{{QStringLiteral("orgId"), QStringLiteral("o1")},
                                                   {QStringLiteral("name"), QStringLiteral("Analytical Engines")},
                                                   {QStringLiteral("role"), QStringLiteral("owner")}}));
        // The settings page refreshes the signed-in user's dictations.
        Standin::installDictation(server, Standin::bearerToken("token-ada"));
        setOnboardingDone(true);
        open();
        signIn(QStringLiteral("ada"));
        ASSERT_TRUE(Testing::waitUntil([&] { return model->workspace()->current().has_value(); }));
        ASSERT_TRUE(find("appShell"));
    }

    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    /// Frames the window shows during `span`.
    int framesDuring(std::chrono::milliseconds span)
    {
        QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
        QTest::qWait(int(span.count()));
        return int(frames.count());
    }

    /// Waits until the window has drawn nothing for `quiet` (animations and
    /// loads have finished); false when it still draws after `limit`.
    bool settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(400),
                std::chrono::milliseconds limit = std::chrono::milliseconds(8000))
    {
        QElapsedTimer overall;
        overall.start();
        QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
        QElapsedTimer still;
        still.start();
        qsizetype seen = 0;
        while (overall.elapsed() < limit.count()) {
            QTest::qWait(20);
            if (frames.count() != seen) {
                seen = frames.count();
                still.restart();
            } else if (still.elapsed() >= quiet.count()) {
                return true;
            }
        }
        return false;
    }

    /// Saves the window's picture beside the test program (shell-shots/)
    /// and checks the state drew without a warning.
    void shoot(const QString &name)
    {
        const QImage shot = window->grabWindow();
        ASSERT_FALSE(shot.isNull()) << name.toStdString();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/%1.png").arg(name)));
        EXPECT_TRUE(messages.isEmpty()) << name.toStdString() << ":\n" << messages.text().toStdString();
        messages.clear();
    }

    /// The part of `item` the window shows, in window coordinates.
    static QRectF onWindow(const QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    QmlMessages messages;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace Velto::Testing
