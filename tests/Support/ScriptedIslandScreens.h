#pragma once

// Screens as a test scripts them for the islands: y up, the first screen's
// top at 1000, the pointer parked off every screen until moved.

#include "Platform/Screen/IslandPanel.h"

namespace Velto::Testing {

class ScriptedIslandScreens final : public Platform::IslandScreens {
public:
    QList<Platform::IslandScreen> list;
    std::optional<int> main = 0;
    QPointF at{-5000, -5000};
    QList<Platform::IslandScreen> screens() const override { return list; }
    std::optional<int> mainIndex() const override { return list.isEmpty() ? std::nullopt : main; }
    QPointF pointer() const override { return at; }
    QRect windowRect(const QRectF &p) const override
    {
        return QRectF(p.x(), 1000 - (p.y() + p.height()), p.width(), p.height()).toAlignedRect();
    }
    void replace(QList<Platform::IslandScreen> screens)
    {
        list = std::move(screens);
        emit changed();
    }

    static Platform::IslandScreen plain(quint32 id, double x)
    {
        return Platform::IslandScreen{QRectF(x, 0, 1600, 1000), id};
    }
};

} // namespace Velto::Testing
