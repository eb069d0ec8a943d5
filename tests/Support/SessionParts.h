#pragma once

#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/SimServices.h"

#include <QtCore/QUrl>

#include <memory>

namespace Velto::Testing {

/// What a session store runs on in a test: real HTTP to a stand-in, the
/// token in memory, a browser that only notes what it was asked to open,
/// seeded randomness and a fake clock of its own.
struct SessionParts {
    /// A store talking to the service at `at`.
    std::unique_ptr<SessionStore> make(const QUrl &at, Platform::LinkScheme *link = nullptr)
    {
        return std::make_unique<SessionStore>(APIClient(Backend::BaseUrls::at(at), &transport, &keychain), keychain,
                                              opener, random, clock, link);
    }

    Platform::QtHttpTransport transport;
    Platform::Sim::MemoryKeychain keychain;
    Platform::Sim::RecordingUrlOpener opener;
    Platform::Sim::SeededRandom random{7};
    Platform::Sim::FakeClock clock;
};

} // namespace Velto::Testing
