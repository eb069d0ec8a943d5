#pragma once

// An invariant of a harness. A broken one writes the input that broke it to
// fuzz-crash-<harness>.bin (for replay) and aborts, which libFuzzer and the
// smoke runs both report as a failure.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Velto::Fuzz {
// Set by the standalone driver; null under libFuzzer, which keeps the input itself.
extern std::vector<uint8_t> *currentInput;
extern const char *harnessName;

/// A folder for a harness's files, memory-backed where there is one (every
/// input is written and synced), removed at exit.
inline QString scratchFolder()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/velto-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/velto-fuzz-XXXXXX"));
    return dir.path();
}

[[noreturn]] inline void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    if (currentInput) {
        char name[256];
        std::snprintf(name, sizeof(name), "fuzz-crash-%s.bin", harnessName);
        if (FILE *out = std::fopen(name, "wb")) {
            std::fwrite(currentInput->data(), 1, currentInput->size(), out);
            std::fclose(out);
            std::fprintf(stderr, "input written to %s\n", name);
        }
    }
    std::abort();
}
} // namespace Velto::Fuzz

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::Velto::Fuzz::fail(#condition, __FILE__, __LINE__);                                                       \
    } while (false)
