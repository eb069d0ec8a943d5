#include "Platform/Keys/RemoteKeyPoster.h"

#include "Platform/Keys/RemoteKeyboard.h"

namespace Velto::Platform::Keys {

bool RemoteKeyPoster::canPost()
{
    // A keyboard the desktop closed is asked for again.
    if (m_keyboard.state() == RemoteKeyboard::State::off)
        m_keyboard.start();
    return m_keyboard.state() == RemoteKeyboard::State::ready;
}

bool RemoteKeyPoster::post(PostKey key, bool press)
{
    return key.keysym != 0 && m_keyboard.keysym(key.keysym, press);
}

bool RemoteKeyPoster::typeScalar(char32_t scalar)
{
    const quint32 keysym = Keysym::ofScalar(scalar);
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
    switch (m_keyboard.state()) {
    case RemoteKeyboard::State::ready: return {};
    case RemoteKeyboard::State::failed: return m_keyboard.problem();
    case RemoteKeyboard::State::off:
    case RemoteKeyboard::State::starting: break;
    }
    return QStringLiteral("The desktop hasn't lent Velto its keyboard yet: answer its request to let Velto type, "
                          "then dictate again. Your words are kept in History.");
}

} // namespace Velto::Platform::Keys
