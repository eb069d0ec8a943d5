#pragma once

#include <QtGui/QColor>

namespace Velto::Design {

/// White at `opacity` (0 to 1): the texts, lines and fills the theme and
/// the buttons lay over the dark ground.
inline QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

} // namespace Velto::Design
