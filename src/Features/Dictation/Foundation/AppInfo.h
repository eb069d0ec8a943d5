#pragma once

#include "Core/Json/JsonEncode.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace Velto {

/// The application a dictation is aimed at. The empty value (no name, no
/// application id, pid 0) stands for no target.
struct AppInfo {
    QString name;
    QString appId; ///< empty when unknown
    qint32 pid = 0;

    bool isEmpty() const { return name.isEmpty() && appId.isEmpty() && pid == 0; }

    /// {"name","bundleId","pid"} in that order; pid is a JSON integer.
    Json::OrderedObject toJson() const;
    /// All three keys are required; a missing key or a wrong type throws
    /// Json::DecodingError.
    static AppInfo fromJson(const QJsonObject &object);

    bool operator==(const AppInfo &other) const;
};

size_t qHash(const AppInfo &app, size_t seed = 0);

} // namespace Velto
