#pragma once

#include <memory>

namespace Velto {

namespace Platform {
class FloatingPanels;
class IslandScreens;
class Ticker;
} // namespace Platform

/// What an island at the screen's top edge stands on: its screens, its
/// panel and its poll (X11 only). Made by SharedParts::makeIslandParts; the
/// holder's source includes the parts' headers, where it is destroyed.
struct IslandWindowParts {
    std::unique_ptr<Platform::IslandScreens> screens;
    std::unique_ptr<Platform::FloatingPanels> panels;
    std::unique_ptr<Platform::Ticker> ticker;
};

} // namespace Velto
