/*
 * Signs a short message with libsodium keys made on the spot and checks when signedByOneOf accepts
 * it. One signature is tried against different key lists, then with the message, signature or key
 * altered; input of the wrong length must give false.
 */
#include "Platform/Update/SignatureCheck.h"

#include <gtest/gtest.h>

#include <sodium.h>

using namespace Velto::Platform;

namespace {
// The buffers are sized before the constructor body runs, because libsodium writes a fixed number
// of bytes through the raw pointers.
struct KeyPair {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    KeyPair()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()), message.size(),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};
} // namespace

TEST(SignatureCheck, OnlyAnUntouchedArchiveSignedByACarriedKeyPasses)
{
    // sodium_init returns 1 if it already ran and -1 on failure, and must precede key generation.
    ASSERT_GE(sodium_init(), 0);
    const KeyPair current, next, stranger;
    const QByteArray archive("the update archive's bytes");
    // Signed with the second key listed below, so the check must look past the first.
    const QByteArray signature = next.sign(archive);
    EXPECT_TRUE(signedByOneOf(archive, signature, {current.publicKey, next.publicKey})) << "either key of a rotation";
    EXPECT_FALSE(signedByOneOf(archive, signature, {current.publicKey}));
    EXPECT_FALSE(signedByOneOf(archive, stranger.sign(archive), {current.publicKey, next.publicKey}));
    QByteArray touched = archive;
    touched[0] = 'T';
    EXPECT_FALSE(signedByOneOf(touched, signature, {next.publicKey}));
    // One byte short of a 64-byte signature; further down, a 31-byte key is one short of 32.
    EXPECT_FALSE(signedByOneOf(archive, signature.left(63), {next.publicKey}));
    EXPECT_FALSE(signedByOneOf(archive, QByteArray(), {next.publicKey}));
    EXPECT_FALSE(signedByOneOf(archive, signature, {}));
    EXPECT_FALSE(signedByOneOf(archive, signature, {next.publicKey.left(31)}));
}
