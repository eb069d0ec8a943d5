#pragma once

#include "Platform/Keys/HotKeys.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto::Platform::Sim {

/// Hot keys that record what is held and press on a test's word.
class SimHotKeys final : public Keys::HotKeys {
public:
    struct Combo {
        int keyCode = 0;
        quint32 modifiers = 0;
        bool operator==(const Combo &) const = default;
    };
    QMap<int, Combo> held; ///< by id
    QList<Combo> taken;    ///< combinations "another client" holds: refused
    int grabs = 0;         ///< grab calls that took
    /// Set: the desktop holds the keys of the ids offered to it (a portal),
    /// with its words for what it bound per id (empty: none). Unset: the
    /// keys are grabbed here and named by whoever grabs them.
    std::optional<QMap<int, QString>> desktopWords;

    void setPressed(Pressed pressed) override { m_pressed = std::move(pressed); }
    bool grab(int id, int keyCode, quint32 modifiers) override
    {
        held.remove(id);
        const Combo combo{keyCode, modifiers};
        if (taken.contains(combo))
            return false;
        held.insert(id, combo);
        ++grabs;
        return true;
    }
    void release(int id) override { held.remove(id); }
    void releaseAll() override { held.clear(); }
    std::optional<QString> desktopLabel(int id) const override
    {
        if (!desktopWords || !desktopWords->contains(id))
            return std::nullopt;
        return desktopWords->value(id);
    }
    void setLabelsChanged(std::function<void()> changed) override { m_labelsChanged = std::move(changed); }
    /// The desktop answered anew: desktopWords may have changed.
    void relabel()
    {
        if (m_labelsChanged)
            m_labelsChanged();
    }
    /// Presses the combination `id` holds; nothing when it holds none.
    void press(int id)
    {
        if (held.contains(id) && m_pressed)
            m_pressed(id);
    }

private:
    Pressed m_pressed;
    std::function<void()> m_labelsChanged;
};

} // namespace Velto::Platform::Sim
