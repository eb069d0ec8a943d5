#pragma once

#include "Platform/Environment.h"
#include "Platform/SecureRandom.h"
#include "Platform/Services.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QHash>
#include <QtCore/QList>

namespace Velto::Platform::Sim {

class FakeClock;
class FakeLinkScheme;
class MemoryKeychain;
class ScriptedNetworkPath;

/// Bytes from a seeded generator: the same seed gives the same bytes.
class SeededRandom final : public SecureRandom {
public:
    explicit SeededRandom(quint32 seed = 1) : m_state(seed ? seed : 1) {}
    QByteArray bytes(int count) override;

private:
    quint32 m_state;
};

/// Environment, arguments and OS version set by the test.
class FakeEnvironment final : public Environment {
public:
    QHash<QString, QString> variables;
    QStringList args{QStringLiteral("velto")};
    OsVersion os{QStringLiteral("Linux"), 6, 1, 0};

    std::optional<QString> variable(const QString &name) const override;
    QStringList arguments() const override { return args; }
    OsVersion osVersion() const override { return os; }
};

/// Records every URL it is asked to open.
class RecordingUrlOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool succeeds = true;
    bool open(const QUrl &url) override
    {
        opened << url;
        return succeeds;
    }
};

/// Doubles of every platform service, files under `root`; the HTTP transport
/// is the real one (tests talk to the stand-in over loopback), defaults live
/// in memory unless `persistentDefaults`.
Services makeServices(const QString &root, bool persistentDefaults = false);

FakeClock *fakeClock(const Services &services);
FakeEnvironment *fakeEnvironment(const Services &services);
RecordingUrlOpener *recordingOpener(const Services &services);
MemoryKeychain *memoryKeychain(const Services &services);
FakeLinkScheme *fakeLinkScheme(const Services &services);
ScriptedNetworkPath *scriptedNetworkPath(const Services &services);

} // namespace Velto::Platform::Sim
