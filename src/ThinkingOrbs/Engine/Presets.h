#pragma once

#include "ThinkingOrbs/Engine/Core.h"

#include <array>
#include <optional>
#include <string_view>

namespace Velto::Orbs {

/// What the app is doing while an orb shows; each draws its own figure.
enum class OrbState { working, searching, solving, listening, connecting, weaving, composing, breathing, shaping };

/// The figure an orb draws; the n-th state draws the n-th mode.
enum class OrbMode { orbits, globe, rubik, wave, web, braid, ribbon, ring, morph };

/// The two orb sizes: a 64-point and a 20-point square.
enum class OrbSize { px64, px20 };

inline constexpr std::array<OrbState, 9> allOrbStates = {OrbState::working,   OrbState::searching,  OrbState::solving,
                                                         OrbState::listening, OrbState::connecting, OrbState::weaving,
                                                         OrbState::composing, OrbState::breathing,  OrbState::shaping};
inline constexpr std::array<OrbMode, 9> allOrbModes = {OrbMode::orbits, OrbMode::globe, OrbMode::rubik,
                                                       OrbMode::wave,   OrbMode::web,   OrbMode::braid,
                                                       OrbMode::ribbon, OrbMode::ring,  OrbMode::morph};
inline constexpr std::array<OrbSize, 2> allOrbSizes = {OrbSize::px64, OrbSize::px20};

std::string_view rawValue(OrbState state);
std::string_view rawValue(OrbMode mode);
/// The state with this raw value; nothing for any other string.
std::optional<OrbState> orbStateFromRaw(std::string_view raw);
std::optional<OrbMode> orbModeFromRaw(std::string_view raw);
/// UTF-8, ending in "…" (U+2026); `breathing` reads "Thinking…".
std::string_view accessibilityLabel(OrbState state);
OrbMode modeOf(OrbState state);
/// The canvas side in points: 64 or 20.
double points(OrbSize size);

/// A state resolved for one size: the figure, its clock rate and its options.
struct ResolvedPreset {
    OrbMode mode = OrbMode::orbits;
    double speed = 1;
    OrbOptions opts;
    bool operator==(const ResolvedPreset &) const = default;
};

/// The size tuning of one mode: options that override the base profile and
/// how the profile's counts and radii scale.
struct Preset {
    OrbOptions overrides;
    double speed = 1;
    double countScale = 1;
    double radiusScale = 1;
};

/// The default options of each mode.
const OrbOptions &baseProfile(OrbMode mode);
Preset preset(OrbMode mode, OrbSize size);
OrbOptions scaleCounts(const OrbOptions &opts, double s);
OrbOptions scaleRadii(const OrbOptions &opts, double s);
/// Computes the preset of a pair from the tables (uncached).
ResolvedPreset resolve(OrbState state, OrbSize size);
/// The preset of a pair, from a table built once per process; thread-safe.
const ResolvedPreset &resolvePreset(OrbState state, OrbSize size);

} // namespace Velto::Orbs
