#pragma once

namespace Velto::Caret {

/// The block after the words in progress: 6 by 12 points, fading out and
/// back in once a second while it is on screen.
constexpr int width = 6;
constexpr int height = 12;
constexpr int fadeMs = 500;

} // namespace Velto::Caret
