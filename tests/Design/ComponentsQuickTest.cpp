// Components wired in QML: text binding, notices, tabs, pickers, flow layout.

#include "QuickScene.h"
#include "Support/Animations.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

using Velto::Testing::QuickScene;
using Velto::Testing::waitUntil;

// Loads short QML pages through QuickScene, drives them with synthetic keys and clicks, and reads
// the outcome back as properties of the page root or of items found in the scene. Where a page has
// handlers, they write into properties on its root, which the test then compares. Each scene is
// built fresh, so no state passes from one test to the next. What a component puts off to a later
// turn or frame is waited for before it is checked.
TEST(NativeTextView, TypingWritesBackAndOutsideChangesReplaceTheText)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property string words: "Hi"
    NativeTextView {
        objectName: "view"
        width: 300; height: 100
        text: parent.words
        onEdited: function(text) { parent.words = text }
        placeholder: "Your words land here"
        focusOnAppear: true
    }
})"));
    QQuickItem *textArea = scene.findItem([](QQuickItem *i) { return i->inherits("QQuickTextArea"); });
    ASSERT_TRUE(textArea);
    // The view takes focus one turn after it appears.
    EXPECT_TRUE(waitUntil([&] { return textArea->hasActiveFocus(); })) << "focus on appear";
    // "Hi" has two characters, so the caret goes to the end and the typed words are appended.
    textArea->setProperty("cursorPosition", 2);
    for (const char ch : std::string(" there"))
        QTest::keyClick(scene.window(), ch);
    EXPECT_EQ(scene.root()->property("words").toString(), QStringLiteral("Hi there"));
    // Every key goes out through onEdited and comes back through the text binding. Six characters
    // typed from position 2 leave the caret at 8, unless the returning text resets it.
    EXPECT_EQ(textArea->property("cursorPosition").toInt(), 8) << "the echo must not move the caret";
    // A change from outside the view: it arrives only if typing has left the text binding in
    // place.
    scene.root()->setProperty("words", QString());
    EXPECT_EQ(textArea->property("text").toString(), QString());
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST(Field, SecureFieldNeverShowsTheTypedCharacters)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Field { objectName: "field"; secure: true; text: "hunter2" }
)"));
    // displayText is what the input draws, while text keeps the real characters. Looking for
    // "hunter" also catches a mask that covers only the last character.
    EXPECT_FALSE(scene.root()->property("displayText").toString().contains(QStringLiteral("hunter")));
}

