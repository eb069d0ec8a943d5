// Makes the stand-in's own Ed25519 key for signing update archives: never a
// key of the product. Writes secret.b64 and public.b64 into the folder given,
// keeping a key that is already there.

#include <sodium.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: velto-standin-keygen FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString secretPath = folder + QStringLiteral("/secret.b64");
    const QString publicPath = folder + QStringLiteral("/public.b64");
    if (QFile::exists(secretPath) && QFile::exists(publicPath))
        return 0;
    if (sodium_init() < 0 || !QDir().mkpath(folder)) {
        QTextStream(stderr) << "velto-standin-keygen: cannot make a key in " << folder << "\n";
        return 1;
    }
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                        reinterpret_cast<unsigned char *>(secret.data()));
    QFile s(secretPath);
    QFile p(publicPath);
    // The secret is readable by its owner only.
    if (!s.open(QIODevice::WriteOnly) || !s.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || s.write(secret.toBase64() + '\n') < 0 || !p.open(QIODevice::WriteOnly)
        || p.write(publicKey.toBase64() + '\n') < 0) {
        QTextStream(stderr) << "velto-standin-keygen: cannot write the key in " << folder << "\n";
        return 1;
    }
    sodium_memzero(secret.data(), size_t(secret.size()));
    return 0;
}
