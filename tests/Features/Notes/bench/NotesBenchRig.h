#pragma once

// What the notes benchmarks stand on: a notes store over the stand-in on a
// loopback port, and made-up meeting words to fill notes with.

#include "Backend/Backend.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "StandinServer.h"

#include <QtCore/QStringList>

#include <memory>

namespace Velto::Testing {

/// `length` words, the same ones for the same `seed`.
inline QString sentence(int seed, int length)
{
    static const QStringList words{"we",      "should", "ship",   "the",     "release", "after", "review",
                                   "Banana",  "budget", "plan",   "quarter", "numbers", "Ada",   "said",
                                   "latency", "looks",  "better", "than",    "before",  "thanks"};
    QString t;
    for (int w = 0; w < length; ++w)
        t += words.at((seed * 7 + w * 3) % words.size()) + u' ';
    return t;
}

struct NotesStoreRig {
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<NotesStore> store;

    NotesStoreRig()
    {
        server.start();
        store = std::make_unique<NotesStore>(APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                                       []() -> QCoro::Task<std::optional<QString>> {
                                                           co_return QStringLiteral("t");
                                                       }),
                                             &clock);
    }
};

} // namespace Velto::Testing
