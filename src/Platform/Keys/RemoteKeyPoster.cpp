/*
 * Sends keys and characters through a RemoteKeyboard, whose state decides whether posting is
 * possible and which message explains why not. Nothing is queued or retried here.
 */
#include "Platform/Keys/RemoteKeyPoster.h"

#include "Platform/Keys/RemoteKeyboard.h"

namespace Velto::Platform::Keys {

bool RemoteKeyPoster::canPost()
{
    // Never asks for the keyboard: the desktop's dialog would take the
    // keyboard from the field being dictated into.
    return m_keyboard.state() == RemoteKeyboard::State::ready;
}

bool RemoteKeyPoster::post(PostKey key, bool press)
{
    // A zero keysym fails here without reaching the keyboard.
    return key.keysym != 0 && m_keyboard.keysym(key.keysym, press);
}

bool RemoteKeyPoster::typeScalar(char32_t scalar)
{
    const quint32 keysym = Keysym::ofScalar(scalar);
    // A refused press ends the attempt, so no release is sent for it.
    if (!m_keyboard.keysym(keysym, true))
        return false;
    return m_keyboard.keysym(keysym, false);
}

KeyTally RemoteKeyPoster::tally()
{
    return m_keyboard.tally();
}

QString RemoteKeyPoster::cantPost()
{
    // Empty text goes with the one state in which canPost() is true; a failure passes on the
    // keyboard's own words.
    switch (m_keyboard.state()) {
    case RemoteKeyboard::State::ready: return {};
    case RemoteKeyboard::State::failed: return m_keyboard.problem();
    case RemoteKeyboard::State::starting:
        return QStringLiteral("Answer your desktop's request to let Velto type into other apps. Your words are kept "
                              "in History.");
    case RemoteKeyboard::State::off: break;
    }
    return QStringLiteral("The desktop hasn't lent Velto its keyboard yet, so Velto can't type into other apps. Your "
                          "words are kept in History.");
}

} // namespace Velto::Platform::Keys
