#pragma once

#include "Features/Capture/CaptureStore.h"

#include <QtCore/QString>

namespace Velto {

/// What the floating record button shows for a recording state: the round
/// icon form while idle, else the wider form with a marker, the clock (or
/// "Paused") and "Stop".
struct RecordButtonForm {
    enum class Marker { none, live, dim };

    bool recording = false; ///< the recording form (else the icon form)
    bool paused = false;
    bool stopping = false; ///< disabled while the recording is saved
    QString clock;         ///< elapsed time as shown, "00:00"
    QString symbol;        ///< the icon form's symbol
    Marker marker = Marker::none;
    QString text;    ///< the clock or "Paused"; empty in the icon form
    QString tooltip; ///< also the accessibility label

    /// The form for `state` after `elapsedSeconds` of recording.
    static RecordButtonForm of(CaptureStore::State state, int elapsedSeconds);
    bool operator==(const RecordButtonForm &) const = default;
};

} // namespace Velto
