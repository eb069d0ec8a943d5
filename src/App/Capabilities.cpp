#include "App/Capabilities.h"

#include "Platform/Environment.h"

#include <QtCore/QMutex>

#include <optional>

namespace Velto {

namespace {
struct State {
    QMutex mutex;
    std::optional<bool> forceLegacy;
    std::optional<bool> sampleHistory;
    Platform::OsVersion os;
};

State &state()
{
    static State s;
    return s;
}

// Reading a switch before load() falls back to the process environment.
void ensureLoaded()
{
    bool loaded;
    {
        QMutexLocker lock(&state().mutex);
        loaded = state().forceLegacy.has_value();
    }
    if (!loaded)
        Capabilities::load(Platform::ProcessEnvironment());
}
} // namespace

bool Capabilities::switchOn(const Platform::Environment &environment, const QString &name)
{
    return environment.variable(name) == QStringLiteral("1");
}

void Capabilities::load(const Platform::Environment &environment)
{
    const bool forced = switchOn(environment, QStringLiteral("VELTO_FORCE_LEGACY"));
    const bool samples = switchOn(environment, QStringLiteral("VELTO_SAMPLE_HISTORY"));
    const Platform::OsVersion os = environment.osVersion();
    QMutexLocker lock(&state().mutex);
    if (state().forceLegacy)
        return;
    state().forceLegacy = forced;
    state().sampleHistory = samples;
    state().os = os;
}

bool Capabilities::forceLegacy()
{
    ensureLoaded();
    QMutexLocker lock(&state().mutex);
    return *state().forceLegacy;
}

bool Capabilities::sampleHistory()
{
    ensureLoaded();
    QMutexLocker lock(&state().mutex);
    return *state().sampleHistory;
}

bool Capabilities::current()
{
    return !forceLegacy();
}

QString Capabilities::lineFor(const QString &system, int major, int minor, bool current, bool forced)
{
    const QString g = current ? QStringLiteral("true") : QStringLiteral("false");
    QString line = QStringLiteral("%1 %2.%3: glass %4, on-device speech %4").arg(system).arg(major).arg(minor).arg(g);
    if (forced)
        line += QStringLiteral(" (forced legacy)");
    return line;
}

QString Capabilities::line()
{
    ensureLoaded();
    Platform::OsVersion os;
    {
        QMutexLocker lock(&state().mutex);
        os = state().os;
    }
    return lineFor(QStringLiteral("Linux"), os.major, os.minor, current(), forceLegacy());
}

void Capabilities::resetForTesting()
{
    QMutexLocker lock(&state().mutex);
    state().forceLegacy.reset();
    state().sampleHistory.reset();
}

} // namespace Velto
