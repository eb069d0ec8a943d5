#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The workspace the signed-in user belongs to.
struct Workspace {
    QString orgId;
    QString name;
    QString role; ///< "owner", "admin" or "member"
    std::optional<qint64> memberCount;

    bool operator==(const Workspace &) const = default;
    static Workspace fromJson(const QJsonObject &object);
};

} // namespace Velto
