/*
 * Turns a phase and the data around it into one complete screen value. of() chooses the view from
 * the phase and fills the fields that view needs, leaving the others at their defaults; the
 * helpers pick the subtitle, trim the heard words and choose the card's line. Since the result is
 * a plain comparable value, TestNoteStep can skip its changed signal when nothing differs.
 */
#include "Features/Onboarding/TestNoteScreens.h"

#include "Features/Capture/RecordingFiles.h"
#include "Features/Notes/NotePageRules.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace Velto {

namespace {

using Kind = TestNotePhase::Kind;

QString writingSubtitle(const TestNotePhase &phase)
{
    // Uploading brings its own line and saving has a fixed one; only writing goes on to the
    // status, where unlisted values get the summary wording.
    switch (phase.kind) {
    case Kind::uploading: return phase.text;
    case Kind::saving: return QStringLiteral("Saving the recording.");
    default: break;
    }
    switch (phase.status) {
    case NoteStatus::uploaded:
    case NoteStatus::transcribing: return QStringLiteral("Turning what you said into words.");
    case NoteStatus::uploading: return QStringLiteral("Uploading the recording.");
    default: return QStringLiteral("Writing the summary, and who owes what.");
    }
}

} // namespace

QString TestNoteScreen::lastCharacters(const QString &text, int count)
{
    // Stepping by grapheme keeps surrogate pairs and combining marks whole, which a cut by QChar
    // count could split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // For "abcde" and a count of 2 the finder moves from 5 to 4 to 3, and mid(3) gives "de".
    // Reaching 0 or running out of boundaries means the text has no more than count characters, so
    // it is returned whole.
    for (int i = 0; i < count; ++i)
        if (finder.toPreviousBoundary() <= 0)
            return text;
    return text.mid(finder.position());
}

QString TestNoteScreen::cardLineOf(const std::optional<NoteSummary> &note)
{
    if (!note)
        return {};
    if (note->abstract && !note->abstract->isEmpty())
        return *note->abstract;
    if (note->summaryBullets && !note->summaryBullets->isEmpty())
        return note->summaryBullets->first();
    return {};
}

TestNoteScreen TestNoteScreen::of(const TestNotePhase &phase, const QString &prompt, int elapsed, const QString &words,
                                  const std::optional<NoteSummary> &note, const QString &webHost)
{
    TestNoteScreen s;
    switch (phase.kind) {
    case Kind::starting:
    case Kind::recording: {
        const bool recording = phase.kind == Kind::recording;
        // The auto-stop checks the time at intervals, so elapsed can pass the limit. Clamped, 75
        // shows as 60 with progress 1.0, and 15 gives 0.25.
        const int shown = std::clamp(elapsed, 0, totalSeconds);
        s.view = QStringLiteral("recording");
        s.title = QStringLiteral("Talk for a minute");
        s.subtitle = prompt;
        s.clock = RecordingFiles::clock(qint64(shown) * 1000);
        s.progress = double(shown) / totalSeconds;
        // A paused capture also resolves to the recording kind, so live and the Stop button stay
        // on through a pause.
        s.live = recording;
        s.words = lastCharacters(words, wordsShown);
        if (words.isEmpty())
            s.placeholder = recording ? QStringLiteral("Listening for your words.")
                                      : QStringLiteral("The microphone is coming on.");
        s.stopEnabled = recording;
        s.footNote = QStringLiteral("It stops on its own at one minute. The tab on the edge of your screen means "
                                    "Velto is recording.");
        // While starting, Return is left without an action, matching the disabled Stop button.
        if (recording)
            s.returnAction = QStringLiteral("stop");
        break;
    }
    case Kind::saving:
    case Kind::uploading:
    case Kind::writing: {
        s.view = QStringLiteral("writing");
        s.title = QStringLiteral("Writing your first note");
        s.subtitle = writingSubtitle(phase);
        // Saving and uploading phases carry NoteStatus::unknown, so the ladder is given uploading
        // for them instead.
        const NoteStatus status = phase.kind == Kind::writing ? phase.status : NoteStatus::uploading;
        // The note page's ladder ends in a fourth step, "Ready"; this
        // screen leaves before it.
        s.showsLadder = true;
        // Labels 0 to 2 are kept and the step is capped to match: a step of 3 is drawn as 2, while
        // -1 passes through.
        s.ladderLabels = NotePage::ladderLabels(status).mid(0, 3);
        s.ladderStep = std::min(NotePage::ladderStep(status), 2);
        s.footNote = QStringLiteral("Usually a minute or two. It lands in your notes on this computer, your phone and ")
                     + webHost + u'.';
        break;
    }
    case Kind::ready:
        s.view = QStringLiteral("ready");
        s.title = QStringLiteral("Your first note is ready");
        s.subtitle = QStringLiteral("Every call becomes one of these, on its own.");
        s.noteId = phase.text;
        // The note is passed separately from the phase and may be absent; the title then falls
        // back and cardLineOf() leaves the line empty.
        s.cardTitle = note ? note->displayTitle() : QStringLiteral("Your note");
        s.cardLine = cardLineOf(note);
        s.returnAction = QStringLiteral("done");
        break;
    case Kind::failed:
        s.view = QStringLiteral("problem");
        s.title = QStringLiteral("That test didn't come through");
        s.subtitle = phase.text;
        s.returnAction = QStringLiteral("again");
        break;
    case Kind::heardNothing:
        s.view = QStringLiteral("problem");
        s.title = QStringLiteral("Velto didn't hear any words");
        s.subtitle = QStringLiteral("Check the microphone you are using, then try again.");
        s.returnAction = QStringLiteral("again");
        break;
    }
    return s;
}

} // namespace Velto
