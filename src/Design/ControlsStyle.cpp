/*
 * Picks the Qt Quick Controls style by its module name.
 */
#include "Design/ControlsStyle.h"

#include <QtQuickControls2/QQuickStyle>

namespace Velto::Design {

void useControlsStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Velto.Controls"));
}

} // namespace Velto::Design
