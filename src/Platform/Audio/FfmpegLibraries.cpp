/*
 * Opens the FFmpeg libraries with dlopen() and looks up the listed functions, once per process.
 * The outcome, good or bad, stays in a static that ffmpegApi() answers from, so a failed load is
 * not tried again. The handles are left open because the table points into the libraries.
 */
#include "Platform/Audio/FfmpegLibraries.h"

extern "C" {
#include <libavutil/macros.h>
}

#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace Velto::Platform {

namespace {

// The sonames of the versions built against: a different major version has a
// different ABI, so only these will do.
constexpr const char *sonames[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

struct Loaded {
    FfmpegApi api;
    std::string why;
    bool ok = false;
};

std::atomic<bool> opened{false};

const Loaded &load()
{
    // The language runs this initialiser once, even when several threads arrive together; the
    // others wait for it.
    static const Loaded loaded = [] {
        Loaded l;
        void *handles[std::size(sonames)] = {};
        for (std::size_t i = 0; i < std::size(sonames); ++i) {
            handles[i] = dlopen(sonames[i], RTLD_NOW | RTLD_LOCAL);
            if (!handles[i]) {
                const char *error = dlerror();
                l.why = std::string("FFmpeg's ") + sonames[i] + " could not be opened (" + (error ? error : "unknown")
                        + "); install the Debian packages libavformat59, libavcodec59 and libswresample4";
                return l;
            }
        }
        // Tries the libraries in turn, so the list need not say which one owns a name. Only the
        // first missing name is reported.
        const auto find = [&](const char *name) -> void * {
            for (void *handle : handles)
                if (void *symbol = dlsym(handle, name))
                    return symbol;
            if (l.why.empty())
                l.why = std::string("FFmpeg's libraries lack ") + name;
            return nullptr;
        };
#define VELTO_FFMPEG_RESOLVE(name) l.api.name = reinterpret_cast<decltype(&::name)>(find(#name));
        VELTO_FFMPEG_FUNCTIONS(VELTO_FFMPEG_RESOLVE)
#undef VELTO_FFMPEG_RESOLVE
        l.ok = l.why.empty();
        // Set even when a function is lacking, since the libraries are in memory by then.
        opened.store(true);
        return l;
    }();
    return loaded;
}

} // namespace

const FfmpegApi *ffmpegApi(std::string *why)
{
    const Loaded &l = load();
    if (!l.ok) {
        if (why)
            *why = l.why;
        return nullptr;
    }
    return &l.api;
}

bool ffmpegLoaded()
{
    return opened.load();
}

} // namespace Velto::Platform
