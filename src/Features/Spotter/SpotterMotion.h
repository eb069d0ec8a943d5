#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The guided tour's shared motion: `swap` for the card's step, text and
/// footer changes, `pop` (a spring) for its progress marks, entrances,
/// permission rows and step boxes, and the timings of the ripple, the
/// typewriter and staggered entrances.
class SpotterMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QEasingCurve swap READ swap CONSTANT)
    Q_PROPERTY(int swapMs READ swapMs CONSTANT)
    Q_PROPERTY(QEasingCurve pop READ pop CONSTANT)
    Q_PROPERTY(int popMs READ popMs CONSTANT)
    Q_PROPERTY(int rippleMs READ rippleMs CONSTANT)
public:
    using QObject::QObject;

    /// A curve through (0.22, 1) and (0.36, 1), over 0.22 s.
    static QEasingCurve swap();
    static constexpr int swapMs() { return 220; }
    /// A spring of response 0.42 s and damping fraction 0.78.
    static QEasingCurve pop();
    static int popMs();
    /// One ripple of the key cap's ring.
    static constexpr int rippleMs() { return 3000; }

    /// The typewriter shows this many characters more at each step...
    static constexpr int typeStep = 3;
    /// ...and waits this long between steps.
    static constexpr int typeStepMs = 28;

    /// How long an entrance at `index` in its group waits before it comes
    /// in: 0.08 s, and 0.12 s more for each item before it.
    Q_INVOKABLE static int staggerMs(int index) { return 80 + 120 * qMax(0, index); }
};

} // namespace Velto
