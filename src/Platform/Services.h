#pragma once

#include "Platform/Paths.h"

#include <memory>

namespace Velto::Platform {

class Clock;
class Environment;
class HttpTransport;
class Keychain;
class LinkScheme;
class NetworkPath;
class SecureRandom;
class UrlOpener;
class UserDefaults;

/// Every platform service the app uses, built once at start-up and alive
/// for the whole process. The app builds the Linux set with system(); tests
/// build one of doubles (see Platform/Sim/SimServices.h).
struct Services {
    Paths paths;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<SecureRandom> random;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<HttpTransport> http;
    std::unique_ptr<Keychain> keychain;
    std::unique_ptr<LinkScheme> linkScheme;
    std::unique_ptr<NetworkPath> networkPath;

    Services();
    ~Services();
    Services(Services &&) noexcept;
    Services &operator=(Services &&) noexcept;

    /// The real services of this machine, with files under `paths`.
    static Services system(const Paths &paths = Paths::system());
};

} // namespace Velto::Platform
