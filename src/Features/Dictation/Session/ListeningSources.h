#pragma once

#include "Core/Async/Stream.h"
#include "Features/Dictation/Circle/CircleDetector.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto {

/// The input level while a dictation listens, 0 to 1. The microphone's own
/// levels are read when none is given; tests hand in scripted ones.
class LevelSource {
public:
    virtual ~LevelSource() = default;
    /// A fresh stream of levels for one session.
    virtual Stream<double> levels() = 0;
};

/// Circles drawn on the screen while a dictation listens, and the picture
/// of each. The desktop's pointer trail and screen grabs are the real one.
class CircleCapture {
public:
    using OnCircle = std::function<void(const Circle::CircleHit &hit, int number)>;
    virtual ~CircleCapture() = default;
    /// Follows the pointer; each circle drawn is handed to `onCircle`.
    virtual void startTrail(OnCircle onCircle) = 0;
    virtual void stopTrail() = 0;
    /// Pictures circle `number` into `folder`; the file, none on failure.
    virtual QCoro::Task<std::optional<QString>> capture(Circle::CircleHit hit, int number, QString folder) = 0;
};

} // namespace Velto
