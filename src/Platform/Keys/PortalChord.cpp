#include "Platform/Keys/PortalChord.h"

namespace Velto::Platform::Keys {

std::unique_ptr<PortalChord> PortalChord::create(const QDBusConnection &bus, KeySource::ChordCallback callback)
{
    auto shortcuts = PortalShortcuts::create(
        bus, {{QString::fromLatin1(shortcutId), QStringLiteral("Dictate"), QStringLiteral("ALT+space")}});
    if (!shortcuts)
        return nullptr;
    return std::unique_ptr<PortalChord>(new PortalChord(std::move(shortcuts), std::move(callback)));
}

PortalChord::PortalChord(std::unique_ptr<PortalShortcuts> shortcuts, KeySource::ChordCallback callback)
    : m_shortcuts(std::move(shortcuts)), m_callback(std::move(callback))
{
    connect(m_shortcuts.get(), &PortalShortcuts::boundChanged, this, &PortalChord::boundChanged);
    const auto changed = [this] {
        if (m_bindingChanged)
            m_bindingChanged();
    };
    connect(m_shortcuts.get(), &PortalShortcuts::boundChanged, this, changed);
    connect(m_shortcuts.get(), &PortalShortcuts::refused, this, changed);
    connect(m_shortcuts.get(), &PortalShortcuts::activated, this, [this] {
        if (m_pressed)
            return;
        m_pressed = true;
        if (m_callback)
            m_callback(true);
    });
    connect(m_shortcuts.get(), &PortalShortcuts::deactivated, this, [this] {
        if (!m_pressed)
            return;
        m_pressed = false;
        if (m_callback)
            m_callback(false);
    });
}

PortalChord::~PortalChord() = default;

bool PortalChord::bound() const { return m_shortcuts->bound(); }

ChordBinding PortalChord::binding() const
{
    const QString words = m_shortcuts->triggerDescription(QString::fromLatin1(shortcutId));
    if (!words.isEmpty())
        return {ChordBinding::State::bound, words};
    if (m_shortcuts->unavailable())
        return {ChordBinding::State::unavailable, {}};
    return {m_shortcuts->answered() ? ChordBinding::State::unbound : ChordBinding::State::waiting, {}};
}

std::unique_ptr<ChordHotKey> WaylandKeySource::registerChord(ChordCallback callback)
{
    return PortalChord::create(m_bus, std::move(callback));
}

std::unique_ptr<PortalHotKeys> WaylandKeySource::createHotKeys(QList<PortalHotKeys::Offer> offers,
                                                               PortalHotKeys::Preferred preferred)
{
    return PortalHotKeys::create(m_bus, std::move(offers), std::move(preferred));
}

} // namespace Velto::Platform::Keys

#include "moc_PortalChord.cpp"
