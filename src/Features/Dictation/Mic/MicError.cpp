/*
 * Turns the reason the microphone cannot record into two texts: a full sentence for the user and a
 * short tag from what().
 */
#include "Features/Dictation/Mic/MicError.h"

namespace Velto {

QString MicError::description() const
{
    switch (m_kind) {
    case Kind::notAllowed:
        return QStringLiteral("Velto needs the microphone. Allow it in Settings, Privacy, Microphone.");
    case Kind::noInput: break;
    }
    return QStringLiteral("No microphone is available.");
}

const char *MicError::what() const noexcept
{
    return m_kind == Kind::notAllowed ? "notAllowed" : "noInput";
}

} // namespace Velto
