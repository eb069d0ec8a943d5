/*
 * Links a capture store to the session: two callbacks read the user and the restoring state when
 * called, and a direct connection passes on each state change.
 */
#include "Features/Capture/RecordingOwner.h"

#include "Auth/SessionStore.h"

#include <QtCore/QPointer>

namespace Velto::RecordingOwner {

void fill(CaptureStore::Deps &deps, SessionStore *session)
{
    // Becomes null when the session is destroyed; the callbacks then answer no account and not
    // pending.
    const QPointer<SessionStore> s(session);
    deps.account = [s]() -> std::optional<RecordingAccount> {
        const std::optional<User> user = s ? s->user() : std::nullopt;
        if (!user)
            return std::nullopt;
        return RecordingAccount{user->id, user->email, user->name};
    };
    deps.accountPending = [s] { return s && s->state() == SessionStore::State::Restoring; };
}

void follow(SessionStore &session, CaptureStore &capture)
{
    QObject::connect(&session, &SessionStore::stateChanged, &capture, &CaptureStore::accountSettled,
                     Qt::DirectConnection);
}

} // namespace Velto::RecordingOwner
