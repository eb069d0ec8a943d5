// The pop-up menu: rows as described, opened only from a clicked item,
// the chosen action run once.

#include "Design/PopUp.h"
#include "QuickScene.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>

using namespace Velto::Design;
using Velto::Testing::QuickScene;
using K = PopUp::Kind;

TEST(PopUp, RowsKeepOrderAndDuplicatesAndOnlyActionsAreChoosable)
{
    const QList<PopUp::Item> items{
        {QStringLiteral("Visibility"), QString(), false, K::header},
        {QStringLiteral("Only me"), QStringLiteral("lock.fill"), true, K::action},
        {QStringLiteral("Workspace"), QStringLiteral("no.such.symbol"), false, K::action},
        {QString(), QString(), false, K::separator},
        {QStringLiteral("Workspace"), QString(), false, K::action},
    };
    // The last field of a row tells whether it can be chosen, which holds for actions only. A
    // symbol becomes the path of its icon, with the dot turned into a hyphen: lock.fill gives
    // lock-fill.svg. A symbol without an icon leaves the path empty and keeps the row.
    const QList<PopUp::Row> rows = PopUp::rows(items);
    const QList<PopUp::Row> expected{
        {QStringLiteral("Visibility"), QString(), false, K::header, false},
        {QStringLiteral("Only me"), QStringLiteral(":/qt/qml/Velto/Design/icons/lock-fill.svg"), true, K::action, true},
        {QStringLiteral("Workspace"), QString(), false, K::action, true},
        {QString(), QString(), false, K::separator, false},
        {QStringLiteral("Workspace"), QString(), false, K::action, true},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(PopUp::rows({}).isEmpty());
}

namespace {
// The page the menu tests share. "shown" keeps what PopUp returned, and "events" collects a mark
// from each action that runs. The two "Today" entries have the same title but leave different
// marks, so a choice made by title instead of by position is noticed.
const QByteArray kMenuPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    property bool shown: false
    function openUnder(from) {
        shown = PopUp.showUnder([PopUp.item("Weekly sync", "", true, function() {})], from)
    }
    function open(from) {
        shown = PopUp.show([
            PopUp.header("Move to"),
            PopUp.item("Today", "calendar", true, function() { events += "today;" }),
            PopUp.separator(),
            PopUp.item("Today", "", false, function() { events += "second;" })
        ], from)
    }
    Rectangle { objectName: "button"; width: 80; height: 30 }
    Rectangle { objectName: "pill"; x: 40; y: 120; width: 260; height: 32 }
}
)";

// The menu the scene's window shows; null when none is open.
QObject *menuOf(QuickScene &scene)
{
    // Looks at the window's QObject children, because a popup is not an item and scene.find()
    // would not return it. With several menus the last one is taken.
    QObject *menu = nullptr;
    for (QObject *child : scene.window()->contentItem()->children())
        if (child->inherits("QQuickMenu"))
            menu = child;
    return menu;
}

} // namespace

TEST(PopUp, WithoutAClickedItemNothingShows)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(kMenuPage));
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QVariant::fromValue<QObject *>(nullptr)));
    EXPECT_FALSE(scene.root()->property("shown").toBool());
}

TEST(PopUp, ChoosingRunsThatEntryOnceAndDismissingRunsNone)
{
    // A new scene for each round, so "events" starts empty and the menu of the first round cannot
    // be found in the second.
    for (const bool choose : {true, false}) {
        QuickScene scene;
        ASSERT_TRUE(scene.load(kMenuPage));
        QQuickItem *button = scene.find("button");
        QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QVariant::fromValue<QObject *>(button)));
        ASSERT_TRUE(scene.root()->property("shown").toBool());
        QObject *menu = menuOf(scene);
        ASSERT_TRUE(menu);
        // Turns null by itself when the menu is destroyed. After the wait below the plain pointer
        // must not be used any more.
        const QPointer<QObject> alive(menu);
        EXPECT_EQ(menu->property("count").toInt(), 4);
        if (choose) {
            QQuickItem *item = nullptr;
            // Position 3 is the second "Today": the header and the separator take up positions
            // too, which the count of 4 above confirms.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, 3));
            ASSERT_TRUE(item);
            // Sends the item's own signal in place of a mouse click, so the result does not depend
            // on where the menu was placed.
            QMetaObject::invokeMethod(item, "triggered");
            // An entry runs only once its menu is no longer drawn: a dialog
            // it opens never has the menu behind it.
            if (!scene.root()->property("events").toString().isEmpty()) {
                // Only asked when the action has already run. It may also run later, while the
                // test waits for the menu to go, and then there is nothing to compare yet.
                EXPECT_FALSE(menu->property("visible").toBool()) << "the entry ran while its menu was drawn";
            }
        } else {
            QMetaObject::invokeMethod(menu, "close");
        }
        // Either way the menu closes and is destroyed: nothing may run after.
        ASSERT_TRUE(Velto::Testing::waitUntil([&] { return alive.isNull(); })) << "the menu is destroyed once closed";
        // The exact text rules out the wrong entry ("today;") as well as a second run
        // ("second;second;").
        EXPECT_EQ(scene.root()->property("events").toString(), choose ? QStringLiteral("second;") : QString());
        EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
    }
}

TEST(PopUp, APickersMenuDropsFromUnderItsBox)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(kMenuPage));
    QQuickItem *pill = scene.find("pill");
    QMetaObject::invokeMethod(scene.root(), "openUnder", Q_ARG(QVariant, QVariant::fromValue<QObject *>(pill)));
    ASSERT_TRUE(scene.root()->property("shown").toBool());
    QObject *menu = menuOf(scene);
    ASSERT_TRUE(menu);
    // Wherever the pointer was, the menu's left edge is the box's and its
    // top just under it, and it is no narrower than the box.
    EXPECT_DOUBLE_EQ(menu->property("x").toDouble(), 40);
    // The box ends at 120 + 32 = 152 and the menu keeps a gap of 4, which gives 156.
    EXPECT_DOUBLE_EQ(menu->property("y").toDouble(), 120 + 32 + 4);
    // A lower bound only, since a long entry may make the menu wider than its box.
    EXPECT_GE(menu->property("width").toDouble(), 260);
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}
