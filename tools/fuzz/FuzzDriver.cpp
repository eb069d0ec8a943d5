// Runs a harness without libFuzzer: every file of the seed corpus first, then
// mutations of them from a seeded generator, for a time or a number of runs.
// A broken invariant aborts in the harness (FUZZ_CHECK), so a failing input
// is written to fuzz-crash-<harness>.bin before the abort for replay.
//
//   velto_fuzz_<name> <corpus dir>... [--seconds S] [--runs N] [--seed K]
//   velto_fuzz_<name> <file>          (replays one input)

#include "FuzzCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty input, not an error.
Bytes readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte strings that matter to the parsers under test.
const char *const kTokens[] = {
    "\n",
    "\r\n",
    "\r",
    ":",
    " ",
    "data:",
    "event:",
    "\n\n",
    "{",
    "}",
    "[",
    "]",
    "\"",
    ",",
    "\\u0000",
    "\\ud800",
    "null",
    "true",
    "1.5",
    "1e30",
    "-0",
    "9223372036854775808",
    "-9223372036854775809",
    "18446744073709551616",
    "1e999",
    "{\"int\":",
    "{\"bool\":",
    "{\"data\":\"",
    "{\"double\":",
    "{\"strings\":[",
    "{\"map\":{",
    "open ",
    "reopen",
    "velto://auth?code=",
    "&state=",
    "%00",
    "%ZZ",
    "\xff",
    "\xc3\xa9",
    "\xef\xbb\xbf",
    "T00:00:00Z",
    "+02:00",
    "\t",
};

// Applies one to four random edits in place. The corpus must not be empty, because the splice
// indexes it; the input itself may be empty.
void mutate(Bytes &input, const std::vector<Bytes> &corpus, std::mt19937_64 &rng)
{
    // An index below the bound; a bound of 0 gives 0 instead of dividing by zero.
    auto pick = [&](size_t bound) { return bound == 0 ? size_t(0) : size_t(rng() % bound); };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 8) {
        case 0: // flip a bit
            if (!input.empty())
                input[pick(input.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1: // a random byte
            // The size plus one lets the byte land at the end, and makes an empty input valid
            // here.
            input.insert(input.begin() + long(pick(input.size() + 1)), uint8_t(rng()));
            break;
        case 2: { // erase a run
            if (input.empty())
                break;
            const size_t at = pick(input.size());
            // The run never passes the end: with 20 bytes and a start of 18, pick(2) gives 0 or 1,
            // so 1 or 2 bytes go.
            const size_t n = 1 + pick(std::min<size_t>(16, input.size() - at));
            input.erase(input.begin() + long(at), input.begin() + long(std::min(input.size(), at + n)));
            break;
        }
        case 3: { // repeat a run
            // Inputs over 65536 bytes are left alone; otherwise this step adds at most 8 copies of
            // 64 bytes.
            if (input.empty() || input.size() > 1 << 16)
                break;
            const size_t at = pick(input.size());
            const size_t n = 1 + pick(std::min<size_t>(64, input.size() - at));
            // A copy is needed because inserting a vector's own range into itself would use
            // iterators the insertion invalidates.
            const Bytes run(input.begin() + long(at), input.begin() + long(std::min(input.size(), at + n)));
            const int times = 1 + int(rng() % 8);
            for (int t = 0; t < times; ++t)
                input.insert(input.begin() + long(at), run.begin(), run.end());
            break;
        }
        // Two of the eight cases, so a token is as likely as two other edits together.
        case 4:
        case 5: { // a token
            const char *token = kTokens[pick(std::size(kTokens))];
            input.insert(input.begin() + long(pick(input.size() + 1)), token, token + std::strlen(token));
            break;
        }
        case 6: { // splice another seed
            const Bytes &other = corpus[pick(corpus.size())];
            if (other.empty())
                break;
            const size_t from = pick(other.size());
            const size_t n = 1 + pick(other.size() - from);
            input.insert(input.begin() + long(pick(input.size() + 1)), other.begin() + long(from),
                         other.begin() + long(from + n));
            break;
        }
        // The new size is below the old one, so at least one byte goes and the input may become
        // empty.
        case 7: // truncate
            if (!input.empty())
                input.resize(pick(input.size()));
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Zero seconds and negative runs mean no limit; with both left so, only the corpus is
    // replayed.
    double seconds = 0;
    long long runs = -1;
    uint64_t seed = 1;
    std::vector<std::filesystem::path> paths;
    // A flag counts as one only with a value after it; anything else is taken as a path.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoll(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            paths.emplace_back(arg);
    }
    std::filesystem::path exe(argv[0]);
    // Static, so the pointer kept in harnessName stays valid until the process exits.
    static std::string name = exe.filename().string();
    Velto::Fuzz::harnessName = name.c_str();

    std::vector<Bytes> corpus;
    for (const auto &path : paths) {
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Directory order is unspecified. Sorting keeps corpus indexes stable, so a seed picks
            // the same files again.
            std::sort(files.begin(), files.end());
            for (const auto &file : files)
                corpus.push_back(readFile(file));
        } else {
            corpus.push_back(readFile(path));
        }
    }
    // One empty input keeps the modulo by the corpus size below from dividing by zero.
    if (corpus.empty())
        corpus.emplace_back();

    const auto started = std::chrono::steady_clock::now();
    long long done = 0;
    // Taken by copy, because currentInput needs a mutable vector. It is set before the harness
    // runs so that fail() can write out these bytes.
    for (Bytes input : corpus) {
        Velto::Fuzz::currentInput = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++done;
    }
    // An explicit --runs 0 doesn't return here; it leaves the loop below at its first check.
    if (seconds <= 0 && runs < 0) {
        std::printf("%s: replayed %lld inputs\n", name.c_str(), done);
        return 0;
    }
    std::mt19937_64 rng(seed);
    const auto limit = std::chrono::duration<double>(seconds);
    for (;;) {
        // Corpus inputs count as runs: with 5 seeds, --runs 100 makes 95 mutations. The corpus is
        // replayed in full even when it exceeds the number.
        if (runs >= 0 && done >= runs)
            break;
        // The clock started before the replay and is read only between inputs, so a slow input can
        // overrun the limit. With both limits given, the first one reached ends the run.
        if (seconds > 0 && std::chrono::steady_clock::now() - started >= limit)
            break;
        // Each round starts from a fresh corpus entry, so edits don't build up from one input to
        // the next.
        Bytes input = corpus[rng() % corpus.size()];
        mutate(input, corpus, rng);
        // Caps the input at 131072 bytes after the edits, since splices of large seeds can go past
        // that.
        if (input.size() > 1 << 17)
            input.resize(1 << 17);
        Velto::Fuzz::currentInput = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++done;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The count includes the corpus replay, and the seed is printed so the run can be repeated
    // with --seed.
    std::printf("%s: %lld inputs in %.1f s (seed %llu)\n", name.c_str(), done, took, (unsigned long long)seed);
    return 0;
}
