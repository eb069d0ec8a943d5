// Orbs in QML: the accessible wrapper and pausing handed down the item tree.

#include "ThinkingOrbs/OrbEnvironment.h"
#include "ThinkingOrbs/ThinkingOrb.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

// Has to stand at global scope, outside any namespace, because it refers to symbols of the
// statically linked plugin. The reference keeps the linker from dropping the module the scene
// imports.
Q_IMPORT_QML_PLUGIN(Velto_ThinkingOrbsPlugin)

using namespace Velto::Orbs;
using Velto::Testing::waitUntil;

namespace {

// Two nested items surround the orb, so a setting can sit on the far or the near ancestor and the
// tests can tell which one counts.
constexpr auto kScene = R"(
import QtQuick
import Velto.ThinkingOrbs

Window {
    width: 100; height: 100; visible: true
    Item {
        objectName: "outer"
        anchors.fill: parent
        Item {
            objectName: "inner"
            anchors.fill: parent
            ThinkingOrb { objectName: "orb"; orbState: OrbCanvas.Breathing }
        }
    }
}
)";

// Builds a fresh engine and scene for each test, so pause settings made in one test can't reach
// the next.
class OrbQmlScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/scene.qml")));
        // The caller owns what create() returns. If the scene fails to load, the pointer is null
        // and the component's error text explains why.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        orb = window->findChild<ThinkingOrbCanvas *>(QStringLiteral("orb"));
        outer = window->findChild<QQuickItem *>(QStringLiteral("outer"));
        inner = window->findChild<QQuickItem *>(QStringLiteral("inner"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // three pointers unchecked.
        ASSERT_TRUE(orb && outer && inner);
    }

    static OrbEnvironment *env(QQuickItem *item)
    {
        // Passing true creates the attached object when the item has none. The scene declares no
        // pause settings, so the first call for an item makes one.
        return qobject_cast<OrbEnvironment *>(qmlAttachedPropertiesObject<OrbEnvironment>(item, true));
    }

    // Must stay above the window: members are destroyed in reverse order, so the scene goes before
    // the engine it runs on. The plain pointers below belong to the scene and are not deleted
    // here.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    ThinkingOrbCanvas *orb = nullptr;
    QQuickItem *outer = nullptr;
    QQuickItem *inner = nullptr;
};

} // namespace

TEST_F(OrbQmlScene, WrapperIsOneLabelledPicture)
{
    EXPECT_EQ(orb->accessibleLabel(), QStringLiteral("Thinking\u2026"));
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(orb);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Graphic);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Thinking\u2026"));
    // No children are exposed, so a screen reader meets a single picture and not its dots.
    EXPECT_EQ(a11y->childCount(), 0);
    EXPECT_EQ(orb->implicitWidth(), 64);
    EXPECT_TRUE(waitUntil([&] { return orb->ticking(); }));
}

TEST_F(OrbQmlScene, AncestorsPauseAndTheNearestSettingWins)
{
    ASSERT_TRUE(waitUntil([&] { return orb->ticking(); }));
    env(outer)->setPaused(true);
    // Read straight after the setter without running the event loop: the change has to reach the
    // orb within the call.
    EXPECT_FALSE(orb->ticking());
    env(inner)->setPaused(false); // nearer, so it decides
    EXPECT_TRUE(orb->ticking());
    // Resetting differs from setting false: it removes the inner item's say, so the outer item's
    // true applies again.
    env(inner)->resetPaused();
    EXPECT_FALSE(orb->ticking());
    env(outer)->setPaused(false);
    EXPECT_TRUE(orb->ticking());

    // Moving the orb under a paused item pauses it.
    env(outer)->setPaused(true);
    env(inner)->setPaused(false);
    EXPECT_TRUE(orb->ticking());
    // The orb leaves the inner item's false behind. Its nearest setting is now the outer item's
    // true, so a change of parent must make it look again.
    orb->setParentItem(outer);
    EXPECT_FALSE(orb->ticking());
}
