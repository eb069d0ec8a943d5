// The palette's keys through the application's real key filter, with a
// focused text field in an offscreen window standing for the search field.

#include "Features/Command/CommandStore.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/OffscreenWindow.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// The shell's own palette shortcut sits beside the field, as in the app.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Controls
Item {
    id: scene
    property alias field: field
    property int toggles: 0
    property string keysSeen: ""
    TextField {
        id: field
        objectName: "field"
        width: 300
        focus: true
        Keys.onPressed: (event) => { scene.keysSeen += event.key + ";" }
    }
    Shortcut {
        sequence: "Ctrl+K"
        onActivated: { scene.toggles++; if (commands.isOpen) commands.close(); else commands.open() }
    }
}
)";

class CommandKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useSoftwareScene();
        engine.rootContext()->setContextProperty(QStringLiteral("commands"), &store);
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/velto-test/KeysScene.qml")));
        root = qobject_cast<QQuickItem *>(component.create());
        ASSERT_TRUE(root) << qPrintable(component.errorString());
        window = showInWindow(root, {400, 200});
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field = root->findChild<QQuickItem *>(QStringLiteral("field"));
        field->forceActiveFocus();
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));

        CommandStore::Deps deps;
        deps.keys = &monitor;
        deps.clock = &clock;
        store.setDeps(deps);
    }

    void TearDown() override
    {
        store.close();
        window.reset();
        delete root;
    }

    QString text() const { return field->property("text").toString(); }
    int toggles() const { return root->property("toggles").toInt(); }
    void press(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(window.get(), k, mods); }
    void type(const char *letters)
    {
        for (const char *c = letters; *c; ++c)
            QTest::keyClick(window.get(), *c);
    }

    QQmlEngine engine;
    QQuickItem *root = nullptr;
    QQuickItem *field = nullptr;
    std::unique_ptr<QQuickWindow> window;
    Platform::Keys::QtLocalKeyMonitor monitor;
    Platform::Sim::FakeClock clock;
    CommandStore store{APIClient()};
};

} // namespace

TEST_F(CommandKeysTest, PaletteKeysReachTheStoreNotTheField)
{
    QSignalSpy runs(&store, &CommandStore::runRequested);
    QSignalSpy copies(&store, &CommandStore::copyRequested);
    store.open();
    ASSERT_TRUE(store.monitoring());

    // Typing reaches the field.
    type("go");
    EXPECT_EQ(text(), QStringLiteral("go"));
    store.setQuery(text());
    root->setProperty("keysSeen", QString());
    const int listed = int(store.items().size());
    ASSERT_GE(listed, 2);

    press(Qt::Key_Down);
    EXPECT_EQ(store.selection(), 1);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(store.selection(), listed - 1);
    // The rows listed for "go" go to a page, so running one closes the
    // palette first; it is opened again for the keypad's Enter and after.
    const auto reopen = [&] {
        store.open();
        store.setQuery(text());
        ASSERT_TRUE(store.monitoring());
    };
    press(Qt::Key_Return);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_FALSE(store.isOpen());
    reopen();
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(runs.size(), 2);
    reopen();
    root->setProperty("keysSeen", QString());

    // Ctrl+C over a selection in the field copies the palette's item.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QMetaObject::invokeMethod(field, "selectAll");
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies.size(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(text(), QStringLiteral("go"));
    // Only the Ctrl key itself, a modifier change, went on to the field.
    EXPECT_EQ(root->property("keysSeen").toString(), QStringLiteral("%1;").arg(int(Qt::Key_Control)));

    // Ctrl+K closes once (the shell's shortcut or the store, whichever
    // sees it first), without the field deleting to the line's end.
    QMetaObject::invokeMethod(field, "deselect");
    field->setProperty("cursorPosition", 0);
    const int togglesBefore = toggles();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(store.isOpen());
    EXPECT_LE(toggles() - togglesBefore, 1);
    EXPECT_EQ(text(), QStringLiteral("go"));
    EXPECT_FALSE(store.monitoring());
}

TEST_F(CommandKeysTest, ReturnWithNothingListedAndEscape)
{
    QSignalSpy runs(&store, &CommandStore::runRequested);
    store.open();
    store.setQuery(QStringLiteral("qqzzxxvv")); // matches nothing, and the fake clock starts no search
    ASSERT_TRUE(store.groups().isEmpty());
    press(Qt::Key_Return);
    EXPECT_EQ(runs.size(), 0);
    EXPECT_TRUE(root->property("keysSeen").toString().isEmpty());
    press(Qt::Key_Escape);
    EXPECT_FALSE(store.isOpen());
}

TEST_F(CommandKeysTest, AClosedPaletteSwallowsNothing)
{
    store.open();
    store.close();
    type("ab");
    EXPECT_EQ(text(), QStringLiteral("ab"));
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    const QString seen = root->property("keysSeen").toString();
    EXPECT_TRUE(seen.contains(QString::number(Qt::Key_Return)));
    EXPECT_TRUE(seen.contains(QString::number(Qt::Key_Down)));
}
