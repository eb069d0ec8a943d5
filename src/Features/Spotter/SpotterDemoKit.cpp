/*
 * Gives the demos their clock and permission holders from the supplied dependencies, falling back
 * to a system clock it owns.
 */
#include "Features/Spotter/SpotterDemoKit.h"

#include "Features/Permissions/Permissions.h"
#include "Platform/Clock.h"

namespace Velto {

SpotterDemoKit::SpotterDemoKit(QObject *parent)
    : QObject(parent), m_systemClock(std::make_unique<Platform::SystemClock>())
{
}

// Defined here, where SystemClock is a complete type, because unique_ptr needs that to delete it.
SpotterDemoKit::~SpotterDemoKit() = default;

void SpotterDemoKit::setDeps(Deps deps)
{
    m_deps = std::move(deps);
}

Platform::Clock *SpotterDemoKit::clock() const
{
    return m_deps.clock ? m_deps.clock : m_systemClock.get();
}

std::unique_ptr<Permissions> SpotterDemoKit::makePermissions() const
{
    if (m_deps.makePermissions)
        return m_deps.makePermissions();
    return std::make_unique<Permissions>(static_cast<Platform::PermissionProbe *>(nullptr));
}

} // namespace Velto

#include "moc_SpotterDemoKit.cpp"
