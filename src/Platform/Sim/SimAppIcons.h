#pragma once

#include "Platform/Apps/AppIcons.h"

#include <QtCore/QHash>

namespace Velto::Platform::Sim {

/// Installed applications' icons by id; counts the lookups.
class SimAppIcons final : public Apps::AppIcons {
public:
    QHash<QString, QImage> icons;
    QStringList asked;

    std::optional<QImage> icon(const QString &appId) override
    {
        asked << appId;
        if (auto it = icons.constFind(appId); it != icons.constEnd())
            return *it;
        return std::nullopt;
    }
};

} // namespace Velto::Platform::Sim
