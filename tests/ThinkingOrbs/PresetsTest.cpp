// Orb states, their labels and the preset each state resolves to per size.

#include "ThinkingOrbs/Engine/Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace Velto::Orbs;

namespace {

// What each pair resolves to, with products shown to six significant digits.
constexpr const char *kResolved = R"(
working 64 orbits 1.885 | orbitN 12, ghostN 40, ghostR 0.9, ghostA 0.5, particles 3, partR 1.2, partRDepth 1.6, rsPow 0.6, rMin 0.3
working 20 orbits 3.9 | orbitN 3, ghostN 10, ghostR 2.16, ghostA 0.5, particles 3, partR 2.88, partRDepth 3.84, rsPow 0.6, rMin 0.3, rSizeMul 2.4
searching 64 globe 2.015 | latRings 11, lonDensity 29, rBase 0.69, rDepth 1.955, rBoost 1, inkFar 0.62, inkSpan 0.54, rsPow 0.6, rMin 0.3, rSizeMul 1.15, scanMul 4.08, dimBase 0.45
searching 20 globe 2.665 | latRings 6, lonDensity 14, rBase 1.05, rDepth 2.975, rBoost 1, inkFar 0.62, inkSpan 0.54, rsPow 0.6, rMin 0.3, rSizeMul 1.75, scanMul 4.335, dimBase 0.45
solving 64 rubik 1.82 | latRings 9, lonDensity 24, moveCount 14, rBase 0.63, rDepth 1.785, rActive 0.315, inkFar 0.62, inkSpan 0.54, rsPow 0.6, rMin 0.3, rSizeMul 1.05
solving 20 rubik 1.95 | latRings 4, lonDensity 12, moveCount 14, rBase 1.14, rDepth 3.23, rActive 0.57, inkFar 0.62, inkSpan 0.54, rsPow 0.6, rMin 0.3, rSizeMul 1.9
listening 64 wave 4.388 | rings 9, lonDensity 23, rBase 0.6, rDepth 1.7, rsPow 0.6, rMin 0.3
listening 20 wave 3.998 | rings 5, lonDensity 13, rBase 0.96, rDepth 2.72, rsPow 0.6, rMin 0.3, rSizeMul 1.6
connecting 64 web 3.315 | nodeN 41, thr 0.72, signals 7, nodeR 1.33, nodeRDepth 1.71, lineW 0.8, rsPow 0.6, rMin 0.3, rSizeMul 0.95
connecting 20 web 6.63 | nodeN 8, thr 0.72, signals 1, nodeR 2.128, nodeRDepth 2.736, lineW 0.8, rsPow 0.6, rMin 0.3, rSizeMul 1.52
weaving 64 braid 1.625 | strandN 26, turns 3, ghostN 75, rBase 1.2, rDepth 1.8, rsPow 0.6, rMin 0.3
weaving 20 braid 2.75 | strandN 6, turns 3, ghostN 17, rBase 1.632, rDepth 2.448, rsPow 0.6, rMin 0.3, rSizeMul 1.36
composing 64 ribbon 2.34 | lanes 3, segs 44, ghostN 38, rBase 0.935, rDepth 1.445, rsPow 0.6, rMin 0.3, rSizeMul 0.85, spin 0, bandMul 3.9, wobMul 1
composing 20 ribbon 3.12 | lanes 2, segs 20, ghostN 8, rBase 1.1803, rDepth 1.8241, rsPow 0.6, rMin 0.3, rSizeMul 1.073, spin 0, bandMul 4.94, wobMul 1
breathing 64 ring 3.24 | lanes 3, segs 44, ghostN 0, faceOn 1, rBase 1.0516, rDepth 1.6252, rsPow 0.6, rMin 0.3, rSizeMul 0.956, spin 0, bandMul 3.627, wobMul 0.368
breathing 20 ring 3.78 | lanes 2, segs 15, ghostN 0, faceOn 1, rBase 1.7842, rDepth 2.7574, rsPow 0.6, rMin 0.3, rSizeMul 1.622, spin 0, bandMul 3.968, wobMul 0.565
shaping 64 morph 2.405 | rDot 0.008295, iconD 0.702, rMin 0.25, rSizeMul 0.395, spread 1.45
shaping 20 morph 2.08 | rDot 0.021231, iconD 0.53, rMin 0.25, rSizeMul 1.011, spread 1.45
)";

