/*
 * Checks a detached Ed25519 signature with libsodium against several public keys, true at the
 * first that verifies. An empty key list gives false.
 */
#include "Platform/Update/SignatureCheck.h"

#include <sodium.h>

namespace Velto::Platform {

bool signedByOneOf(QByteArrayView message, const QByteArray &signature, const QList<QByteArray> &publicKeys)
{
    // sodium_init() may be called from any thread, any number of times.
    if (sodium_init() < 0)
        return false;
    // The verify call takes no length for signature or key, so both sizes must be right
    // beforehand.
    if (signature.size() != crypto_sign_BYTES)
        return false;
    for (const QByteArray &key : publicKeys) {
        // A key of the wrong size is passed over, and the others still count.
        if (key.size() != crypto_sign_PUBLICKEYBYTES)
            continue;
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                        reinterpret_cast<const unsigned char *>(message.data()),
                                        static_cast<unsigned long long>(message.size()),
                                        reinterpret_cast<const unsigned char *>(key.constData()))
            == 0)
            return true;
    }
    return false;
}

} // namespace Velto::Platform
