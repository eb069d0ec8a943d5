#pragma once

// One offscreen window holding views made from inline QML, for the notes
// views' pictures; warnings collected. Pixel helpers for what a picture
// must show.

#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"
#include "Support/LentIcons.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace Velto::Testing {

class ViewHost {
public:
    /// `imports` goes before every document loaded; pictures are saved
    /// under `shotDir` of the build folder (the folder itself when empty).
    explicit ViewHost(QByteArray imports = {}, QString shotDir = {})
        : m_imports(std::move(imports)), m_shotDir(std::move(shotDir))
    {
        useSoftwareScene();
        prepareEngine(m_engine);
        lendIcons(m_engine);
        m_messages.watch(m_engine);
    }
    ~ViewHost()
    {
        delete m_root;
        m_window.reset();
    }
    ViewHost(const ViewHost &) = delete;
    ViewHost &operator=(const ViewHost &) = delete;

    /// Builds `qml` at `size`, then hands each of `given` to the root's
    /// property of that name.
    bool load(const QByteArray &qml, QSize size, const QVariantMap &given = {})
    {
        QQmlComponent component(&m_engine);
        component.setData(m_imports + qml, QUrl(QStringLiteral("qrc:/velto-test/Host.qml")));
        QObject *made = component.create();
        m_root = qobject_cast<QQuickItem *>(made);
        if (!m_root) {
            m_messages.list().append(component.errorString());
            delete made;
            return false;
        }
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            m_root->setProperty(it.key().toUtf8(), it.value());
        m_window = showInWindow(m_root, size);
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *root() const { return m_root; }
    /// The items named `name`, inside the item `within` when given, else
    /// anywhere in the window.
    QList<QQuickItem *> all(const QString &name, QQuickItem *within = nullptr) const
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == name)
                out.append(item);
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (within)
            walk(within);
        else if (m_window)
            walk(m_window->contentItem());
        return out;
    }
    QQuickItem *one(const QString &name, QQuickItem *within = nullptr) const
    {
        const auto found = all(name, within);
        return found.isEmpty() ? nullptr : found.first();
    }

    /// The settled picture, saved as `file`; null when it could not be.
    QImage shoot(const QString &file)
    {
        if (!waitForAnimations(m_window.get()))
            return {};
        QImage shot = m_window->grabWindow();
        QString path = file;
        if (!m_shotDir.isEmpty()) {
            QDir().mkpath(m_shotDir);
            path = m_shotDir + u'/' + file;
        }
        if (!shot.save(QDir::current().filePath(path)))
            return {};
        return shot;
    }
    /// Moves the pointer over the middle of `item`.
    void hover(QQuickItem *item)
    {
        QTest::mouseMove(m_window.get(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    /// Moves the pointer off the window: nothing stays hovered, so no item
    /// that later comes under where the pointer was opens its tooltip.
    void moveAway() { QTest::mouseMove(m_window.get(), QPoint(-10, -10)); }
    void click(QQuickItem *item, QPointF at)
    {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }
    QStringList warnings() { return m_messages.list(); }

private:
    QByteArray m_imports;
    QString m_shotDir;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
    QmlMessages m_messages;
};

/// The area of `item` in the picture's pixels.
inline QRect areaOf(const QQuickItem *item, const QImage &shot)
{
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal dpr = shot.devicePixelRatio();
    return QRect(QPointF(r.topLeft() * dpr).toPoint(), QPointF(r.bottomRight() * dpr).toPoint()) & shot.rect();
}

/// Pixels of `area` for which `test` holds.
inline int count(const QImage &shot, QRect area, const std::function<bool(QColor)> &test)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(shot.pixelColor(x, y));
    return n;
}

} // namespace Velto::Testing
