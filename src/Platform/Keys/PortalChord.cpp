/*
 * Turns the signals of one portal shortcut into a press and release callback, and its triggers and
 * delivery into a ChordBinding. A PortalChord works on a PortalShortcuts session that it either
 * owns (create) or borrows (on). WaylandKeySource keeps one such session and puts each registered
 * chord on it, so a chord can go while the desktop's binding stays.
 */
#include "Platform/Keys/PortalChord.h"

namespace Velto::Platform::Keys {

std::unique_ptr<PortalShortcuts> PortalChord::session(const QDBusConnection &bus)
{
    return PortalShortcuts::create(bus, {{QString::fromLatin1(shortcutId), QStringLiteral("Dictate"),
                                          QStringLiteral("ALT+space")}});
}

std::unique_ptr<PortalChord> PortalChord::create(const QDBusConnection &bus, KeySource::ChordCallback callback)
{
    auto shortcuts = session(bus);
    if (!shortcuts)
        return nullptr;
    // The reference is taken before the move: in a single call, the moved pointer could be emptied
    // before it is dereferenced. The session itself stays where it is.
    PortalShortcuts &held = *shortcuts;
    return std::unique_ptr<PortalChord>(new PortalChord(held, std::move(shortcuts), std::move(callback)));
}

std::unique_ptr<PortalChord> PortalChord::on(PortalShortcuts &session, KeySource::ChordCallback callback)
{
    return std::unique_ptr<PortalChord>(new PortalChord(session, nullptr, std::move(callback)));
}

PortalChord::PortalChord(PortalShortcuts &shortcuts, std::unique_ptr<PortalShortcuts> owned,
                         KeySource::ChordCallback callback)
    : m_owned(std::move(owned)), m_shortcuts(&shortcuts), m_callback(std::move(callback))
{
    connect(m_shortcuts, &PortalShortcuts::boundChanged, this, &PortalChord::boundChanged);
    const auto changed = [this] {
        if (m_bindingChanged)
            m_bindingChanged();
    };
    connect(m_shortcuts, &PortalShortcuts::boundChanged, this, changed);
    // A refusal changes binding() too, from waiting to unbound or unavailable, so it is reported
    // like a new trigger.
    connect(m_shortcuts, &PortalShortcuts::refused, this, changed);
    connect(m_shortcuts, &PortalShortcuts::activated, this, [this](const QString &id) {
        if (id != QLatin1String(shortcutId) || m_pressed)
            return;
        m_pressed = true;
        if (m_callback)
            m_callback(true);
    });
    connect(m_shortcuts, &PortalShortcuts::deactivated, this, [this](const QString &id) {
        // A chord made on a session whose key is already down starts with m_pressed false, so it
        // skips the release of a press it never reported.
        if (id != QLatin1String(shortcutId) || !m_pressed)
            return;
        m_pressed = false;
        if (m_callback)
            m_callback(false);
    });
}

PortalChord::~PortalChord() = default;

bool PortalChord::bound() const
{
    return binding().state == ChordBinding::State::bound;
}

ChordBinding PortalChord::binding() const
{
    // The session may go before a chord that borrows it, as when registerChord replaces an
    // unavailable one; the QPointer is then null.
    if (!m_shortcuts)
        return {ChordBinding::State::unbound, {}};
    const QString id = QString::fromLatin1(shortcutId);
    const QString words = m_shortcuts->triggerDescription(id);
    if (!words.isEmpty()) {
        // The portal's word alone binds nothing: Plasma names the trigger
        // it was asked for even where another session holds the key.
        switch (m_shortcuts->delivery(id)) {
        case PortalShortcuts::Delivery::delivered: return {ChordBinding::State::bound, words};
        case PortalShortcuts::Delivery::withheld: return {ChordBinding::State::unbound, {}};
        case PortalShortcuts::Delivery::unknown: return {ChordBinding::State::waiting, words};
        }
    }
    // Checked before answered(), because a missing portal also counts as an answer and would
    // otherwise read as merely unbound.
    if (m_shortcuts->unavailable())
        return {ChordBinding::State::unavailable, {}};
    return {m_shortcuts->answered() ? ChordBinding::State::unbound : ChordBinding::State::waiting, {}};
}

WaylandKeySource::WaylandKeySource(QDBusConnection bus) : m_bus(std::move(bus)) {}

WaylandKeySource::~WaylandKeySource() = default;

std::unique_ptr<ChordHotKey> WaylandKeySource::registerChord(ChordCallback callback)
{
    // Where no portal bound keys (none ran yet) it is asked again: only a
    // session the portal made keeps its key with the desktop.
    if (!m_chordSession || m_chordSession->unavailable())
        m_chordSession = PortalChord::session(m_bus);
    // Null here means the bus is not connected; a portal that is missing shows only later, through
    // the chord's binding.
    if (!m_chordSession)
        return nullptr;
    return PortalChord::on(*m_chordSession, std::move(callback));
}

std::unique_ptr<PortalHotKeys> WaylandKeySource::createHotKeys(QList<PortalHotKeys::Offer> offers,
                                                               PortalHotKeys::Preferred preferred)
{
    return PortalHotKeys::create(m_bus, std::move(offers), std::move(preferred));
}

} // namespace Velto::Platform::Keys

#include "moc_PortalChord.cpp"
