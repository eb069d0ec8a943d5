#pragma once

#include "Features/Capture/CaptureStore.h"

namespace Velto {

class SessionStore;

/// Whose a recording is, read from the session: the account signed in, and
/// the wait while the saved session is still being restored at launch.
namespace RecordingOwner {

/// Fills the store's account seams from `session` (null: nobody, known).
void fill(CaptureStore::Deps &deps, SessionStore *session);

/// Tells `capture` of every change of the session's state, at once, so that
/// a recording begun while restoring is stamped before the uploads open
/// for the account the restore ends with.
void follow(SessionStore &session, CaptureStore &capture);

} // namespace RecordingOwner
} // namespace Velto
