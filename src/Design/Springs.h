#pragma once

#include <QtCore/QEasingCurve>

namespace Velto::Design {

/// Springs are given as a response (the period of the undamped oscillation,
/// seconds) and a damping fraction (1 = critical). This is the one place
/// that turns them into animation curves.
namespace Springs {

/// Position (0 at rest start, 1 at target) of a spring released from rest,
/// `t` seconds after release. Settles at 1; overshoots when damping < 1.
double progress(double t, double response, double damping);

/// How long the animation runs, in milliseconds: long enough that the spring
/// is within a fraction of a percent of its target.
int durationMs(double response);

/// An easing curve for an animation of `durationMs(response)` that follows
/// the spring. Only the springs the design uses are available, since a
/// custom easing is a plain function.
QEasingCurve press();    ///< response 0.12 s, damping 0.85
QEasingCurve tabs();     ///< response 0.25 s, damping 0.85
QEasingCurve glassKey(); ///< response 0.15 s, damping 0.85
QEasingCurve centre();   ///< response 0.25 s, damping 1: scrolling a card to the middle
QEasingCurve pop();      ///< response 0.42 s, damping 0.78: the guided tour's entrances and ticks

} // namespace Springs
} // namespace Velto::Design
