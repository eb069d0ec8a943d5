#include "Features/Dictation/Keys/FnKeyUsage.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/UserDefaults.h"

namespace Velto {

std::optional<FnKeyUsage::Usage> FnKeyUsage::usage(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Usage(raw);
}

FnKeyUsage::System FnKeyUsage::System::live()
{
    return System{[] { return 0; }, {}};
}

FnKeyUsage::FnKeyUsage(System system, Platform::UserDefaults &store, QObject *parent, DictationLog *log)
    : QObject(parent), m_system(std::move(system)), m_store(store), m_log(log)
{
    refresh();
}

std::optional<qint64> FnKeyUsage::remembered() const
{
    const auto value = m_store.object(storeKey);
    if (value && std::holds_alternative<qint64>(*value))
        return std::get<qint64>(*value);
    return std::nullopt;
}

void FnKeyUsage::refresh()
{
    const Usage current = usage(m_system.read ? m_system.read() : 0).value_or(Usage::nothing);
    std::optional<Usage> heldFrom;
    // A remembered action while the system's action is on again (the user
    // switched it back) does not count as held.
    if (const auto old = remembered(); old && current == Usage::nothing)
        heldFrom = usage(*old);
    if (current != m_current) {
        m_current = current;
        emit currentChanged();
    }
    if (heldFrom != m_heldFrom) {
        m_heldFrom = heldFrom;
        emit heldFromChanged();
    }
}

void FnKeyUsage::hold(bool force)
{
    refresh();
    if (m_current == Usage::nothing || !m_system.write)
        return;
    if (!force && m_store.contains(storeKey))
        return;
    m_store.set(storeKey, qint64(m_current));
    if (m_log)
        m_log->append(QStringLiteral("fn: macOS fn action %1 turned off while fn is the dictation key").arg(int(m_current)));
    m_system.write(0);
    refresh();
}

void FnKeyUsage::release()
{
    const auto old = remembered();
    if (!old)
        return;
    const int now = m_system.read ? m_system.read() : 0;
    if (now == 0) {
        // Forget the old action only once it is back: a system that can no
        // longer be written keeps it remembered for a later release.
        if (!m_system.write) {
            refresh();
            return;
        }
        m_store.remove(storeKey);
        if (m_log)
            m_log->append(QStringLiteral("fn: macOS fn action %1 put back").arg(*old));
        m_system.write(int(*old));
    } else {
        m_store.remove(storeKey); // the user chose a new action meanwhile; it stays
    }
    refresh();
}

} // namespace Velto

#include "moc_FnKeyUsage.cpp"
