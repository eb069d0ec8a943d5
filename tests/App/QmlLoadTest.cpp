// Every QML file of the app loads and instantiates without a single warning,
// on its own and, where it takes the root object, with the app's root object.

#include "App/AppModel.h"
#include "App/ShellModel.h"
#include "Platform/Sim/SimAutostart.h"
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
        EXPECT_TRUE(messages.isEmpty()) << file.url().toStdString() << ":\n" << messages.join(u'\n').toStdString();
    }
}

// Files that take the root object (an `app` property) get one, as the main
// window hands it down in the app.
TEST(QmlFiles, FilesThatTakeTheRootObjectLoadWithOne)
{
    QTemporaryDir dir;
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Platform::Sim::SimNotifications notifications;
    Platform::Sim::SimAutostart autostart;
    AppModel model(services, notifications, autostart);

    int given = 0;
    for (const QmlFile &file : projectQmlFiles(QStringLiteral(VELTO_QML_FILE_LIST))) {
        QmlMessages messages;
        {
            QQmlEngine engine;
            prepareEngine(engine);
            messages.watch(engine);
            QQmlComponent component(&engine, QUrl(file.url()));
            std::unique_ptr<QObject> object(component.isReady() ? component.beginCreate(engine.rootContext())
                                                                : nullptr);
            QVariantMap initial = requiredAsNull(file.url());
            if (object && object->metaObject()->indexOfProperty("app") >= 0) {
                initial.insert(QStringLiteral("app"), QVariant::fromValue<QObject *>(&model));
                ++given;
            }
            // The shell's files take the shell's model the root object makes.
            for (const char *name : {"shell", "shellModel"}) {
                const int at = object ? object->metaObject()->indexOfProperty(name) : -1;
                if (at >= 0 && QByteArray(object->metaObject()->property(at).typeName()).contains("ShellModel"))
                    initial.insert(QString::fromLatin1(name), QVariant::fromValue<QObject *>(model.shell()));
            }
            if (object) {
                component.setInitialProperties(object.get(), initial);
                component.completeCreate();
            }
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(messages.isEmpty()) << file.url().toStdString() << ":\n" << messages.text().toStdString();
    }
    EXPECT_GT(given, 0) << "no file took the root object: is the file list right?";
}

namespace {

/// How an object's own text sets a property: not at all, to one string
/// literal, or to anything else (a binding, a sum, a call).
enum class Setting { none, literal, other };

Setting setting(const QString &flat, const QString &property)
{
    const QString name = QRegularExpression::escape(property);
    const QRegularExpression set(QStringLiteral(R"((?:^|[\s;])%1\s*:)").arg(name));
    const QRegularExpression literal(
        QStringLiteral(R"((?:^|[\s;])%1\s*:\s*("(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')\s*(?:;|\n|$))").arg(name));
    if (flat.contains(literal))
        return Setting::literal;
    return flat.contains(set) ? Setting::other : Setting::none;
}

/// Where an object's type comes from, as far as reading markup goes.
enum class Origin {
    standard,  ///< a standard control, or any other type
    templates, ///< QtQuick.Templates: draws nothing of its own
    appStyle,  ///< the app's controls style (Velto.Controls), named or through QtQuick.Controls
};

/// Why an object of `type` whose own text is `flat` would read words from
/// elsewhere as markup, or nothing when it would not. A control of
/// QtQuick.Templates draws nothing of its own: only what it holds counts.
/// The app's controls style draws its tooltips and menu rows as plain text.
QString markupReason(const QString &type, Origin origin, const QString &flat)
{
    // Texts read markup unless told otherwise. One without text of its own
    // is a component whose users give it.
    if (type == u"Text" || type == u"Label") {
        const Setting text = setting(flat, QStringLiteral("text"));
        return setting(flat, QStringLiteral("textFormat")) == Setting::none && text != Setting::literal
                   ? QStringLiteral("%1 without a textFormat").arg(type)
                   : QString();
    }
    if (origin == Origin::templates || (origin == Origin::appStyle && (type == u"ToolTip" || type == u"MenuItem")))
        return {};
    // The standard controls draw `text` with a label that reads markup and
    // has no format to set: words from elsewhere need a contentItem of the
    // view's own (whose Text states its format).
    static const QStringList labelled{QStringLiteral("Button"),         QStringLiteral("ToolButton"),
                                      QStringLiteral("RoundButton"),    QStringLiteral("DelayButton"),
                                      QStringLiteral("TabButton"),      QStringLiteral("MenuItem"),
                                      QStringLiteral("MenuBarItem"),    QStringLiteral("ItemDelegate"),
                                      QStringLiteral("CheckDelegate"),  QStringLiteral("RadioDelegate"),
                                      QStringLiteral("SwitchDelegate"), QStringLiteral("SwipeDelegate"),
                                      QStringLiteral("CheckBox"),       QStringLiteral("RadioButton"),
                                      QStringLiteral("Switch"),         QStringLiteral("ToolTip")};
    if (labelled.contains(type)) {
        return setting(flat, QStringLiteral("text")) != Setting::literal
                       && setting(flat, QStringLiteral("contentItem")) == Setting::none
                   ? QStringLiteral("%1 without a contentItem of its own").arg(type)
                   : QString();
    }
    // A menu item made from an action shows the action's text.
    if (type == u"Action")
        return setting(flat, QStringLiteral("text")) == Setting::other
                   ? QStringLiteral("Action with a text from elsewhere")
                   : QString();
    // Titles: a dialog's header and a group box's label read markup unless
    // the view draws its own; a menu's title is its row in the menu above.
    const std::pair<const char *, const char *> titled[]{{"Dialog", "header"},
                                                         {"GroupBox", "label"},
                                                         {"Menu", nullptr}};
    for (const auto &[titledType, own] : titled) {
        if (type != QLatin1String(titledType) || setting(flat, QStringLiteral("title")) != Setting::other)
            continue;
        if (own && setting(flat, QLatin1String(own)) != Setting::none)
            return {};
        return QStringLiteral("%1 with a title from elsewhere").arg(type);
    }
    // A standard field's placeholder is a Text that reads markup.
    if ((type == u"TextField" || type == u"TextArea")
        && setting(flat, QStringLiteral("placeholderText")) == Setting::other)
        return QStringLiteral("%1 with a placeholderText from elsewhere").arg(type);
    // A combo box lists its model's words in the standard delegate's label.
    if (type == u"ComboBox" && setting(flat, QStringLiteral("delegate")) == Setting::none)
        return QStringLiteral("ComboBox without a delegate of its own");
    return {};
}

/// The objects of a QML document that show words from elsewhere through a
/// reader of markup (markupReason): "file:line: why" for each.
QStringList markupReaders(const QString &name, const QString &source)
{
    struct Open {
        QString type;
        Origin origin = Origin::standard;
        qsizetype at;
        QString flat; ///< the object's own text, nested objects and blocks left out
    };
    static const QRegularExpression typeBefore(QStringLiteral(R"((?:^|[\s;{])([A-Z][\w.]*)(?:\s+on\s+[\w.]+)?\s*$)"));
    // The names a document gives the modules, and where its unnamed
    // controls come from: QtQuick.Controls is the app's style, unless the
    // standard one is imported by name.
    const auto aliasesOf = [&](const QString &module) {
        QStringList names;
        const QRegularExpression named(
            QStringLiteral(R"(import\s+%1(?:\s+[\d.]+)?\s+as\s+(\w+))").arg(QRegularExpression::escape(module)));
        for (auto it = named.globalMatch(source); it.hasNext();)
            names << it.next().captured(1);
        return names;
    };
    const QStringList templateNames = aliasesOf(QStringLiteral("QtQuick.Templates"));
    const QStringList styleNames = aliasesOf(QStringLiteral("Velto.Controls"));
    const bool unnamedFromStyle =
        source.contains(QRegularExpression(QStringLiteral(R"((?:^|\n)import\s+QtQuick\.Controls\s*\n)")))
        && !source.contains(QRegularExpression(QStringLiteral(R"((?:^|\n)import\s+QtQuick\.Controls\.\w+\s*\n)")));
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
            const auto match =
                typeBefore.match(QStringView(source).mid(std::max<qsizetype>(0, i - 200), std::min<qsizetype>(i, 200)));
            const QString written = match.hasMatch() ? match.captured(1) : QString();
            const QString qualifier = written.section(u'.', 0, -2);
            const Origin origin = templateNames.contains(qualifier)         ? Origin::templates
                                  : styleNames.contains(qualifier)          ? Origin::appStyle
                                  : qualifier.isEmpty() && unnamedFromStyle ? Origin::appStyle
                                                                            : Origin::standard;
            open.append({written.section(u'.', -1), origin, i, {}});
            ++i;
        } else if (c == u'}') {
            if (!open.isEmpty()) {
                const Open done = open.takeLast();
                const QString why = done.type.isEmpty() ? QString() : markupReason(done.type, done.origin, done.flat);
                if (!why.isEmpty())
                    out << QStringLiteral("%1:%2: %3").arg(name).arg(source.left(done.at).count(u'\n') + 1).arg(why);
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
// literal says how to read them (plain, unless it renders on purpose), and
// no standard control whose label, title or placeholder reads markup shows
// words from elsewhere through it. Attached tooltips (ToolTip.text) are the
// app's controls style's, plain by design (tests/Design/ControlsStyleTest).
TEST(QmlFiles, EveryTextOfOutsideWordsStatesItsFormat)
{
    const QString fixture = QStringLiteral(R"(import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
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
    Button { text: "Save" }
    Button { text: model.title; ToolTip.text: model.title }
    MenuItem {
        text: model.title
        contentItem: Text { textFormat: Text.PlainText; text: parent.text }
    }
    MenuItem {}
    T.Button { text: model.title }
    Action { text: model.title }
    Dialog { title: "Delete?" }
    Dialog { title: model.title }
    Dialog { title: model.title; header: Item {} }
    Menu { title: model.title }
    GroupBox { title: model.title }
    TextField { placeholderText: model.hint }
    T.TextField { placeholderText: model.hint }
    ComboBox { model: root.names }
    ComboBox { model: root.names; delegate: Item {} }
}
)");
    EXPECT_EQ(markupReaders(QStringLiteral("f.qml"), fixture).join(u'\n').toStdString(),
              QStringList({QStringLiteral("f.qml:6: Text without a textFormat"),
                           QStringLiteral("f.qml:13: Label without a textFormat"),
                           QStringLiteral("f.qml:17: Text without a textFormat"),
                           QStringLiteral("f.qml:19: Button without a contentItem of its own"),
                           QStringLiteral("f.qml:24: MenuItem without a contentItem of its own"),
                           QStringLiteral("f.qml:26: Action with a text from elsewhere"),
                           QStringLiteral("f.qml:28: Dialog with a title from elsewhere"),
                           QStringLiteral("f.qml:30: Menu with a title from elsewhere"),
                           QStringLiteral("f.qml:31: GroupBox with a title from elsewhere"),
                           QStringLiteral("f.qml:32: TextField with a placeholderText from elsewhere"),
                           QStringLiteral("f.qml:34: ComboBox without a delegate of its own")})
                  .join(u'\n')
                  .toStdString());
    // Through QtQuick.Controls, or named, tooltips and menu rows are the app
    // style's plain ones; its other controls are the standard ones.
    const QString styled = QStringLiteral(R"(import QtQuick
import QtQuick.Controls
import Velto.Controls as Plain
Item {
    MenuItem { text: model.title }
    Plain.MenuItem { text: model.title }
    Button { text: model.title }
    TextField { placeholderText: model.hint }
}
)");
    EXPECT_EQ(markupReaders(QStringLiteral("s.qml"), styled),
              QStringList({QStringLiteral("s.qml:7: Button without a contentItem of its own"),
                           QStringLiteral("s.qml:8: TextField with a placeholderText from elsewhere")}));

    const QList<QmlFile> files = projectQmlFiles(QStringLiteral(VELTO_QML_FILE_LIST));
    ASSERT_FALSE(files.isEmpty());
    QStringList found;
    bool seenToolTip = false;
    for (const QmlFile &file : files) {
        QFile source(file.url().mid(3)); // ":/qt/qml/..."
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file.url().toStdString();
        const QString text = QString::fromUtf8(source.readAll());
        found << markupReaders(file.uri + u'/' + file.relativePath, text);
        // The tooltip every attached ToolTip.text shows in.
        if (file.uri == u"Velto.Controls" && file.relativePath == u"ToolTip.qml") {
            seenToolTip = true;
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(R"(textFormat\s*:\s*Text\.PlainText)"))))
                << "the app's tooltip reads its words as markup";
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    EXPECT_TRUE(seenToolTip) << "the app's controls style has no tooltip";
}
