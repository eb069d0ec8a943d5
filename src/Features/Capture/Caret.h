#pragma once

#include <QtCore/QtGlobal>

namespace Velto::Caret {

/// The block after the words in progress: 6 by 12 points, fading out and
/// back in once a second while it is on screen.
constexpr int width = 6;
constexpr int height = 12;
constexpr int fadeMs = 500;

/// The block's opacity `ms` into the recording: 1 on each whole second, 0 on
/// each half, linear between, in steps of the recording's tenth-of-a-second
/// tick so it redraws only when the meters do.
constexpr double opacityAt(qint64 ms)
{
    const qint64 tenth = (ms < 0 ? 0 : ms) / 100 % (2 * fadeMs / 100);
    const qint64 half = fadeMs / 100;
    return double(tenth < half ? half - tenth : tenth - half) / double(half);
}

} // namespace Velto::Caret
