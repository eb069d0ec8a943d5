/*
 * Matches key events that come back against a time-ordered list of posted ones, dropping expired
 * entries at each record, claim or count instead of by a timer.
 */
#include "Platform/Keys/PostedKeys.h"

#include "Platform/Clock.h"

namespace Velto::Platform::Keys {

PostedKeys::PostedKeys(const Clock &clock) : m_clock(clock) {}

void PostedKeys::record(int keycode, bool press)
{
    forgetExpired();
    m_entries.append({keycode, press, m_clock.uptimeMs()});
}

bool PostedKeys::claim(int keycode, bool press)
{
    forgetExpired();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].keycode == keycode && m_entries[i].press == press) {
            // Removes only the oldest match, so a key recorded twice can be claimed twice.
            m_entries.remove(i);
            return true;
        }
    }
    return false;
}

int PostedKeys::pending()
{
    forgetExpired();
    return int(m_entries.size());
}

void PostedKeys::forgetExpired()
{
    // Entries are in the order they were recorded, so the expired ones lead.
    const qint64 now = m_clock.uptimeMs();
    qsizetype stale = 0;
    // An entry recorded at 5000 still counts at 5999 and is dropped at 6000.
    while (stale < m_entries.size() && now - m_entries[stale].at >= lifetimeMs)
        ++stale;
    m_entries.remove(0, stale);
}

} // namespace Velto::Platform::Keys
