#pragma once

// A small offscreen scene for QML tests: one window, one root item made
// from inline QML, warnings collected.

#include "Support/QmlLoadCheck.h"

#include <QtCore/QStringList>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>

namespace Velto::Testing {

class QuickScene {
public:
    QuickScene();
    ~QuickScene();

    /// Builds `qml` (a full document) as the window's content at `size`;
    /// false when it did not build.
    bool load(const QByteArray &qml, QSize size = {800, 600});

    QQuickWindow *window() const { return m_window.get(); }
    QQuickItem *root() const { return m_root; }
    QQuickItem *find(const char *objectName) const;
    /// The first item of the window's tree for which `match` holds.
    QQuickItem *findItem(const std::function<bool(QQuickItem *)> &match) const;
    /// The centre of `item` in window coordinates.
    static QPoint centre(QQuickItem *item);

    /// Warnings and errors printed since the scene was made.
    QStringList warnings() { return m_warnings.list(); }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
    QmlMessages m_warnings;
};

} // namespace Velto::Testing
