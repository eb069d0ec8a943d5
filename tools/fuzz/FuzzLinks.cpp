// Links given to a starting process: the link it picks from its arguments
// crosses the instance channel unchanged, or is refused whole when too long.
// Links: velto_platform

#include "FuzzCheck.h"
#include "Platform/Scheme/InstanceChannel.h"

#include <cstdint>

using Velto::Platform::InstanceChannel;
using Kind = InstanceChannel::Message::Kind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Arguments as a starting process sees them, split on NUL.
    QStringList arguments{QStringLiteral("velto")};
    for (const QByteArray &part : bytes.split('\0'))
        arguments << QString::fromLocal8Bit(part);
    const std::optional<QUrl> link = InstanceChannel::linkIn(arguments);
    if (!link)
        return 0;
    FUZZ_CHECK(link->isValid() && link->scheme() == u"velto");
    // What forward() sends, and what the running app makes of it.
    const QByteArray message = "open " + link->toEncoded() + '\n';
    const InstanceChannel::Message taken = InstanceChannel::parseMessage(message);
    if (message.size() > InstanceChannel::kMaxMessage) {
        FUZZ_CHECK(taken.kind == Kind::Refused);
        return 0;
    }
    // A link that fits always goes through, as itself.
    FUZZ_CHECK(taken.kind == Kind::Open);
    FUZZ_CHECK(taken.url.toEncoded() == link->toEncoded());
    return 0;
}
