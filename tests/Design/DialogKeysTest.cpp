// Dialog card, confirmation and side panel: the ways in and out by key and click.

#include "QuickScene.h"
#include "Support/Frames.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <functional>

using Velto::Testing::QuickScene;

namespace {
// A page that shows a confirmation and logs what happens, in order.
const QByteArray kConfirmPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    property var question: Looks.confirmation("Delete this note?",
        "The recording and its summary go for good.", "Delete", function() { events += "action;" })
    ConfirmDialog {
        anchors.fill: parent
        visible: parent.question !== null
        ask: parent.question
        onClose: { parent.events += "close;"; parent.question = null }
    }
}
)";

const QByteArray kQuietCardPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    DialogCard {
        anchors.fill: parent
        escapes: false
        onClose: parent.events += "close;"
        Text { objectName: "inside"; text: "A form"; color: "white" }
    }
}
)";

const QByteArray kPanelPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    SidePanel {
        anchors.fill: parent
        title: "Send to"
        symbol: "paperplane"
        onClose: parent.events += "close;"
        Text { objectName: "inside"; text: "Pick a place"; color: "white" }
    }
}
)";

enum class Gesture { escape, enter, returnKey, cancelButton, confirmButton, scrim, card, closeButton, panel, tabToCancelAndReturn };

struct GestureCase {
    const char *name;
    const QByteArray *page;
    Gesture gesture;
    const char *events;
};

void perform(QuickScene &scene, Gesture g)
{
    QQuickWindow *w = scene.window();
    auto click = [&](QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); };
    switch (g) {
    case Gesture::escape:
        QTest::keyClick(w, Qt::Key_Escape);
        break;
    case Gesture::returnKey:
        QTest::keyClick(w, Qt::Key_Return);
        break;
    case Gesture::enter:
        QTest::keyClick(w, Qt::Key_Enter);
        break;
    case Gesture::cancelButton:
        click(QuickScene::centre(scene.find("cancelButton")));
        break;
    case Gesture::confirmButton:
        click(QuickScene::centre(scene.find("confirmButton")));
        break;
    case Gesture::closeButton:
        click(QuickScene::centre(scene.find("closeButton")));
        break;
    case Gesture::scrim:
        click(QPoint(5, 5));
        break;
    case Gesture::card: {
        // On the card's inner margin, off any control.
        QQuickItem *card = scene.find("card");
        click(card->mapToScene(QPointF(4, 4)).toPoint());
        break;
    }
    case Gesture::panel:
        click(QuickScene::centre(scene.find("panel")));
        break;
    case Gesture::tabToCancelAndReturn: {
        // Reached by Tab, the button shows the ring and takes Return.
        QQuickItem *cancel = scene.find("cancelButton");
        for (int presses = 0; presses < 6 && !cancel->hasActiveFocus(); ++presses)
            QTest::keyClick(w, Qt::Key_Tab);
        ASSERT_TRUE(cancel->hasActiveFocus());
        QQuickItem *ring = nullptr;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == u"focusRing")
                ring = item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(cancel);
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible());
        QTest::keyClick(w, Qt::Key_Return);
        break;
    }
    }
}
} // namespace

class DialogGestures : public ::testing::TestWithParam<GestureCase> {};

