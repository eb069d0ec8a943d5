/*
 * Derives the whole button form from the capture state and elapsed seconds, with an early return
 * for idle, which leaves the text empty and the marker at none.
 */
#include "Features/Shell/RecordButtonForm.h"

#include "Features/Capture/RecordingFiles.h"

namespace Velto {

RecordButtonForm RecordButtonForm::of(CaptureStore::State state, int elapsedSeconds)
{
    using S = CaptureStore::State;
    RecordButtonForm form;
    form.recording = state != S::idle;
    form.paused = state == S::paused;
    form.stopping = state == S::stopping;
    // Widened before multiplying, since 2,200,000 seconds make 2,200,000,000 ms, more than a
    // 32-bit int holds.
    form.clock = RecordingFiles::clock(qint64(elapsedSeconds) * 1000);
    if (!form.recording) {
        form.symbol = QStringLiteral("record.circle");
        form.tooltip = QStringLiteral("Record");
        return form;
    }
    form.marker = form.paused ? Marker::dim : Marker::live;
    form.text = form.paused ? QStringLiteral("Paused") : form.clock;
    form.tooltip = QStringLiteral("Stop recording");
    return form;
}

} // namespace Velto