TEST(NoticeLine, OkAndLeavingTheScreenClear)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property int clears: 0
    property bool showNotice: true
    Loader {
        objectName: "loader"
        active: parent.showNotice
        sourceComponent: NoticeLine {
            line: "Couldn't remove member"
            isError: true
            onClear: clears += 1
        }
    }
})"));
    // The capsule slides in; a click must land where it comes to rest.
    ASSERT_TRUE(Velto::Testing::waitForAnimations(scene.window()));
    QQuickItem *ok = scene.findItem(
        [](QQuickItem *i) { return i->inherits("QQuickAbstractButton") && i->property("text").toString() == u"OK"; });
    ASSERT_TRUE(ok);
    QTest::mouseClick(scene.window(), Qt::LeftButton, {}, QuickScene::centre(ok));
    // The click doesn't lower showNotice, so the loader still holds the line for the next step.
    EXPECT_EQ(scene.root()->property("clears").toInt(), 1);
    scene.root()->setProperty("showNotice", false); // the page closes while the wait runs
    // The line is destroyed on a later turn, and says goodbye then.
    EXPECT_TRUE(waitUntil([&] { return scene.root()->property("clears").toInt() >= 2; }));
    // The wait ends at two or more; this catches a third clear.
    EXPECT_EQ(scene.root()->property("clears").toInt(), 2);
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST(Tabs, ClickingPicksAndTheSameOptionChangesNothing)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property int picks: 0
    property string tab: "All"
    Tabs {
        objectName: "tabs"
        options: ["All", "Open", "Done"]
        selection: parent.tab
        onPicked: function(option) { parent.tab = option; parent.picks += 1 }
    }
})"));
    QQuickItem *tabs = scene.find("tabs");
    // Tab delegates are found by their model value. An item without modelData yields an empty
    // string and doesn't match.
    QQuickItem *open = scene.findItem([](QQuickItem *i) { return i->property("modelData").toString() == u"Open"; });
    ASSERT_TRUE(open);
    QTest::mouseClick(scene.window(), Qt::LeftButton, {}, QuickScene::centre(open));
    EXPECT_EQ(tabs->property("selection").toString(), QStringLiteral("Open"));
    QTest::mouseClick(scene.window(), Qt::LeftButton, {}, QuickScene::centre(open));
    EXPECT_EQ(tabs->property("selection").toString(), QStringLiteral("Open"));
    // The second click still reports a pick, so the count is 2 although the selection stayed the
    // same.
    EXPECT_EQ(scene.root()->property("picks").toInt(), 2);
    // Set on the page, not on the tabs. Had a click assigned selection directly, the binding would
    // be gone and "Open" would remain.
    scene.root()->setProperty("tab", QStringLiteral("Nothing"));
    EXPECT_EQ(tabs->property("selection").toString(), QStringLiteral("Nothing")) << "the binding survives picks";
    EXPECT_EQ(tabs->property("selectedTab").value<QQuickItem *>(), nullptr) << "no pill";
}

TEST(MenuPill, OpensAMenuOnlyWhenEnabled)
{
    // enabled is written into the QML source, so each pass needs a scene of its own.
    for (const bool enabled : {true, false}) {
        QuickScene scene;
        ASSERT_TRUE(scene.load(QByteArray(R"(
import QtQuick
import Velto.Design
MenuPill {
    pillWidth: 120
    value: "b"
    options: [{id: "a", label: "First"}, {id: "b", label: "Second"}]
    enabled: )") + (enabled ? "true" : "false")
                                   + "\n}\n",
                               {200, 100}));
        EXPECT_EQ(scene.root()->width(), 200); // the scene stretches the root; the pill's own width is implicit
        EXPECT_EQ(scene.root()->implicitWidth(), 120);
        EXPECT_EQ(scene.root()->implicitHeight(), 32);
        QTest::mouseClick(scene.window(), Qt::LeftButton, {}, QPoint(20, 16));
        QObject *menu = nullptr;
        // A Controls menu is a QObject but not an item, so it is looked for among the content
        // item's QObject children instead of its visual ones.
        for (QObject *child : scene.window()->contentItem()->children())
            if (child->inherits("QQuickMenu"))
                menu = child;
        EXPECT_EQ(menu != nullptr, enabled);
        if (menu) {
            EXPECT_EQ(menu->property("count").toInt(), 2);
        }
    }
}

TEST(FlowRow, PlacesQmlChildrenByTheirIdealSizes)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    FlowRow {
        objectName: "flow"
        width: 100
        spacing: 8
        Rectangle { objectName: "a"; implicitWidth: 40; implicitHeight: 20 }
        Rectangle { objectName: "b"; implicitWidth: 40; implicitHeight: 20 }
        Rectangle { objectName: "c"; implicitWidth: 40; implicitHeight: 20 }
    }
})"));
    ASSERT_TRUE(Velto::Testing::nextFrame(scene.window())) << "the row lays out when polished";
    // a ends at 40 and b starts after the gap at 48, ending at 88. c would end at 136, past 100,
    // so it wraps to y = 20 + 8 = 28, and the row's height comes to 28 + 20 = 48.
    EXPECT_EQ(scene.find("b")->position(), QPointF(48, 0));
    EXPECT_EQ(scene.find("c")->position(), QPointF(0, 28));
    EXPECT_EQ(scene.find("flow")->implicitHeight(), 48);
}