TEST_P(DialogGestures, CloseAndConfirmInTheRightOrder)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(*GetParam().page)) << scene.warnings().join(u'\n').toStdString();
    perform(scene, GetParam().gesture);
    // Gestures answer at once; whatever is left runs by the next frame, so
    // a second close or action shows up before the check.
    const QString expected = QString::fromLatin1(GetParam().events);
    if (!expected.isEmpty()) {
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return scene.root()->property("events").toString() == expected; }));
    }
    ASSERT_TRUE(Velto::Testing::nextFrame(scene.window()));
    EXPECT_EQ(scene.root()->property("events").toString(), QString::fromLatin1(GetParam().events));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogGestures,
    ::testing::Values(GestureCase{"EscapeCancels", &kConfirmPage, Gesture::escape, "close;"},
                      GestureCase{"CancelCancels", &kConfirmPage, Gesture::cancelButton, "close;"},
                      GestureCase{"ReturnOnCancelReachedByTabCancels", &kConfirmPage,
                                  Gesture::tabToCancelAndReturn, "close;"},
                      GestureCase{"ScrimCancels", &kConfirmPage, Gesture::scrim, "close;"},
                      GestureCase{"ReturnConfirmsAfterClosing", &kConfirmPage, Gesture::returnKey, "close;action;"},
                      GestureCase{"EnterConfirmsAfterClosing", &kConfirmPage, Gesture::enter, "close;action;"},
                      GestureCase{"ButtonConfirmsAfterClosing", &kConfirmPage, Gesture::confirmButton,
                                  "close;action;"},
                      GestureCase{"CardClickKeepsItOpen", &kConfirmPage, Gesture::card, ""},
                      GestureCase{"QuietCardIgnoresEscape", &kQuietCardPage, Gesture::escape, ""},
                      GestureCase{"QuietCardClosesOnScrim", &kQuietCardPage, Gesture::scrim, "close;"},
                      GestureCase{"PanelEscape", &kPanelPage, Gesture::escape, "close;"},
                      GestureCase{"PanelScrim", &kPanelPage, Gesture::scrim, "close;"},
                      GestureCase{"PanelCloseButton", &kPanelPage, Gesture::closeButton, "close;"},
                      GestureCase{"PanelInsideKeepsItOpen", &kPanelPage, Gesture::panel, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Overlays, OnlyTheTopOverlayAnswersEscape)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    property bool asking: true
    SidePanel {
        anchors.fill: parent
        title: "Send to"
        onClose: parent.events += "panel;"
    }
    ConfirmDialog {
        anchors.fill: parent
        visible: parent.asking
        ask: Looks.confirmation("Discard?", "Your changes are lost.", "Discard", function() {})
        onClose: { parent.events += "dialog;"; parent.asking = false }
    }
})"));
    QTest::keyClick(scene.window(), Qt::Key_Escape);
    EXPECT_EQ(scene.root()->property("events").toString(), QStringLiteral("dialog;"));
    QTest::keyClick(scene.window(), Qt::Key_Escape);
    EXPECT_EQ(scene.root()->property("events").toString(), QStringLiteral("dialog;panel;"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST(ConfirmDialog, KeepsItsWidthAndGrowsForALongLine)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    ConfirmDialog {
        anchors.fill: parent
        ask: Looks.confirmation("Remove member?", "Long. ".repeat(80), "Remove", function() {})
    }
})"));
    QQuickItem *card = scene.find("card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 380);
    EXPECT_GT(card->height(), 200);
}

TEST(DialogField, AccentBorderOnlyWhileFocusedAndReturnSubmits)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property int submits: 0
    DialogField { objectName: "first"; width: 200; text: "hello"; onSubmit: parent.submits += 1 }
    DialogField { objectName: "second"; y: 50; width: 200 }
})"));
    auto border = [&](const char *name) {
        auto *bg = scene.find(name)->property("background").value<QQuickItem *>();
        return bg->property("border").value<QObject *>()->property("color").value<QColor>();
    };
    EXPECT_EQ(border("first"), QColor::fromRgbF(1, 1, 1, 0.08f));
    scene.find("first")->forceActiveFocus();
    EXPECT_EQ(border("first").rgb(), QColor(0x70, 0x63, 0xBE).rgb());
    EXPECT_NEAR(border("first").alphaF(), 0.7, 0.01);
    QTest::keyClick(scene.window(), Qt::Key_Return);
    EXPECT_EQ(scene.root()->property("submits").toInt(), 1);
    scene.find("second")->forceActiveFocus();
    EXPECT_EQ(border("first"), QColor::fromRgbF(1, 1, 1, 0.08f)) << "text alone does not light the border";
    QTest::keyClick(scene.window(), Qt::Key_Return); // no onSubmit given: nothing happens
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}
