// Words from elsewhere in the standard controls the views use: an attached
// tooltip (through the app's controls style) and a pop-up menu's rows show
// them as they are. Read as markup, an <img> in a note title or a member's
// address would be fetched on hover, or take the app down as a menu row.

#include "Design/ControlsStyle.h"
#include "QuickScene.h"
#include "Support/MarkupProbe.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtQuick/QQuickItem>
#include <QtQuickControls2/QQuickStyle>

using Velto::Testing::MarkupProbe;
using Velto::Testing::QuickScene;

namespace {

// The whole program runs under the app's controls style, as the app does:
// it has to be chosen before any engine loads a control.
const bool kStyleChosen = (Velto::Design::useControlsStyle(), true);

QQuickItem *textShowing(const QuickScene &scene, const QString &words)
{
    return scene.findItem(
        [&](QQuickItem *item) { return item->inherits("QQuickText") && item->property("text").toString() == words; });
}

} // namespace

TEST(ControlsStyle, AttachedToolTipsShowOutsideWordsAsTheyAre)
{
    ASSERT_TRUE(kStyleChosen);
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Velto.Controls"));
    MarkupProbe probe;
    ASSERT_TRUE(probe.listening());
    // Views import the controls either way; the attached tooltip is the same.
    for (const char *controls : {"QtQuick.Controls", "QtQuick.Controls.Basic"}) {
        SCOPED_TRACE(controls);
        QuickScene scene;
        ASSERT_TRUE(scene.load(QByteArray("import QtQuick\nimport ") + controls + R"(
Item {
    property string words: ""
    Item {
        width: 20; height: 20
        ToolTip.text: parent.words
        ToolTip.visible: parent.words !== ""
    }
}
)")) << scene.warnings().join(u'\n').toStdString();
        const QString words = QStringLiteral("Q3 plan ") + probe.quotedPicture(QStringLiteral("tooltip"))
                              + probe.picture(QStringLiteral("bare")) + QStringLiteral(" <b>bold</b>");
        scene.root()->setProperty("words", words);
        ASSERT_TRUE(Velto::Testing::waitUntil([&] { return textShowing(scene, words) != nullptr; }))
            << "the tooltip does not show its words as they are";
        EXPECT_EQ(textShowing(scene, words)->property("textFormat").toInt(), 0) << "Text.PlainText";
        EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
        QQmlEngine control;
        ASSERT_TRUE(probe.fetchesWhenMarkupIsRead(control));
        EXPECT_TRUE(probe.viewRequests().isEmpty()) << probe.viewRequests().join(u' ').toStdString();
    }
}

TEST(ControlsStyle, PopUpMenuRowsShowOutsideWordsAsTheyAre)
{
    MarkupProbe probe;
    ASSERT_TRUE(probe.listening());
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property bool shown: false
    function open(title, from) {
        shown = PopUp.show([PopUp.header(title), PopUp.item(title, "calendar", true, function() {}),
                            PopUp.item(title, "", false, function() {})], from)
    }
    Rectangle { objectName: "button"; width: 80; height: 30 }
}
)"));
    const QString title = QStringLiteral("ada@example.com ") + probe.quotedPicture(QStringLiteral("row"))
                          + probe.picture(QStringLiteral("bare"));
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, title),
                              Q_ARG(QVariant, QVariant::fromValue<QObject *>(scene.find("button"))));
    ASSERT_TRUE(scene.root()->property("shown").toBool());
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return textShowing(scene, title) != nullptr; }))
        << "no row shows the title as it is";
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
    QQmlEngine control;
    ASSERT_TRUE(probe.fetchesWhenMarkupIsRead(control));
    EXPECT_TRUE(probe.viewRequests().isEmpty()) << probe.viewRequests().join(u' ').toStdString();
}
