#pragma once

#include <QtCore/QByteArray>

namespace Velto::Platform {

/// Cryptographically secure random bytes.
class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    virtual QByteArray bytes(int count) = 0;
};

/// The kernel's generator (getrandom).
class SystemRandom final : public SecureRandom {
public:
    QByteArray bytes(int count) override;
};

} // namespace Velto::Platform
