/*
 * Builds the set of platform services the application runs on, each held by its own unique_ptr and
 * made from its system implementation.
 */
#include "Platform/Services.h"

#include "Platform/Clock.h"
#include "Platform/Environment.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Keychain/HeldKeychain.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Platform/Network/NetworkPath.h"
#include "Platform/Scheme/LinkScheme.h"
#include "Platform/SecureRandom.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserDefaults.h"

namespace Velto::Platform {

// Defined here, where the includes make the service types complete: unique_ptr needs that to
// delete what it holds. Moving hands the services over and leaves the source's pointers null.
Services::Services() = default;
Services::~Services() = default;
Services::Services(Services &&) noexcept = default;
Services &Services::operator=(Services &&) noexcept = default;

Services Services::system(const Paths &paths)
{
    Services s;
    s.paths = paths;
    // Done before any service is made, since the defaults file lives in the configuration folder.
    s.paths.ensureExist();
    s.defaults = std::make_unique<UserDefaults>(paths.configDir + QStringLiteral("/defaults.json"));
    s.clock = std::make_unique<SystemClock>();
    s.random = std::make_unique<SystemRandom>();
    s.environment = std::make_unique<ProcessEnvironment>();
    s.urlOpener = std::make_unique<DesktopUrlOpener>();
    s.http = std::make_unique<QtHttpTransport>();
    // The held keychain takes ownership of the Secret Service one it wraps, so callers reach the
    // latter only through it.
    s.keychain = std::make_unique<HeldKeychain>(std::make_unique<SecretServiceKeychain>());
    s.linkScheme = std::make_unique<XdgLinkScheme>();
    s.networkPath = std::make_unique<SystemNetworkPath>();
    return s;
}

} // namespace Velto::Platform
