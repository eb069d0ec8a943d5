#pragma once

#include "Platform/Accessibility/BrowserWindows.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <mutex>

namespace Velto::Platform::Sim {

/// Browsers as scripted windows: per process, its windows' document
/// addresses in the browser's order and which one is active. Counts the
/// documents read, so tests see the walk's bounds.
class FakeBrowserWindows final : public Accessibility::BrowserWindows {
public:
    struct Browser {
        QStringList documents; ///< one per window; "" for a window without one
        int active = -1;       ///< index of the active window; -1 for none
    };

    void setAccessibilityOn(bool on)
    {
        std::lock_guard g(m_lock);
        m_accessibilityOn = on;
    }
    void set(qint32 pid, Browser browser)
    {
        std::lock_guard g(m_lock);
        m_browsers.insert(pid, std::move(browser));
    }
    /// Window indices read so far, in order.
    QList<int> readWindows() const
    {
        std::lock_guard g(m_lock);
        return m_read;
    }
    /// Processes whose windows were asked for, in order.
    QList<qint32> probed() const
    {
        std::lock_guard g(m_lock);
        return m_probed;
    }

    bool accessibilityOn() override
    {
        std::lock_guard g(m_lock);
        return m_accessibilityOn;
    }

protected:
    static Accessibility::ElementRef window(qint32 pid, int i)
    {
        return {QString::number(pid), QStringLiteral("/w/") + QString::number(i)};
    }
    std::optional<Accessibility::ElementRef> application(qint32 pid) override
    {
        std::lock_guard g(m_lock);
        m_probed.push_back(pid);
        if (!m_browsers.contains(pid))
            return std::nullopt;
        return Accessibility::ElementRef{QString::number(pid), QStringLiteral("/app")};
    }
    std::optional<Accessibility::ElementRef> activeWindow(const Accessibility::ElementRef &app) override
    {
        std::lock_guard g(m_lock);
        const qint32 pid = app.busName.toInt();
        const Browser b = m_browsers.value(pid);
        if (b.active < 0 || b.active >= b.documents.size())
            return std::nullopt;
        return window(pid, b.active);
    }
    QList<Accessibility::ElementRef> windows(const Accessibility::ElementRef &app, int max) override
    {
        std::lock_guard g(m_lock);
        const qint32 pid = app.busName.toInt();
        QList<Accessibility::ElementRef> out;
        for (int i = 0; i < m_browsers.value(pid).documents.size() && i < max; ++i)
            out.push_back(window(pid, i));
        return out;
    }
    std::optional<QString> documentAddress(const Accessibility::ElementRef &w) override
    {
        std::lock_guard g(m_lock);
        const int i = w.objectPath.mid(3).toInt();
        m_read.push_back(i);
        const QString doc = m_browsers.value(w.busName.toInt()).documents.value(i);
        return doc.isEmpty() ? std::nullopt : std::optional<QString>(doc);
    }

private:
    mutable std::mutex m_lock;
    bool m_accessibilityOn = true;
    QHash<qint32, Browser> m_browsers;
    QList<int> m_read;
    QList<qint32> m_probed;
};

} // namespace Velto::Platform::Sim
