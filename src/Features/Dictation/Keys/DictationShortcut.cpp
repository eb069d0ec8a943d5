/*
 * Caches two facts, the shortcut the desktop holds and whether another key is armed, and announces
 * when either differs. setUp() and remove() write through the desktop object and then pass through
 * refresh(), so the cached shortcut comes from what the desktop reports, not from what was asked
 * of it. With no desktop object, both return at once and nothing is ever bound or offered.
 */
#include "Features/Dictation/Keys/DictationShortcut.h"

#include "Features/Dictation/Foundation/DictationLog.h"

namespace Velto {

DictationShortcut::DictationShortcut(Platform::Keys::DesktopShortcut *desktop, std::function<bool()> otherKeyArmed,
                                     DictationLog *dictationLog, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_otherKeyArmed(std::move(otherKeyArmed)), m_log(dictationLog)
{
    if (m_desktop) {
        // The user may change or clear the key in the desktop's settings.
        m_desktop->setChanged([this] { refresh(); });
    }
    refresh();
    if (m_bound)
        log(QStringLiteral("shortcut: the desktop holds %1").arg(m_bound->accelerator));
}

DictationShortcut::~DictationShortcut()
{
    // The callback set in the constructor captures this, so it is cleared before the object goes.
    // The desktop is a plain pointer and must still be alive here.
    if (m_desktop)
        m_desktop->setChanged({});
}

void DictationShortcut::log(const QString &line) const
{
    if (m_log)
        m_log->append(line);
}

bool DictationShortcut::offered() const
{
    return m_desktop && m_desktop->available() && !m_bound && !m_otherArmed;
}

QString DictationShortcut::howToUse(const QString &label)
{
    return QStringLiteral("Press %1 to start talking, and again to finish").arg(label);
}

QString DictationShortcut::offerText()
{
    return QStringLiteral("This desktop doesn't let apps watch keys. Set up a keyboard shortcut: press it once to "
                          "start talking and again to finish.");
}

QString DictationShortcut::whereToChange()
{
    return QStringLiteral("GNOME holds this shortcut: change it in Settings, Keyboard.");
}

void DictationShortcut::refresh()
{
    auto bound = m_desktop ? m_desktop->bound() : std::nullopt;
    const bool other = m_otherKeyArmed && m_otherKeyArmed();
    // Unchanged facts end here without a signal, so repeated refreshes don't disturb bindings.
    if (bound == m_bound && other == m_otherArmed)
        return;
    m_bound = std::move(bound);
    m_otherArmed = other;
    emit changed();
}

void DictationShortcut::setUp()
{
    if (!m_desktop)
        return;
    const auto outcome = m_desktop->add();
    m_error = outcome.error;
    log(outcome.bound ? QStringLiteral("shortcut: set up on %1").arg(outcome.bound->accelerator)
                      : QStringLiteral("shortcut: not set up: %1").arg(outcome.error));
    // An empty cache makes refresh() see a difference whenever the desktop holds a shortcut.
    m_bound.reset(); // what counts is read back below
    refresh();
    // refresh() stays silent if neither fact moved, as after a failed add, yet m_error may be new,
    // so the signal is sent regardless.
    emit changed();
}

void DictationShortcut::remove()
{
    if (!m_desktop)
        return;
    const bool removed = m_desktop->remove();
    m_error = removed ? QString() : QStringLiteral("GNOME's keyboard settings could not be written.");
    log(removed ? QStringLiteral("shortcut: removed") : QStringLiteral("shortcut: not removed"));
    refresh();
    emit changed();
}

} // namespace Velto

#include "moc_DictationShortcut.cpp"
