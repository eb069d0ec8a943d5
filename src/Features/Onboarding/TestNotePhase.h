#pragma once

#include "Features/Capture/CaptureStore.h"
#include "Features/Uploads/UploadItem.h"
#include "Models/NoteSummary.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Where the first run's test recording stands, folded from the capture
/// store, the upload queue and the notes store. Only the payload of the
/// phase's kind is meaningful: `text` for uploading (the status line), ready
/// (the note id) and failed (why); `status` for writing.
struct TestNotePhase {
    enum class Kind { starting, recording, saving, uploading, writing, ready, failed, heardNothing };

    Kind kind = Kind::starting;
    QString text;
    NoteStatus status = NoteStatus::unknown;

    static TestNotePhase starting() { return {Kind::starting, {}, NoteStatus::unknown}; }
    static TestNotePhase recording() { return {Kind::recording, {}, NoteStatus::unknown}; }
    static TestNotePhase saving() { return {Kind::saving, {}, NoteStatus::unknown}; }
    static TestNotePhase uploading(QString line) { return {Kind::uploading, std::move(line), NoteStatus::unknown}; }
    static TestNotePhase writing(NoteStatus status) { return {Kind::writing, {}, status}; }
    static TestNotePhase ready(QString noteId) { return {Kind::ready, std::move(noteId), NoteStatus::unknown}; }
    static TestNotePhase failed(QString why) { return {Kind::failed, std::move(why), NoteStatus::unknown}; }
    static TestNotePhase heardNothing() { return {Kind::heardNothing, {}, NoteStatus::unknown}; }

    bool operator==(const TestNotePhase &) const = default;

    /// The note id of a ready phase, else none.
    std::optional<QString> readyNote() const
    {
        return kind == Kind::ready ? std::optional<QString>(text) : std::nullopt;
    }

    /// What the phase is resolved from: the stores as the test step sees
    /// them, `savedID` being the step's own saved recording.
    struct Inputs {
        CaptureStore::State captureState = CaptureStore::State::idle;
        std::optional<QString> captureError;
        std::optional<QString> savedID;
        std::optional<UploadItem> upload;
        std::optional<QString> uploadLine;
        std::optional<NoteSummary> note;
        bool unheard = false;
    };

    /// The first of a fixed list of rules that matches decides; reads
    /// nothing but `in`.
    static TestNotePhase resolve(const Inputs &in);
};

/// "starting", "recording", ... as QML and logs name the kinds.
QString rawValue(TestNotePhase::Kind kind);

} // namespace Velto
