/*
 * Keeps the online flag, the sign-in flag and the account under one mutex, so threads that read
 * and change them see whole values.
 */
#include "Features/Uploads/UploadGate.h"

namespace Velto {

UploadGate::State UploadGate::state() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

bool UploadGate::online() const
{
    std::lock_guard lock(m_lock);
    return m_state.online;
}

bool UploadGate::signedIn() const
{
    std::lock_guard lock(m_lock);
    return m_state.signedIn;
}

void UploadGate::withLock(const std::function<void(State &)> &change)
{
    std::lock_guard lock(m_lock);
    // The mutex is held here and is not recursive, so change must not call the gate.
    change(m_state);
}

void UploadGate::setSignedIn(bool signedIn)
{
    withLock([signedIn](State &s) {
        s.signedIn = signedIn;
        if (!signedIn)
            s.account.reset();
    });
}

void UploadGate::signIn(const QString &id)
{
    withLock([&id](State &s) {
        s.signedIn = true;
        s.account = id;
    });
}

std::optional<QString> UploadGate::account() const
{
    std::lock_guard lock(m_lock);
    return m_state.account;
}

bool UploadGate::admits(const std::optional<QString> &owner) const
{
    std::lock_guard lock(m_lock);
    // An owner of none passes for whoever is signed in; a named owner is refused while the account
    // is unknown.
    return m_state.signedIn && (!owner || m_state.account == owner);
}

void UploadGate::setOnline(bool online)
{
    withLock([online](State &s) { s.online = online; });
}

} // namespace Velto
