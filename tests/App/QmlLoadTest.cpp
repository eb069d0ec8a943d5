// Every QML file of the app loads and instantiates without a single warning.

#include "Support/QmlLoadCheck.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>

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
