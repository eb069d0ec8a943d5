#include "Platform/Keychain/HeldKeychain.h"

namespace Velto::Platform {

HeldKeychain::HeldKeychain(std::unique_ptr<Keychain> store) : m_store(std::move(store)) {}

HeldKeychain::~HeldKeychain() = default;

QCoro::Task<std::optional<QString>> HeldKeychain::readToken()
{
    // Copies: QCoro moves what co_return names, which would empty the
    // held token.
    if (m_held) {
        std::optional<QString> held = m_held;
        co_return held;
    }
    const quint64 generation = m_generation;
    std::optional<QString> stored = co_await m_store->readToken();
    if (generation != m_generation) {
        std::optional<QString> held = m_held; // saved or removed meanwhile: that answer stands
        co_return held;
    }
    if (stored)
        m_held = stored;
    co_return stored;
}

QCoro::Task<bool> HeldKeychain::saveToken(QString token)
{
    ++m_generation;
    m_held = token;
    co_return co_await m_store->saveToken(std::move(token));
}

QCoro::Task<> HeldKeychain::deleteToken()
{
    ++m_generation;
    m_held.reset();
    co_await m_store->deleteToken();
}

} // namespace Velto::Platform