// One parsed line of the table. The state and mode stay text, so the test also checks the raw
// names.
struct Row {
    std::string state;
    int size = 0;
    std::string mode;
    double speed = 0;
    OrbOptions opts;
};

// Splits each line at the bar: four fixed fields stand before it and name-value pairs after it.
// Names hold no spaces, so reading by whitespace is enough.
std::vector<Row> parseRows()
{
    std::vector<Row> rows;
    std::istringstream in(kResolved);
    std::string line;
    while (std::getline(in, line)) {
        // The raw string opens with a line break, so the first line read is empty and would
        // otherwise become a row without a state.
        if (line.empty())
            continue;
        Row row;
        std::istringstream head(line.substr(0, line.find('|')));
        head >> row.state >> row.size >> row.mode >> row.speed;
        std::istringstream opts(line.substr(line.find('|') + 1));
        std::string key, value;
        // The loop ends when no further name can be read. The last pair of a line has no comma,
        // which stod accepts as well.
        while (opts >> key >> value)
            row.opts[key] = std::stod(value); // stod stops at the trailing comma
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(OrbPresets, EveryPairResolvesAsTabled)
{
    const auto rows = parseRows();
    // Nine states at two sizes need 18 rows. A line missing from the table fails here and does not
    // just go untested.
    ASSERT_EQ(rows.size(), allOrbStates.size() * allOrbSizes.size());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state + "-" + std::to_string(row.size));
        const auto state = orbStateFromRaw(row.state);
        ASSERT_TRUE(state);
        const ResolvedPreset &p = resolvePreset(*state, row.size == 64 ? OrbSize::px64 : OrbSize::px20);
        EXPECT_EQ(rawValue(p.mode), row.mode);
        // Speeds are tabled in full and compared exactly, unlike the options below.
        EXPECT_EQ(p.speed, row.speed);
        // Equal sizes, together with each tabled name being present, mean the two sets of names
        // are the same. An extra option in the preset fails here.
        ASSERT_EQ(p.opts.size(), row.opts.size());
        for (const auto &[key, expected] : row.opts) {
            ASSERT_TRUE(hasOption(p.opts, key)) << key;
            // Rounding to six significant digits is off by at most 5e-6 of the value, which is the
            // tolerance. An expected 0, such as spin, leaves no tolerance and must be exactly 0.
            EXPECT_NEAR(p.opts.at(key), expected, std::fabs(expected) * 5e-6) << key;
        }
    }
}

TEST(OrbPresets, KeepsFullPrecisionProductsAndUnscaledOverrides)
{
    const auto &searching = resolvePreset(OrbState::searching, OrbSize::px64);
    // The base radius is multiplied by the size factor and kept unrounded, so the same product of
    // doubles must come out. scanMul is an override and is taken as written, not multiplied by
    // 1.15.
    EXPECT_EQ(searching.opts.at("rDepth"), 1.15 * 1.7);
    EXPECT_EQ(searching.opts.at("scanMul"), 4.08);
    const auto &composing = resolvePreset(OrbState::composing, OrbSize::px20);
    // The table shows this product as 1.1803. bandMul beside it is again an override that the
    // radius factor leaves alone.
    EXPECT_EQ(composing.opts.at("rBase"), 1.073 * 1.1);
    EXPECT_EQ(composing.opts.at("bandMul"), 4.94);

    // Both scales 1: exactly the base profile, without rSizeMul.
    const auto &working = resolvePreset(OrbState::working, OrbSize::px64);
    EXPECT_EQ(working.opts, baseProfile(OrbMode::orbits));
    // rSizeMul appears only where radii were scaled. Listening at 64 points keeps its base radii,
    // so the name must be absent and not stored as 1.
    EXPECT_FALSE(hasOption(resolvePreset(OrbState::listening, OrbSize::px64).opts, "rSizeMul"));
    // Both ways of asking for a preset have to give the same mode, speed and options.
    EXPECT_EQ(working, resolve(OrbState::working, OrbSize::px64));
}

