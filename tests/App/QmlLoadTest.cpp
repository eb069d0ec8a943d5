// Every QML file of the app loads and instantiates without a single warning,
// on its own and, where it takes the root object, with the app's root object.

#include "App/AppModel.h"
#include "Platform/Sim/SimLoginItem.h"
#include "Platform/Sim/SimNotifications.h"
#include "Platform/Sim/SimServices.h"
#include "Support/QmlLoadCheck.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <memory>

using namespace Velto;
using namespace Velto::Testing;

TEST(QmlFiles, EveryFileLoadsWithoutWarnings)
{
    const QList<QmlFile> files = projectQmlFiles(QStringLiteral(VELTO_QML_FILE_LIST));
    ASSERT_FALSE(files.isEmpty());
    for (const QmlFile &file : files) {
        QQmlEngine engine;
        prepareEngine(engine);
        const QStringList messages = loadQml(engine, file.url());
        EXPECT_TRUE(messages.isEmpty()) << file.url().toStdString() << ":\n"
                                        << messages.join(u'\n').toStdString();
    }
}

// Files that take the root object (an `app` property) get one, as the main
// window hands it down in the app.
TEST(QmlFiles, FilesThatTakeTheRootObjectLoadWithOne)
{
    QTemporaryDir dir;
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimLoginItem loginItem;
    AppModel model(services, notifications, loginItem);

    int given = 0;
    for (const QmlFile &file : projectQmlFiles(QStringLiteral(VELTO_QML_FILE_LIST))) {
        QmlMessages messages;
        {
            QQmlEngine engine;
            prepareEngine(engine);
            messages.watch(engine);
            QQmlComponent component(&engine, QUrl(file.url()));
            std::unique_ptr<QObject> object(component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr);
            if (object && object->metaObject()->indexOfProperty("app") >= 0) {
                object->setProperty("app", QVariant::fromValue<QObject *>(&model));
                ++given;
            }
            if (object)
                component.completeCreate();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(messages.isEmpty()) << file.url().toStdString() << ":\n" << messages.text().toStdString();
    }
    EXPECT_GT(given, 0) << "no file took the root object: is the file list right?";
}
