#pragma once

namespace Velto::Design {

/// Selects the app's controls style, Velto.Controls, for every QML engine
/// of the process: the standard controls, with a tooltip that never reads
/// its text as markup. Call once, before the first engine loads any view.
void useControlsStyle();

} // namespace Velto::Design