TEST(OrbPresets, CountScalingRules)
{
    // A grid pair scales by √s and never drops below 2; a zero count stays 0.
    const OrbOptions scaled =
        scaleCounts({{"lanes", 5}, {"segs", 88}, {"ghostN", 0}, {"orbitN", 1}, {"iconD", 0.01}}, 0.051);
    // The square root of 0.051 is about 0.226. Five lanes become 1.13, round to 1 and are lifted
    // to 2; 88 segments become 19.87 and round to 20.
    EXPECT_EQ(scaled.at("lanes"), 2);
    EXPECT_EQ(scaled.at("segs"), 20);
    EXPECT_EQ(scaled.at("ghostN"), 0);
    // A single count that would round to 0 is held at 1, so a figure can't lose its last orbit.
    // iconD is a fraction and not rounded, but has a floor of its own at 0.02.
    EXPECT_EQ(scaled.at("orbitN"), 1);
    EXPECT_EQ(scaled.at("iconD"), 0.02);

    // (rings, lonDensity) is skipped when (latRings, lonDensity) took lonDensity.
    const OrbOptions both = scaleCounts({{"latRings", 16}, {"rings", 16}, {"lonDensity", 16}}, 0.25);
    // The square root of 0.25 halves the pair from 16 to 8. If the second pair were applied too,
    // lonDensity would be scaled twice and end at 4.
    EXPECT_EQ(both.at("latRings"), 8);
    EXPECT_EQ(both.at("lonDensity"), 8);
    EXPECT_EQ(both.at("rings"), 16);

    // Repeated scaling multiplies up: the radius goes 2, 4, 12, and rSizeMul records the total
    // factor 2 * 3 = 6, not just the last one.
    const OrbOptions radii = scaleRadii(scaleRadii({{"rBase", 2}}, 2), 3);
    EXPECT_EQ(radii.at("rBase"), 12);
    EXPECT_EQ(radii.at("rSizeMul"), 6);
}

TEST(OrbStates, RawValuesLabelsAndModes)
{
    // Listed in the order of allOrbStates. The loop uses one index for states, labels and modes,
    // so reordering any of the three lists alone breaks the test.
    const std::pair<OrbState, const char *> labels[] = {
        {OrbState::working, "Working\u2026"},       {OrbState::searching, "Searching\u2026"},
        {OrbState::solving, "Solving\u2026"},       {OrbState::listening, "Listening\u2026"},
        {OrbState::connecting, "Connecting\u2026"}, {OrbState::weaving, "Weaving\u2026"},
        {OrbState::composing, "Composing\u2026"},   {OrbState::breathing, "Thinking\u2026"},
        {OrbState::shaping, "Shaping\u2026"}};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const auto [state, label] = labels[i];
        EXPECT_EQ(allOrbStates[i], state);
        EXPECT_EQ(accessibilityLabel(state), label);
        // Turning a state into text and back must return the same state, since the raw names serve
        // as its stored form in the table above.
        EXPECT_EQ(orbStateFromRaw(rawValue(state)), state);
        EXPECT_EQ(modeOf(state), allOrbModes[i]);
        EXPECT_EQ(orbModeFromRaw(rawValue(allOrbModes[i])), allOrbModes[i]);
    }
    // Matching is exact: case and trailing spaces count. "thinking" is only the label of
    // breathing, and "ring" is a mode, so neither names a state.
    for (const char *bad : {"", "Working", "thinking", "working ", "ring"})
        EXPECT_FALSE(orbStateFromRaw(bad)) << bad;
    EXPECT_EQ(points(OrbSize::px64), 64);
    EXPECT_EQ(points(OrbSize::px20), 20);
}
