#pragma once

#include <QtCore/QString>

namespace Velto {

struct Turn;

/// The end of the live-words list as the list reports it: how far below
/// the top of the visible area the end lies, in points.
namespace EndOffset {

/// How far below the visible area the end may lie and still count as
/// followed.
constexpr double slack = 40;

/// Whether the list follows its end, from the end's offset and the visible
/// height.
inline bool following(double end, double viewport)
{
    return end <= viewport + slack;
}

/// The short text the list watches to know it grew: the row count, the
/// last row's length and both sides' words in progress.
QString liveText(int rows, const Turn *last, const QString &ownPartial, const QString &othersPartial);

} // namespace EndOffset
} // namespace Velto
