// The test recording's phase: every rule of the resolution, each with inputs
// that just reach it and inputs that fall through to a later rule (each
// rule's last case misses it by one field and lands on the next).

#include "Features/Onboarding/TestNotePhase.h"

#include <gtest/gtest.h>

using namespace Velto;
using Phase = TestNotePhase;
using Capture = CaptureStore::State;
using Upload = UploadInfo::State;

namespace {

NoteSummary note(const QString &status, std::optional<QString> reason = std::nullopt)
{
    NoteSummary n;
    n.id = QStringLiteral("n1");
    n.status = status;
    n.failureReason = std::move(reason);
    return n;
}

UploadItem upload(Upload state)
{
    UploadItem item;
    item.id = QStringLiteral("rec1");
    item.upload.state = state;
    return item;
}

/// Nothing saved, the capture store idle without an error.
Phase::Inputs fresh()
{
    return {};
}

Phase::Inputs saved(std::optional<UploadItem> item = std::nullopt, std::optional<QString> line = std::nullopt)
{
    Phase::Inputs in;
    in.savedID = QStringLiteral("rec1");
    in.upload = std::move(item);
    in.uploadLine = std::move(line);
    return in;
}

Phase::Inputs listed(const NoteSummary &n)
{
    Phase::Inputs in = saved(upload(Upload::uploaded));
    in.note = n;
    return in;
}

Phase::Inputs capturing(Capture state, std::optional<QString> error = std::nullopt)
{
    Phase::Inputs in;
    in.captureState = state;
    in.captureError = std::move(error);
    return in;
}

struct Row {
    const char *name;
    Phase::Inputs inputs;
    Phase expected;
};

const QString kLine = QStringLiteral("Saved on this computer. It uploads when you are back online.");
const QString kMic = QStringLiteral("Velto needs the microphone. Allow it in Settings, Privacy, Microphone.");

std::vector<Row> rows()
{
    std::vector<Row> r;
    // 1: the note's id is among the unheard, listed or not.
    auto unheard = saved(upload(Upload::uploaded));
    unheard.unheard = true;
    r.push_back({"1 unheard, nothing listed", unheard, Phase::heardNothing()});
    auto unheardReady = listed(note(QStringLiteral("ready")));
    unheardReady.unheard = true;
    r.push_back({"1 unheard beats a ready note", unheardReady, Phase::heardNothing()});
    // 2: failed as heard nothing, either reason; another reason falls to 3.
    r.push_back(
        {"2 no_speech", listed(note(QStringLiteral("failed"), QStringLiteral("no_speech"))), Phase::heardNothing()});
    r.push_back({"2 transcript_empty", listed(note(QStringLiteral("failed"), QStringLiteral("transcript_empty"))),
                 Phase::heardNothing()});
    r.push_back({"3 failed otherwise", listed(note(QStringLiteral("failed"), QStringLiteral("too_long"))),
                 Phase::failed(QStringLiteral("Velto could not write this one."))});
    r.push_back({"3 failed without a reason", listed(note(QStringLiteral("failed"))),
                 Phase::failed(QStringLiteral("Velto could not write this one."))});
    // 4: ready; 5: every other status, an unknown one included.
    r.push_back({"4 ready", listed(note(QStringLiteral("ready"))), Phase::ready(QStringLiteral("n1"))});
    r.push_back(
        {"5 transcribing", listed(note(QStringLiteral("transcribing"))), Phase::writing(NoteStatus::transcribing)});
    r.push_back({"5 uploading", listed(note(QStringLiteral("uploading"))), Phase::writing(NoteStatus::uploading)});
    r.push_back({"5 unknown status", listed(note(QStringLiteral("Ready"))), Phase::writing(NoteStatus::unknown)});
    // 6 to 8: no note yet, the queue's item decides.
    r.push_back({"6 waiting with its line", saved(upload(Upload::waiting), kLine), Phase::uploading(kLine)});
    r.push_back({"6 uploading without a line", saved(upload(Upload::uploading)),
                 Phase::uploading(QStringLiteral("Uploading your recording"))});
    r.push_back({"7 uploaded, no note yet", saved(upload(Upload::uploaded), QStringLiteral("Uploaded.")),
                 Phase::writing(NoteStatus::uploaded)});
    r.push_back({"8 failed with its line", saved(upload(Upload::failed), QStringLiteral("It broke.")),
                 Phase::failed(QStringLiteral("It broke."))});
    r.push_back({"8 failed without a line", saved(upload(Upload::failed)),
                 Phase::failed(QStringLiteral("It could not upload."))});
    // 9: saved, the queue has not picked it up; the capture state no longer counts.
    auto stillRecording = saved();
    stillRecording.captureState = Capture::recording;
    r.push_back({"9 saved, not queued", saved(), Phase::saving()});
    r.push_back({"9 beats a new recording", stillRecording, Phase::saving()});
    // 10 to 13: nothing saved.
    r.push_back({"10 idle with an error", capturing(Capture::idle, kMic), Phase::failed(kMic)});
    r.push_back({"11 idle without an error", fresh(), Phase::starting()});
    r.push_back({"11 starting, an old error ignored", capturing(Capture::starting, kMic), Phase::starting()});
    r.push_back({"12 recording", capturing(Capture::recording), Phase::recording()});
    r.push_back({"12 paused", capturing(Capture::paused, kMic), Phase::recording()});
    r.push_back({"13 stopping", capturing(Capture::stopping), Phase::saving()});
    return r;
}

} // namespace

TEST(TestNotePhase, EveryRuleDecidesInItsOrder)
{
    for (const Row &row : rows()) {
        const Phase got = Phase::resolve(row.inputs);
        EXPECT_EQ(rawValue(got.kind), rawValue(row.expected.kind)) << row.name;
        EXPECT_EQ(got, row.expected) << row.name << ": " << got.text.toStdString();
    }
}
