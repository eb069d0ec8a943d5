#include "Features/Workspace/Workspace.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

Workspace Workspace::fromJson(const QJsonObject &o)
{
    Workspace w;
    w.orgId = Json::required<QString>(o, QStringLiteral("orgId"));
    w.name = Json::required<QString>(o, QStringLiteral("name"));
    w.role = Json::required<QString>(o, QStringLiteral("role"));
    w.memberCount = Json::optional<qint64>(o, QStringLiteral("memberCount"));
    return w;
}

} // namespace Velto
