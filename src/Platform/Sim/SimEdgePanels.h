#pragma once

#include "Platform/Windows/EdgePanel.h"

#include <QtCore/QList>

#include <functional>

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
    bool key = false;    ///< set by a test: the panel holds the keyboard
    int hides = 0;       ///< hide calls
    int keyRequests = 0; ///< makeKey calls
    std::function<void(const QRect &)> moved;
    std::function<void()> dismissed;
    /// The window manager closed the panel (its close button).
    void dismiss()
    {
        if (dismissed)
            dismissed();
    }
    /// The user dragged the panel to `frame`.
    void drag(const QRect &frame)
    {
        moves.append({frame, false});
        if (moved)
            moved(frame);
    }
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
        void setFrame(const QRect &frame, bool animated) override
        {
            const QRect before = m_record->frame();
            m_record->moves.append({frame, animated});
            if (m_record->moved && (m_record->moves.size() == 1 || before.topLeft() != frame.topLeft()))
                m_record->moved(frame);
        }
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
        void hide() override
        {
            m_record->shown = false;
            ++m_record->hides;
        }
        void makeKey() override { ++m_record->keyRequests; }
        void setMoved(std::function<void(const QRect &)> moved) override { m_record->moved = std::move(moved); }
        void setDismissed(std::function<void()> dismissed) override { m_record->dismissed = std::move(dismissed); }

    private:
        std::shared_ptr<SimEdgeRecord> m_record;
    };
};

} // namespace Velto::Platform::Sim
