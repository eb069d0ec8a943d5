/*
 * Puts inline QML into a window drawn by the software renderer and lets a test look up items and
 * read the warnings. The constructor prepares the engine and starts collecting messages before any
 * QML is built; load() then creates the root, shows it and waits until the window is exposed.
 * find() searches the root's QObject children, while findItem() follows the visual tree from the
 * window's content item and so also reaches items outside the root. Both give null before a
 * successful build.
 */
#include "QuickScene.h"

#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"
#include "Support/LentIcons.h"

#include <QtQml/QQmlComponent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QTest>

// Names the statically linked plugins, so the linker keeps them; without that, the imports in the
// tests' QML would not be found.
Q_IMPORT_QML_PLUGIN(Velto_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velto_ControlsPlugin)

namespace Velto::Testing {

QuickScene::QuickScene()
{
    useSoftwareScene();
    prepareEngine(m_engine);
    lendIcons(m_engine);
    m_warnings.watch(m_engine);
}

QuickScene::~QuickScene()
{
    // The root goes while its window still exists. The engine is the first member declared and so
    // is destroyed last, after every object made with it.
    delete m_root;
    m_window.reset();
}

bool QuickScene::load(const QByteArray &qml, QSize size)
{
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/velto-test/Scene.qml")));
    QObject *object = component.create();
    m_root = qobject_cast<QQuickItem *>(object);
    if (!m_root) {
        // The component's errors are added by hand, so a test that prints warnings() shows why the
        // build failed. A root that is not an item ends here too and is deleted, since nothing
        // else owns it.
        m_warnings.list().append(component.errorString());
        delete object;
        return false;
    }
    m_window = showInWindow(m_root, size);
    m_window->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    const bool active = QTest::qWaitForWindowActive(m_window.get(), 1000);
    Q_UNUSED(active); // shortcuts need it; the key tests say so when it fails
    return true;
}

QQuickItem *QuickScene::find(const char *objectName) const
{
    return m_root ? m_root->findChild<QQuickItem *>(QString::fromLatin1(objectName)) : nullptr;
}

QQuickItem *QuickScene::findItem(const std::function<bool(QQuickItem *)> &match) const
{
    std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
        // The item itself is tried before its children, so of two nested matches the outer one is
        // returned.
        if (match(item))
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = walk(child))
                return found;
        return nullptr;
    };
    return m_window ? walk(m_window->contentItem()) : nullptr;
}

QPoint QuickScene::centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace Velto::Testing
