/*
 * Answers three questions that build on each other: signed in, cloud allowed, cloud pass. Each
 * call reads the session, dictionary and settings afresh, so a changed switch counts at once.
 */
#include "Features/Dictation/Session/DictationPolicy.h"

#include "Auth/SessionStore.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/DictationPreparing.h"
#include "Features/Settings/Store/Settings.h"

namespace Velto {

DictationPolicy::DictationPolicy(SessionStore *session, Settings *settings, const DictationDictionary &dictionary)
    : m_session(session), m_settings(settings), m_dictionary(dictionary)
{
}

bool DictationPolicy::signedIn() const
{
    return m_session && m_session->state() == SessionStore::State::SignedIn;
}

bool DictationPolicy::cloudAllowed() const
{
    return signedIn() && !m_dictionary.cache().onDeviceOnly;
}

bool DictationPolicy::cloudPass() const
{
    // An unset m_preparing counts as a draft being possible, so instant output then stays off the
    // cloud.
    const bool noDraft = m_preparing && m_preparing->draftUnavailable().has_value();
    return cloudAllowed() && (m_settings->dictationOutput() != Settings::DictationOutput::instant || noDraft);
}

} // namespace Velto
