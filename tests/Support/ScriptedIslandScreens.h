#pragma once

// Screens as a test scripts them for the islands: y up, the first screen's
// top at 1000, the pointer parked off every screen until moved.

#include "Features/Dictation/HUD/IslandPanel.h"

namespace Velto::Testing {

class ScriptedIslandScreens final : public IslandScreens {
public:
    QList<IslandScreen> list;
    std::optional<int> main = 0;
    QPointF at{-5000, -5000};
    QList<IslandScreen> screens() const override { return list; }
    std::optional<int> mainIndex() const override { return list.isEmpty() ? std::nullopt : main; }
    QPointF pointer() const override { return at; }
    QRect windowRect(const QRectF &p) const override
    {
        return QRectF(p.x(), 1000 - (p.y() + p.height()), p.width(), p.height()).toAlignedRect();
    }
    void replace(QList<IslandScreen> screens)
    {
        list = std::move(screens);
        emit changed();
    }

    static IslandScreen plain(quint32 id, double x)
    {
        return IslandScreen{QRectF(x, 0, 1600, 1000), 0, std::nullopt, std::nullopt, id};
    }
    /// A laptop screen whose camera housing is `width` by `height` in the
    /// middle of its top.
    static IslandScreen notched(quint32 id, double x, double width = 200, double height = 32)
    {
        const double side = (1600 - width) / 2;
        return IslandScreen{QRectF(x, 0, 1600, 1000), height, QRectF(x, 1000 - height, side, height),
                            QRectF(x + side + width, 1000 - height, side, height), id};
    }
};

} // namespace Velto::Testing
