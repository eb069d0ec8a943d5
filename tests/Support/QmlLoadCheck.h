#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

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

/// Makes the project's QML modules importable in `engine`, as the app does.
void prepareEngine(QQmlEngine &engine);

/// Loads and creates the component at `url` in `engine`; returns every
/// warning and error printed meanwhile (empty when it loaded cleanly).
QStringList loadQml(QQmlEngine &engine, const QString &url);

} // namespace Velto::Testing
