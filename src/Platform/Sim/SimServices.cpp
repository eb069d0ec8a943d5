/*
 * Builds a set of services for tests and gives access to the doubles inside it. makeServices()
 * fills each slot with a fresh object that the returned Services owns. The lookup functions below
 * cast a slot back to its concrete type, so a test can script or inspect the double after handing
 * the services to the code under test.
 */
#include "Platform/Sim/SimServices.h"

#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeLinkScheme.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/ScriptedNetworkPath.h"
#include "Platform/UserDefaults.h"

namespace Velto::Platform::Sim {

QByteArray SeededRandom::bytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // The state carries over between calls, so two calls for 4 bytes give the same bytes as one
    // call for 8. From state 1 the three steps give 8193, 8193 and 270369, whose low byte is 33.
    for (int i = 0; i < count; ++i) {
        // xorshift32: predictable, and never to be used outside tests.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        out[i] = char(m_state & 0xff);
    }
    return out;
}

std::optional<QString> FakeEnvironment::variable(const QString &name) const
{
    auto it = variables.constFind(name);
    // A variable set to an empty string is still found, which keeps it distinct from one that is
    // not set.
    if (it == variables.constEnd())
        return std::nullopt;
    return *it;
}

Services makeServices(const QString &root, bool persistentDefaults)
{
    Services s;
    s.paths = Paths::under(root);
    s.paths.ensureExist();
    s.defaults = std::make_unique<UserDefaults>(
        persistentDefaults ? s.paths.configDir + QStringLiteral("/defaults.json") : QString());
    s.clock = std::make_unique<FakeClock>();
    s.random = std::make_unique<SeededRandom>();
    s.environment = std::make_unique<FakeEnvironment>();
    s.urlOpener = std::make_unique<RecordingUrlOpener>();
    s.http = std::make_unique<QtHttpTransport>();
    s.keychain = std::make_unique<MemoryKeychain>();
    s.linkScheme = std::make_unique<FakeLinkScheme>();
    s.networkPath = std::make_unique<ScriptedNetworkPath>();
    return s;
}

// This and the lookups below return null when the slot is empty or holds another type. The pointer
// is borrowed and lives only as long as the service in its slot.
FakeClock *fakeClock(const Services &services)
{
    return dynamic_cast<FakeClock *>(services.clock.get());
}
FakeEnvironment *fakeEnvironment(const Services &services)
{
    return dynamic_cast<FakeEnvironment *>(services.environment.get());
}
MemoryKeychain *memoryKeychain(const Services &services)
{
    return dynamic_cast<MemoryKeychain *>(services.keychain.get());
}
FakeLinkScheme *fakeLinkScheme(const Services &services)
{
    return dynamic_cast<FakeLinkScheme *>(services.linkScheme.get());
}
RecordingUrlOpener *recordingOpener(const Services &services)
{
    return dynamic_cast<RecordingUrlOpener *>(services.urlOpener.get());
}

ScriptedNetworkPath *scriptedNetworkPath(const Services &services)
{
    return dynamic_cast<ScriptedNetworkPath *>(services.networkPath.get());
}

} // namespace Velto::Platform::Sim
