/*
 * Derives everything the floating panel shows from one set of facts, without keeping state. The
 * pill and the proactive fields are filled first because they are needed open or closed; a closed
 * panel returns there, and a running tour returns just after choosing its card. Only the working
 * card goes on to the question field, the answer area and the transcript strip. The strip merges
 * heard turns by side before cutting them down to the latest two groups.
 */
#include "Features/Spotter/SpotterLook.h"

namespace Velto {

QString SpotterLook::sideLabel(Turn::Who who)
{
    // Every value but other counts as the user's own side.
    return who == Turn::Who::other ? QStringLiteral("Them") : QStringLiteral("Me");
}

QList<Turn> SpotterLook::bySpeaker(const QList<Turn> &turns)
{
    QList<Turn> merged;
    for (const Turn &turn : turns) {
        // Compares labels rather than the who values, so two values that share a label still
        // merge. Turns of Me "a", Me "b" and Them "c" become "a b" and "c"; the merged turn keeps
        // the id of its first part.
        if (!merged.isEmpty() && sideLabel(merged.last().who) == sideLabel(turn.who))
            merged.last().text = merged.last().text + u' ' + turn.text;
        else
            merged.append(turn);
    }
    return merged;
}

QString SpotterLook::idleLine(const SpotterFacts &f)
{
    // Both the mode and the setting must allow the screen; either one being off gives the second
    // sentence.
    const QString screen = f.modeUsesScreen && f.screenSetting
                               ? QStringLiteral("Velto Spotter reads the text in your front window when you ask.")
                               : QStringLiteral("Screen text is off for this mode.");
    const QString heard = f.listening ? QStringLiteral("It is listening to this conversation.")
                                      : QStringLiteral("Press Listen to bring in the conversation.");
    return f.modeName + QStringLiteral(" mode. ") + screen + u' ' + heard;
}

QString SpotterLook::liveHelp()
{
    return QStringLiteral("Listening: the microphone and this computer's audio are on");
}

QString SpotterLook::chip(const QString &label, const std::optional<QString> &detail)
{
    // Only an absent detail drops the colon; a detail that is present but empty still adds it.
    return detail ? label + QStringLiteral(": ") + *detail : label;
}

void SpotterLook::proactive(SpotterLook &look, const SpotterFacts &f)
{
    look.proactiveOn = f.proactiveOn;
    look.proactiveState = f.proactiveOn ? QStringLiteral("On for this meeting") : QStringLiteral("Off");
    look.proactiveProblem = f.proactiveProblem;
    // Waiting cards call from the closed pill; once open, the cards are in
    // view and the mark only says the mode is on.
    if (!f.expanded && f.proactiveCount > 0) {
        // Three waiting cards on a closed pill read "3 ready", even when the mode itself is off.
        // The spark is the fallback when the mode is on.
        look.mark = Mark::ready;
        look.markText = QString::number(f.proactiveCount) + QStringLiteral(" ready");
    } else if (f.proactiveOn) {
        look.mark = Mark::spark;
    }
}

SpotterLook SpotterLook::of(const SpotterFacts &f)
{
    using Kind = SpotterStore::Phase::Kind;
    SpotterLook look;
    const bool idle = f.phase.kind == Kind::idle;

    // Whatever the ears can do, listening can always be stopped.
    look.listenButton = f.canListen || f.listening;
    look.listenTitle = f.listening ? QStringLiteral("Stop") : QStringLiteral("Listen");
    look.listenAccent = f.listening;
    look.listenHelp = f.listenLabel.isEmpty() ? QStringLiteral("Start or stop listening")
                                              : QStringLiteral("Start or stop listening (") + f.listenLabel + u')';
    look.liveDot = f.listening;
    look.openUp = f.expanded;
    look.openHelp = f.expanded ? QStringLiteral("Close the panel") : QStringLiteral("Open the full panel");
    look.keycap = f.toggleLabel;
    proactive(look, f);

    // What is set above must hold for a closed panel too; the fields below keep their defaults
    // when it returns here.
    if (!f.expanded)
        return look;
    if (f.learning) {
        look.card = Card::tour;
        return look;
    }
    look.card = Card::work;
    // Without the ask key, Return in the empty box asks the same.
    look.placeholder = QStringLiteral("Ask, or press ") + (f.askLabel.isEmpty() ? QStringLiteral("Return") : f.askLabel)
                       + QStringLiteral(" for help with what's on screen");
    look.stopButton = f.phase.busy();
    look.askTitle = f.input.isEmpty() ? QStringLiteral("Help") : QStringLiteral("Ask");
    look.earsError = f.earsError;
    // The switch stays available after listening stops as long as the mode is on, so it can still
    // be turned off.
    look.proactiveSwitch = f.listening || f.proactiveOn;
    look.cards = f.proactiveCards;
    // The cap applies only when the cards share the panel with an exchange; when idle they stand
    // without one.
    look.cardsCapped = f.proactiveCards && !idle;
    look.strip = f.listening;

    if (idle) {
        // Waiting for a question, the cards take the place of the idle line.
        look.answer = f.proactiveCards ? Answer::none : Answer::emptyLine;
        look.emptyLine = idleLine(f);
    } else {
        look.answer = Answer::exchange;
        look.header = f.question.isEmpty() ? QStringLiteral("Help with this moment") : f.question;
        if (f.usedScreen)
            look.chips << chip(QStringLiteral("Used screen"), f.screenApp);
        if (f.usedMeeting)
            look.chips << chip(QStringLiteral("Used meeting"), std::nullopt);
        switch (f.phase.kind) {
        case Kind::readingScreen:
            look.status = Status::working;
            look.statusText = QStringLiteral("Reading your screen");
            break;
        case Kind::thinking:
            look.status = Status::working;
            look.statusText = QStringLiteral("Thinking");
            break;
        case Kind::checkingNotes:
            look.status = Status::working;
            look.statusText = QStringLiteral("Checking your notes");
            break;
        case Kind::failed:
            look.status = Status::failed;
            look.statusText = f.phase.sentence;
            break;
        // Other kinds, writing among them, show no status line; writing is marked through
        // answerLive below.
        default: break;
        }
        look.answerText = !f.answer.isEmpty();
        look.answerLive = f.phase.kind == Kind::writing;
    }

    if (look.strip) {
        // Partials follow the finished turns, so words still being heard join the last row when
        // they come from the same side.
        QList<Turn> groups = bySpeaker(f.turns + f.partials);
        if (groups.size() > 2)
            groups = groups.mid(groups.size() - 2);
        for (const Turn &turn : groups)
            look.rows << SpotterStripRow{turn.id, sideLabel(turn.who), turn.text};
    }
    return look;
}

} // namespace Velto
