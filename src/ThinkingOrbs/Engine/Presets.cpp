/*
 * Holds the tuning of each figure and merges it into the options a generator reads. A state maps
 * to a mode by position; that mode's base profile is copied, its counts and radii are scaled for
 * the size, and the size's overrides are laid on top. The results for all pairs are computed on
 * the first lookup and then served by reference from one table.
 */
#include "ThinkingOrbs/Engine/Presets.h"

#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

namespace Velto::Orbs {
namespace {

// Indexed by the enum's numeric value, as are modeRaw and labels, so a reordered or added
// enumerator needs the same change in each array and in the allOrb lists.
constexpr std::array<std::string_view, 9> stateRaw = {"working", "searching", "solving",   "listening", "connecting",
                                                      "weaving", "composing", "breathing", "shaping"};
constexpr std::array<std::string_view, 9> modeRaw = {"orbits", "globe",  "rubik", "wave", "web",
                                                     "braid",  "ribbon", "ring",  "morph"};
constexpr std::array<std::string_view, 9> labels = {"Working\u2026",   "Searching\u2026",  "Solving\u2026",
                                                    "Listening\u2026", "Connecting\u2026", "Weaving\u2026",
                                                    "Composing\u2026", "Thinking\u2026",   "Shaping\u2026"};

// Scaling touches only keys that are present, so an option left out here stays unscaled and the
// generator falls back on its own default for it.
const std::unordered_map<int, OrbOptions> &baseProfiles()
{
    static const std::unordered_map<int, OrbOptions> profiles = {
        {int(OrbMode::orbits),
         {{"orbitN", 12},
          {"ghostN", 40},
          {"ghostR", 0.9},
          {"ghostA", 0.5},
          {"particles", 3},
          {"partR", 1.2},
          {"partRDepth", 1.6},
          {"rsPow", 0.6},
          {"rMin", 0.3}}},
        {int(OrbMode::globe),
         {{"latRings", 17},
          {"lonDensity", 44},
          {"rBase", 0.6},
          {"rDepth", 1.7},
          {"rBoost", 1.0},
          {"inkFar", 0.62},
          {"inkSpan", 0.54},
          {"rsPow", 0.6},
          {"rMin", 0.3}}},
        {int(OrbMode::rubik),
         {{"latRings", 15},
          {"lonDensity", 40},
          {"moveCount", 14},
          {"rBase", 0.6},
          {"rDepth", 1.7},
          {"rActive", 0.3},
          {"inkFar", 0.62},
          {"inkSpan", 0.54},
          {"rsPow", 0.6},
          {"rMin", 0.3}}},
        {int(OrbMode::wave),
         {{"rings", 15}, {"lonDensity", 40}, {"rBase", 0.6}, {"rDepth", 1.7}, {"rsPow", 0.6}, {"rMin", 0.3}}},
        {int(OrbMode::web),
         {{"nodeN", 30},
          {"thr", 0.72},
          {"signals", 5},
          {"nodeR", 1.4},
          {"nodeRDepth", 1.8},
          {"lineW", 0.8},
          {"rsPow", 0.6},
          {"rMin", 0.3}}},
        {int(OrbMode::braid),
         {{"strandN", 52},
          {"turns", 3},
          {"ghostN", 150},
          {"rBase", 1.2},
          {"rDepth", 1.8},
          {"rsPow", 0.6},
          {"rMin", 0.3}}},
        {int(OrbMode::ribbon),
         {{"lanes", 5}, {"segs", 88}, {"ghostN", 150}, {"rBase", 1.1}, {"rDepth", 1.7}, {"rsPow", 0.6}, {"rMin", 0.3}}},
        {int(OrbMode::ring),
         {{"lanes", 5},
          {"segs", 88},
          {"ghostN", 0},
          {"faceOn", 1},
          {"rBase", 1.1},
          {"rDepth", 1.7},
          {"rsPow", 0.6},
          {"rMin", 0.3}}},
        {int(OrbMode::morph), {{"rDot", 0.021}, {"iconD", 1.0}, {"rMin", 0.25}}},
    };
    return profiles;
}

// Joins the raw name and the side, as in "working-64", which gives each pair its own key.
std::string tableKey(OrbState state, OrbSize size)
{
    return std::string(rawValue(state)) + (size == OrbSize::px64 ? "-64" : "-20");
}

} // namespace

std::string_view rawValue(OrbState state)
{
    return stateRaw[std::size_t(state)];
}
std::string_view rawValue(OrbMode mode)
{
    return modeRaw[std::size_t(mode)];
}
std::string_view accessibilityLabel(OrbState state)
{
    return labels[std::size_t(state)];
}
OrbMode modeOf(OrbState state)
{
    // Pairs the lists by position: composing is at index 6 and gets ribbon, breathing at 7 gets
    // ring.
    return allOrbModes[std::size_t(state)];
}
double points(OrbSize size)
{
    return size == OrbSize::px64 ? 64 : 20;
}

std::optional<OrbState> orbStateFromRaw(std::string_view raw)
{
    for (OrbState s : allOrbStates)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

std::optional<OrbMode> orbModeFromRaw(std::string_view raw)
{
    for (OrbMode m : allOrbModes)
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

// The reference points into a static table or a static empty set, so it stays valid after the
// call.
const OrbOptions &baseProfile(OrbMode mode)
{
    static const OrbOptions empty;
    const auto &all = baseProfiles();
    const auto it = all.find(int(mode));
    return it == all.end() ? empty : it->second;
}

// The values stand in the order overrides, speed, countScale, radiusScale. In each mode the small
// size has the lower count scale and the higher radius scale: fewer dots, each enlarged.
Preset preset(OrbMode mode, OrbSize size)
{
    const bool big = size == OrbSize::px64;
    switch (mode) {
    case OrbMode::orbits: return big ? Preset{{}, 1.885, 1.0, 1.0} : Preset{{}, 3.9, 0.238, 2.4};
    case OrbMode::globe:
        return big ? Preset{{{"scanMul", 4.08}, {"dimBase", 0.45}}, 2.015, 0.42, 1.15}
                   : Preset{{{"scanMul", 4.335}, {"dimBase", 0.45}}, 2.665, 0.105, 1.75};
    case OrbMode::rubik: return big ? Preset{{}, 1.82, 0.35, 1.05} : Preset{{}, 1.95, 0.088, 1.9};
    case OrbMode::wave: return big ? Preset{{}, 4.388, 0.341, 1.0} : Preset{{}, 3.998, 0.105, 1.6};
    case OrbMode::web: return big ? Preset{{}, 3.315, 1.35, 0.95} : Preset{{}, 6.63, 0.25, 1.52};
    case OrbMode::braid: return big ? Preset{{}, 1.625, 0.5, 1.0} : Preset{{}, 2.75, 0.1125, 1.36};
    case OrbMode::ribbon:
        return big ? Preset{{{"spin", 0}, {"bandMul", 3.9}, {"wobMul", 1.0}}, 2.34, 0.25, 0.85}
                   : Preset{{{"spin", 0}, {"bandMul", 4.94}, {"wobMul", 1.0}}, 3.12, 0.051, 1.073};
    case OrbMode::ring:
        return big ? Preset{{{"spin", 0}, {"bandMul", 3.627}, {"wobMul", 0.368}}, 3.24, 0.25, 0.956}
                   : Preset{{{"spin", 0}, {"bandMul", 3.968}, {"wobMul", 0.565}}, 3.78, 0.028, 1.622};
    case OrbMode::morph:
        return big ? Preset{{{"spread", 1.45}}, 2.405, 0.702, 0.395} : Preset{{{"spread", 1.45}}, 2.08, 0.53, 1.011};
    }
    return {};
}

// Changes only how many elements are drawn. Counts outside the lists below, such as particles and
// moveCount, pass through as they are.
OrbOptions scaleCounts(const OrbOptions &opts, double s)
{
    OrbOptions out = opts;
    // Remembers the keys already handled, since lonDensity belongs to two pairs and must not
    // shrink twice. The views point at string literals, so they outlive the set.
    std::set<std::string_view> scaled;
    const double root = std::sqrt(s);
    // A grid spans two dimensions, so each side scales by √s.
    constexpr std::string_view pairs[][2] = {{"latRings", "lonDensity"}, {"rings", "lonDensity"}, {"lanes", "segs"}};
    for (const auto &pair : pairs) {
        auto a = out.find(pair[0]);
        auto b = out.find(pair[1]);
        if (a == out.end() || b == out.end() || scaled.count(pair[0]) || scaled.count(pair[1]))
            continue;
        // Globe at 64 points has s = 0.42 and a root of about 0.648, so 17 × 44 becomes 11 × 29,
        // or 319 dots against the 314 that s alone would give. The floor of 2 matters for ribbon
        // at 20 points, where 5 lanes would round to 1.
        a->second = std::max(2.0, roundHalfUp(root * a->second));
        b->second = std::max(2.0, roundHalfUp(root * b->second));
        scaled.insert(pair[0]);
        scaled.insert(pair[1]);
    }
    for (std::string_view key : {"orbitN", "ghostN", "nodeN", "strandN", "signals"}) {
        auto it = out.find(key);
        // A count of exactly 0 means "none" and stays so.
        if (it == out.end() || it->second == 0 || scaled.count(key))
            continue;
        // A count that is not 0 keeps at least one element: 5 signals at 0.25 come to 1.25 and
        // round to 1.
        it->second = std::max(1.0, roundHalfUp(s * it->second));
    }
    // Left unrounded because frameMorph rounds only after multiplying it by 34.
    if (auto it = out.find("iconD"); it != out.end())
        it->second = std::max(s * it->second, 0.02);
    return out;
}

OrbOptions scaleRadii(const OrbOptions &opts, double s)
{
    OrbOptions out = opts;
    for (std::string_view key :
         {"rBase", "rDepth", "rActive", "rDot", "ghostR", "partR", "partRDepth", "nodeR", "nodeRDepth"}) {
        if (auto it = out.find(key); it != out.end())
            it->second = s * it->second;
    }
    // Written even when the options lack it, starting from 1, so repeated scaling multiplies up.
    out["rSizeMul"] = s * option(out, "rSizeMul", 1);
    return out;
}

// Overrides go in after both scalings and so are final values: one that names a count or a radius
// is taken as written.
ResolvedPreset resolve(OrbState state, OrbSize size)
{
    const OrbMode mode = modeOf(state);
    const Preset p = preset(mode, size);
    OrbOptions opts = baseProfile(mode);
    // A scale of 1 skips the call, which also skips the rounding and the minimums, and for radii
    // leaves rSizeMul out of the options.
    if (p.countScale != 1)
        opts = scaleCounts(opts, p.countScale);
    if (p.radiusScale != 1)
        opts = scaleRadii(opts, p.radiusScale);
    for (const auto &[key, value] : p.overrides)
        opts[key] = value;
    return {mode, p.speed, std::move(opts)};
}

// The reference normally points into the table, which is not changed once built, so it can be
// kept.
const ResolvedPreset &resolvePreset(OrbState state, OrbSize size)
{
    // Function-local statics are initialised once, thread-safely.
    static const std::unordered_map<std::string, ResolvedPreset> table = [] {
        std::unordered_map<std::string, ResolvedPreset> t;
        for (OrbState s : allOrbStates)
            for (OrbSize z : allOrbSizes)
                t.emplace(tableKey(s, z), resolve(s, z));
        return t;
    }();
    const auto it = table.find(tableKey(state, size));
    if (it != table.end())
        return it->second;
    // Unreachable for valid values; still answer rather than fail.
    thread_local ResolvedPreset fallback;
    // One object per thread, overwritten by the next fallback on that thread, so this reference
    // holds only until then.
    fallback = resolve(state, size);
    return fallback;
}

} // namespace Velto::Orbs
