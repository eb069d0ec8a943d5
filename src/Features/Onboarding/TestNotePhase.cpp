/*
 * Folds capture, upload and note state into one phase, looking at the furthest stage first: the
 * note, then the upload, the saved id and last the capture state. Each rule returns at once, so
 * the order of the tests is the priority between them.
 */
#include "Features/Onboarding/TestNotePhase.h"

namespace Velto {

TestNotePhase TestNotePhase::resolve(const Inputs &in)
{
    using Upload = UploadInfo::State;
    using Capture = CaptureStore::State;

    // What the service said of the note wins over everything on this computer.
    if (in.unheard)
        return heardNothing();
    // A note decides even against the upload: one still transcribing beside a failed upload gives
    // writing, not failed.
    if (in.note) {
        if (in.note->heardNothing())
            return heardNothing();
        const NoteStatus status = in.note->noteStatus();
        if (status == NoteStatus::failed)
            return failed(QStringLiteral("Velto could not write this one."));
        if (status == NoteStatus::ready)
            return ready(in.note->id);
        return writing(status);
    }
    if (in.upload) {
        // Uploaded with no note listed yet already counts as writing, so the screen does not step
        // back while the note is awaited.
        switch (in.upload->upload.state) {
        case Upload::waiting:
        case Upload::uploading: return uploading(in.uploadLine.value_or(QStringLiteral("Uploading your recording")));
        case Upload::uploaded: return writing(NoteStatus::uploaded);
        case Upload::failed: return failed(in.uploadLine.value_or(QStringLiteral("It could not upload.")));
        }
    }
    // Covers a recording that is saved but has no upload item. Without this rule, an idle store
    // with no error would read as starting again.
    if (in.savedID)
        return saving();
    switch (in.captureState) {
    // The capture error is consulted only when idle; in the other states the recording's progress
    // is shown instead.
    case Capture::idle: return in.captureError ? failed(*in.captureError) : starting();
    case Capture::starting: return starting();
    case Capture::recording:
    case Capture::paused: return recording();
    case Capture::stopping: return saving();
    }
    return starting();
}

QString rawValue(TestNotePhase::Kind kind)
{
    using Kind = TestNotePhase::Kind;
    switch (kind) {
    case Kind::starting: return QStringLiteral("starting");
    case Kind::recording: return QStringLiteral("recording");
    case Kind::saving: return QStringLiteral("saving");
    case Kind::uploading: return QStringLiteral("uploading");
    case Kind::writing: return QStringLiteral("writing");
    case Kind::ready: return QStringLiteral("ready");
    case Kind::failed: return QStringLiteral("failed");
    case Kind::heardNothing: return QStringLiteral("heardNothing");
    }
    return {};
}

} // namespace Velto
