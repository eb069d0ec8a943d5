#include "Platform/SecureRandom.h"

#include <QtCore/QRandomGenerator>

namespace Velto::Platform {

QByteArray SystemRandom::bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // QRandomGenerator::system() reads the kernel's generator and never falls
    // back to a seeded one.
    QRandomGenerator::system()->generate(reinterpret_cast<quint8 *>(out.data()),
                                         reinterpret_cast<quint8 *>(out.data()) + count);
    return out;
}

} // namespace Velto::Platform
