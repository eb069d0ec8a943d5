/*
 * Holds a single token as UTF-8 bytes and counts every read, save and delete, including those that
 * fail.
 */
#include "Platform/Sim/MemoryKeychain.h"

#include <QtCore/QStringDecoder>

namespace Velto::Platform::Sim {

QCoro::Task<std::optional<QString>> MemoryKeychain::readToken()
{
    ++reads;
    if (locked || !item)
        co_return std::nullopt;
    // A test can set `item` directly; bytes that are not valid UTF-8 read as no token.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*item);
    if (decoder.hasError())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<bool> MemoryKeychain::saveToken(QString token)
{
    ++saves;
    item.reset();
    if (!addFails)
        item = token.toUtf8();
    co_return !addFails;
}

QCoro::Task<> MemoryKeychain::deleteToken()
{
    ++deletes;
    item.reset();
    co_return;
}

} // namespace Velto::Platform::Sim
