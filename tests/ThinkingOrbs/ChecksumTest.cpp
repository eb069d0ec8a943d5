// Frozen fingerprints of a fixed sequence of frames per state and size. Any
// change to a generator, the trigonometry, the rounding or the order of
// operations changes a bit somewhere and fails here.

#include "ThinkingOrbs/Engine/OrbEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

using namespace Velto::Orbs;

namespace {

struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) {
            h ^= (bits >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
};

std::uint64_t fingerprint(OrbState state, OrbSize size)
{
    Fnv fnv;
    // Sixty frames a little over a fifth of a time unit apart, from a later
    // start as well, so every phase of the slower cycles is visited.
    for (int i = 0; i < 60; ++i) {
        for (double t : {i * 0.217, 100.0 + i * 0.37}) {
            const OrbFrame f = ThinkingOrbEngine::frame(state, size, t);
            fnv.add(double(f.dots.size()));
            for (const OrbDot &d : f.dots)
                for (double v : {d.x, d.y, d.z, d.r, d.white, d.a})
                    fnv.add(v);
            fnv.add(double(f.lines.size()));
            for (const OrbLine &l : f.lines)
                for (double v : {l.x1, l.y1, l.x2, l.y2, l.white, l.a, l.w})
                    fnv.add(v);
        }
    }
    return fnv.h;
}

struct Frozen {
    OrbState state;
    std::uint64_t px64;
    std::uint64_t px20;
};

const Frozen kFrozen[] = {
    {OrbState::working, 0xc56c3577f3631b68ull, 0x11266014b9601c10ull},
    {OrbState::searching, 0x1571a8f162e47dd6ull, 0x7f547dcc31b3e54dull},
    {OrbState::solving, 0xd3b8fd4ad9036409ull, 0x9b6f37dd4e97b1aaull},
    {OrbState::listening, 0x6544516ee8149394ull, 0xc992de44b04d1c01ull},
    {OrbState::connecting, 0xd7ba6cc3d9e1982cull, 0xc8ba459bd845a51bull},
    {OrbState::weaving, 0x8cc20f2dad2280fcull, 0x782a02d405d49da3ull},
    {OrbState::composing, 0xba15362a3b78d298ull, 0x072288944c58f4f1ull},
    {OrbState::breathing, 0xf6627388388a55cfull, 0xc9bb07ca7c5ec182ull},
    {OrbState::shaping, 0xae3eaf223f19d909ull, 0x099bff7ae7c36d85ull},
};

} // namespace

TEST(OrbChecksums, FramesMatchTheFrozenFingerprints)
{
    for (const Frozen &row : kFrozen) {
        const std::uint64_t big = fingerprint(row.state, OrbSize::px64);
        const std::uint64_t small = fingerprint(row.state, OrbSize::px20);
        EXPECT_EQ(big, row.px64) << rawValue(row.state) << " 64";
        EXPECT_EQ(small, row.px20) << rawValue(row.state) << " 20";
    }
}
