/*
 * Converts the dictation target to and from JSON and compares it. The application id is stored
 * under the key "bundleId", which both directions must share. Equality and hashing treat texts by
 * the same notion of sameness, so the value can serve as a hash key.
 */
#include "Features/Dictation/Foundation/AppInfo.h"

#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationText.h"

#include <QtCore/QHashFunctions>

namespace Velto {

Json::OrderedObject AppInfo::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("bundleId"), appId);
    o.insert(QStringLiteral("pid"), pid);
    return o;
}

AppInfo AppInfo::fromJson(const QJsonObject &object)
{
    return AppInfo{Json::required<QString>(object, QStringLiteral("name")),
                   Json::required<QString>(object, QStringLiteral("bundleId")),
                   Json::required<int>(object, QStringLiteral("pid"))};
}

bool AppInfo::operator==(const AppInfo &other) const
{
    return sameText(name, other.name) && sameText(appId, other.appId) && pid == other.pid;
}

size_t qHash(const AppInfo &app, size_t seed)
{
    // Canonical forms, so equal values hash alike.
    return qHashMulti(seed, canonicalText(app.name), canonicalText(app.appId), app.pid);
}

} // namespace Velto
