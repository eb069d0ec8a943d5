#pragma once

#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <memory>

namespace Velto::Platform::Sim {

/// What happened to one panel; outlives the panel, so a test can read what
/// a panel went through after its controller dropped it.
struct SimPanelRecord {
    QRect frame;
    bool shown = false;
    bool destroyed = false;
    bool hiddenInShares = false;
    int shows = 0;
    bool clickThrough = false;
    int clickThroughWrites = 0;
    QRect surface; ///< the part that draws, in the panel's coordinates
    int radius = 0;
    QPointer<QQuickItem> content;
};

/// Panels that draw nothing and record their frame, visibility,
/// focusability and sharing.
class SimFloatingPanels final : public FloatingPanels {
public:
    QList<std::shared_ptr<SimPanelRecord>> made;

    std::unique_ptr<FloatingPanel> make(bool hiddenInShares) override
    {
        auto record = std::make_shared<SimPanelRecord>();
        record->hiddenInShares = hiddenInShares;
        made.append(record);
        return std::make_unique<Panel>(record);
    }
    /// The panels shown now.
    int shownCount() const
    {
        int n = 0;
        for (const auto &r : made)
            n += r->shown && !r->destroyed;
        return n;
    }

private:
    class Panel final : public FloatingPanel {
    public:
        explicit Panel(std::shared_ptr<SimPanelRecord> record) : m_record(std::move(record)) {}
        ~Panel() override
        {
            m_record->destroyed = true;
            m_record->shown = false;
            delete m_record->content.data();
        }
        void setContent(QQuickItem *item) override { m_record->content = item; }
        void setFrame(const QRect &frame) override { m_record->frame = frame; }
        QRect frame() const override { return m_record->frame; }
        void show() override
        {
            m_record->shown = true;
            ++m_record->shows;
        }
        void hide() override { m_record->shown = false; }
        bool isShown() const override { return m_record->shown; }
        bool acceptsFocus() const override { return false; }
        void setClickThrough(bool through) override
        {
            m_record->clickThrough = through;
            ++m_record->clickThroughWrites;
        }
        bool clickThrough() const override { return m_record->clickThrough; }
        void setSurface(const QRect &surface, int radius) override
        {
            m_record->surface = surface;
            m_record->radius = radius;
        }

    private:
        std::shared_ptr<SimPanelRecord> m_record;
    };
};

} // namespace Velto::Platform::Sim
