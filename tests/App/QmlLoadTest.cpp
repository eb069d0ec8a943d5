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
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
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
            if (object) {
                component.setInitialProperties(object.get(), requiredAsNull(file.url()));
                component.completeCreate();
            }
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(messages.isEmpty()) << file.url().toStdString() << ":\n" << messages.text().toStdString();
    }
    EXPECT_GT(given, 0) << "no file took the root object: is the file list right?";
}

namespace {

/// The Text and Label objects of a QML document that show words from
/// elsewhere (any text but one string literal, or none set in the object,
/// for a component that takes it from its users) yet leave textFormat at
/// its default, which reads markup: "file:line" for each.
QStringList markupReaders(const QString &name, const QString &source)
{
    struct Open {
        QString type;
        qsizetype at;
        QString flat; ///< the object's own text, nested objects and blocks left out
    };
    static const QRegularExpression typeBefore(QStringLiteral(R"((?:^|[\s;{])([A-Z][\w.]*)(?:\s+on\s+[\w.]+)?\s*$)"));
    static const QRegularExpression format(QStringLiteral(R"((?:^|[\s;])textFormat\s*:)"));
    static const QRegularExpression literalText(
        QStringLiteral(R"((?:^|[\s;])text\s*:\s*("(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')\s*(?:;|\n|$))"));
    QStringList out;
    QList<Open> open;
    const auto add = [&](QStringView piece) {
        if (!open.isEmpty())
            open.last().flat += piece;
    };
    qsizetype i = 0;
    const qsizetype n = source.size();
    while (i < n) {
        const QChar c = source.at(i);
        if (source.mid(i, 2) == u"//") {
            const qsizetype end = source.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (source.mid(i, 2) == u"/*") {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n && source.at(j) != c)
                j += source.at(j) == u'\\' ? 2 : 1;
            add(QStringView(source).mid(i, std::min(j + 1, n) - i));
            i = j + 1;
        } else if (c == u'{') {
            const auto match = typeBefore.match(QStringView(source).mid(std::max<qsizetype>(0, i - 200), std::min<qsizetype>(i, 200)));
            open.append({match.hasMatch() ? match.captured(1).section(u'.', -1) : QString(), i, {}});
            ++i;
        } else if (c == u'}') {
            if (!open.isEmpty()) {
                const Open done = open.takeLast();
                const bool shown = done.type == u"Text" || done.type == u"Label";
                if (shown && !done.flat.contains(format) && !done.flat.contains(literalText))
                    out << QStringLiteral("%1:%2").arg(name).arg(source.left(done.at).count(u'\n') + 1);
            }
            ++i;
        } else {
            add(QStringView(source).mid(i, 1));
            ++i;
        }
    }
    return out;
}

} // namespace

// A Text reads markup by default: an <img> in a speech turn or a note title
// would be fetched. Every Text and Label showing words that are not its own
// literal says how to read them (plain, unless it renders on purpose).
TEST(QmlFiles, EveryTextOfOutsideWordsStatesItsFormat)
{
    const QString fixture = QStringLiteral(R"(import QtQuick
Item {
    Text { text: "Pause" }
    Text { text: model.title }
    Text {
        id: plain
        textFormat: Text.PlainText
        text: model.title
        MouseArea { onClicked: { var t = { text: 1 } } }
    }
    Label {
        // a comment with text: "x" in it
        text: root.name + "}"
    }
    Text { font.bold: true }
}
)");
    EXPECT_EQ(markupReaders(QStringLiteral("f.qml"), fixture),
              (QStringList{QStringLiteral("f.qml:4"), QStringLiteral("f.qml:11"), QStringLiteral("f.qml:15")}));

    const QList<QmlFile> files = projectQmlFiles(QStringLiteral(VELTO_QML_FILE_LIST));
    ASSERT_FALSE(files.isEmpty());
    QStringList found;
    for (const QmlFile &file : files) {
        QFile source(file.url().mid(3)); // ":/qt/qml/..."
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file.url().toStdString();
        found << markupReaders(file.uri + u'/' + file.relativePath, QString::fromUtf8(source.readAll()));
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

