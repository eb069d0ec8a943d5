// The event-stream reader gives the same events, and stops at the same
// over-large event, however the body is split into chunks.
// Links: velto_backend

#include "Backend/EventParser.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <random>

using Velto::EventLineReader;
using Velto::ServerEvent;

namespace {
struct Result {
    QList<ServerEvent> events;
    bool overflowed = false;
    bool operator==(const Result &) const = default;
};

template <typename Split>
Result read(const QByteArray &body, qsizetype limit, Split split)
{
    EventLineReader reader(limit);
    Result out;
    qsizetype at = 0;
    while (at < body.size()) {
        const qsizetype n = std::max<qsizetype>(1, split(body.size() - at));
        out.events << reader.feed(body.mid(at, n));
        at += n;
    }
    out.events << reader.finish();
    out.overflowed = reader.overflowed();
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    std::mt19937 rng(uint32_t(qHash(body)));
    for (const qsizetype limit : {qsizetype(48), Velto::kMaxEventBytes}) {
        const Result whole = read(body, limit, [](qsizetype rest) { return rest; });
        FUZZ_CHECK(read(body, limit, [](qsizetype) { return 1; }) == whole);
        FUZZ_CHECK(read(body, limit, [&](qsizetype rest) { return qsizetype(1 + rng() % uint32_t(rest)); }) == whole);
        FUZZ_CHECK(read(body, limit, [](qsizetype) { return 7; }) == whole);
        // Every event holds no more than the limit allows.
        for (const ServerEvent &event : whole.events)
            FUZZ_CHECK(event.data.size() <= limit && event.name.size() <= limit);
        // Without line feeds there are at most the events finish() makes.
        if (!body.contains('\n'))
            FUZZ_CHECK(whole.events.size() <= 1);
    }
    return 0;
}
