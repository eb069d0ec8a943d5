// The single-instance channel's messages: only a whole line within the limit
// is read, a link that comes out is a velto: URL, and what a whole line says
// does not change with what follows it.
// Links: velto_platform

#include "FuzzCheck.h"
#include "Platform/Scheme/InstanceChannel.h"

#include <cstdint>

using Velto::Platform::InstanceChannel;
using Kind = InstanceChannel::Message::Kind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const InstanceChannel::Message message = InstanceChannel::parseMessage(bytes);
    const qsizetype end = bytes.indexOf('\n');
    switch (message.kind) {
    case Kind::Incomplete: FUZZ_CHECK(end < 0 && bytes.size() < InstanceChannel::kMaxMessage); break;
    case Kind::Reopen:
    case Kind::Open: FUZZ_CHECK(end >= 0 && end < InstanceChannel::kMaxMessage); break;
    case Kind::Refused: break;
    }
    if (message.kind == Kind::Open) {
        FUZZ_CHECK(message.url.isValid());
        FUZZ_CHECK(message.url.scheme() == u"velto");
    } else {
        FUZZ_CHECK(message.url.isEmpty());
    }
    if (message.kind != Kind::Incomplete) {
        // Bytes after a decided message change nothing.
        const InstanceChannel::Message longer = InstanceChannel::parseMessage(bytes + "\nmore\n" + bytes);
        FUZZ_CHECK(longer.kind == message.kind && longer.url == message.url);
    } else {
        // Once a line feed arrives the message is decided.
        FUZZ_CHECK(InstanceChannel::parseMessage(bytes + '\n').kind != Kind::Incomplete);
    }
    return 0;
}
