#pragma once

#include "Platform/Windows/EdgePanel.h"

#include <QtCore/QList>

#include <memory>

namespace Velto::Platform::Sim {

/// What happened to one edge panel; outlives the panel.
struct SimEdgeRecord {
    struct Move {
        QRect frame;
        bool animated = false;
    };
    QList<Move> moves; ///< every placement, in order
    int fronts = 0;    ///< showFront calls
    bool shown = false;
    bool closed = false;
    bool key = false;  ///< set by a test: the panel holds the keyboard
    QRect frame() const { return moves.isEmpty() ? QRect() : moves.last().frame; }
    int animations() const
    {
        int n = 0;
        for (const Move &m : moves)
            n += m.animated;
        return n;
    }
};

/// Edge panels that draw nothing and record frames, animations and focus.
class SimEdgePanels final : public EdgePanels {
public:
    QList<std::shared_ptr<SimEdgeRecord>> made;

    std::unique_ptr<EdgePanel> make() override
    {
        auto record = std::make_shared<SimEdgeRecord>();
        made.append(record);
        return std::make_unique<Panel>(record);
    }
    SimEdgeRecord *last() const { return made.isEmpty() ? nullptr : made.last().get(); }

private:
    class Panel final : public EdgePanel {
    public:
        explicit Panel(std::shared_ptr<SimEdgeRecord> record) : m_record(std::move(record)) {}
        ~Panel() override { close(); }
        void setFrame(const QRect &frame, bool animated) override { m_record->moves.append({frame, animated}); }
        QRect frame() const override { return m_record->frame(); }
        void showFront() override
        {
            m_record->shown = true;
            ++m_record->fronts;
        }
        void close() override
        {
            m_record->shown = false;
            m_record->closed = true;
        }
        bool isKey() const override { return m_record->key; }

    private:
        std::shared_ptr<SimEdgeRecord> m_record;
    };
};

} // namespace Velto::Platform::Sim
