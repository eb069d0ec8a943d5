#pragma once

#include <QtCore/QString>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <functional>

class QQmlEngine;

namespace Velto::Testing {

/// One QML file of a module, as the build lists it.
struct QmlFile {
    QString uri;          ///< "Velto.Design"
    QString relativePath; ///< "Buttons/VeltoButton.qml"
    QString url() const;  ///< its place in the resources
};

/// Every QML file the build compiled into the app, from the generated list.
QList<QmlFile> projectQmlFiles(const QString &listPath);

/// Collects every warning and error printed while it lives (Qt's message
/// handler), and those of any engine it is told to watch. One at a time.
class QmlMessages {
public:
    QmlMessages();
    ~QmlMessages();
    QmlMessages(const QmlMessages &) = delete;
    QmlMessages &operator=(const QmlMessages &) = delete;

    /// Also collects what `engine` reports about its components.
    void watch(QQmlEngine &engine);
    QStringList &list() { return m_list; }
    bool isEmpty() const { return m_list.isEmpty(); }
    QString text() const { return m_list.join(u'\n'); }
    void clear() { m_list.clear(); }

private:
    QStringList m_list;
    QList<QMetaObject::Connection> m_connections;
};

/// Makes the project's QML modules importable in `engine`, as the app does.
void prepareEngine(QQmlEngine &engine);

/// The required properties of the root object of the document at `url` (a
/// resource), each null: what its maker must give, given as nothing.
QVariantMap requiredAsNull(const QString &url);

/// Loads and creates the component at `url` in `engine`, its required
/// properties null; returns every warning and error printed meanwhile
/// (empty when it loaded cleanly).
QStringList loadQml(QQmlEngine &engine, const QString &url);

} // namespace Velto::Testing
