#pragma once

#include "Features/Dictation/Session/SessionOwner.h"

namespace Velto {

class DictationDictionary;
class DictationPreparing;
class SessionStore;
class Settings;

/// The rules every stage that talks to the service shares: signed in, the
/// cloud allowed by the account, and whether a session's words take the
/// cloud pass (the output setting, or no on-device draft to type). Main
/// thread only.
class DictationPolicy final : public SessionRules {
public:
    /// `session` may be null (never signed in then).
    DictationPolicy(SessionStore *session, Settings *settings, const DictationDictionary &dictionary);

    /// The stage that knows whether on-device drafts can be made; until it
    /// is given, they can.
    void readDraftFrom(const DictationPreparing &preparing) { m_preparing = &preparing; }

    bool signedIn() const override;
    bool cloudAllowed() const override;
    bool cloudPass() const override;

private:
    SessionStore *m_session = nullptr;
    Settings *m_settings = nullptr;
    const DictationDictionary &m_dictionary;
    const DictationPreparing *m_preparing = nullptr;
};

} // namespace Velto
