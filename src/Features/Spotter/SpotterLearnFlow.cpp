/*
 * Keeps the place in a guided tour as a step, a phase within that step and a count of moves.
 * handle() advances the phase when the user does what the step asks for, while next() and back()
 * change the step and start it afresh. copy() turns the present state and the given key names into
 * the words to show. No signal is sent from here, so callers learn from the returned bool whether
 * anything changed.
 */
#include "Features/Spotter/SpotterLearnFlow.h"

namespace Velto {

std::optional<SpotterLearnFlow::Step> SpotterLearnFlow::stepAt(int index)
{
    // Index -1 and index stepCount are both refused, which is what stops go() at either end of the
    // tour.
    if (index < 0 || index >= stepCount)
        return std::nullopt;
    return Step(index);
}

QList<SpotterLearnFlow::Step> SpotterLearnFlow::steps()
{
    QList<Step> out;
    for (int i = 0; i < stepCount; ++i)
        out << Step(i);
    return out;
}

bool SpotterLearnFlow::waits(Step step)
{
    // These are the steps handle() has a case for. A step added here without a case there would
    // get no progress from any event.
    return step == Step::showHide || step == Step::move || step == Step::ask || step == Step::listen;
}

// Returns true only when the event moved the phase on. An event that does not fit the step or its
// phase leaves everything as it was.
bool SpotterLearnFlow::handle(Event event)
{
    switch (step) {
    case Step::showHide:
        // The order matters: hidden counts first and shown only after it, so a shown event in the
        // start phase is ignored.
        if (phase == Phase::start && event == Event::hidden) {
            phase = Phase::middle;
            return true;
        }
        if (phase == Phase::middle && event == Event::shown) {
            phase = Phase::done;
            return true;
        }
        return false;
    case Step::move:
        if (phase == Phase::done || event != Event::moved)
            return false;
        ++moves;
        // The first move makes the count 1 and the phase middle, the second makes it 2 and the
        // phase done. Later moves are refused above and no longer counted.
        phase = moves >= 2 ? Phase::done : Phase::middle;
        return true;
    case Step::ask:
        // One question is enough, so this step goes from start to done and has no middle phase.
        if (phase != Phase::start || event != Event::asked)
            return false;
        phase = Phase::done;
        return true;
    case Step::listen:
        if (phase == Phase::done || event != Event::listened)
            return false;
        // The same event serves twice: the first takes start to middle, where the text says that
        // Spotter is listening, and the second takes middle to done.
        phase = phase == Phase::start ? Phase::middle : Phase::done;
        return true;
    default: return false;
    }
}

bool SpotterLearnFlow::go(int by)
{
    // Steps double as indexes here. From index 0, going back asks for -1, gets nothing and returns
    // false with step, phase and moves untouched.
    const std::optional<Step> to = stepAt(int(step) + by);
    if (!to)
        return false;
    step = *to;
    // Reset in both directions, so a step visited again has to be done again. The picked mode is
    // left alone and survives the move.
    phase = Phase::start;
    moves = 0;
    return true;
}

bool SpotterLearnFlow::next()
{
    return go(1);
}

bool SpotterLearnFlow::back()
{
    return go(-1);
}

// Gives a title, a text and, where a key is to be pressed, that key's name. An empty key name
// means the key does not exist and selects other wording; the state is only read.
SpotterLearnFlow::Copy SpotterLearnFlow::copy(const QString &toggle, const QString &ask, const QString &listen,
                                              KeyHolder holder) const
{
    // The move keys are fixed: Super with an arrow, inside the panel.
    static const QString moveKeys = QStringLiteral("Super+arrows");
    switch (step) {
    case Step::welcome:
        return {QStringLiteral("Meet Velto Spotter"),
                QStringLiteral("Spotter helps with what's on your screen and what's being said, right when you need "
                               "it. This short guide takes about a minute, and you'll use the real thing as you go."),
                std::nullopt};
    case Step::permissions:
        return {QStringLiteral("Let Spotter see and hear"),
                QStringLiteral("Spotter reads the text on your screen and listens when you start a session. Allow "
                               "what you want now; you can change it later in Settings."),
                std::nullopt};
    case Step::showHide:
        // Where no key reaches Spotter from other apps, the key steps say
        // the way that works instead and wait for nothing (but listening,
        // whose button in the bar the tour counts).
        if (toggle.isEmpty())
            return {QStringLiteral("Show and hide Spotter"),
                    QStringLiteral("Use Show and Hide in Settings, under Spotter. This desktop gives Spotter no "
                                   "shortcut that works from other apps."),
                    std::nullopt};
        // The key is returned while a press is still awaited, and left out once the step is done.
        switch (phase) {
        case Phase::start:
            return {QStringLiteral("Hide Spotter using ") + toggle,
                    QStringLiteral("Press it now. Spotter gets out of the way and comes back the same way, from any "
                                   "app."),
                    toggle};
        case Phase::middle:
            return {QStringLiteral("Now, open Spotter again"),
                    QStringLiteral("Press ") + toggle + QStringLiteral(" once more to bring it back."), toggle};
        case Phase::done:
            return {QStringLiteral("That's all it takes"),
                    QStringLiteral("You can open and hide Spotter anytime with ") + toggle + u'.', std::nullopt};
        }
        break;
    case Step::move:
        if (phase == Phase::done)
            return {QStringLiteral("Put it where it suits you"),
                    QStringLiteral("Spotter remembers where you leave it. You can also drag the sphere at the left "
                                   "of the bar."),
                    std::nullopt};
        // Start and middle share this text, since it already asks for two presses.
        return {QStringLiteral("Now, try to move Spotter around"),
                QStringLiteral("Hold Super and press an arrow key. Each press moves it a little. Try it twice."),
                moveKeys};
    case Step::ask:
        if (ask.isEmpty())
            return {QStringLiteral("Ask about your screen"),
                    QStringLiteral("With the question box empty, press Help: Spotter reads the text in your front "
                                   "window and helps with what it finds. Type a question instead when you want "
                                   "something specific."),
                    std::nullopt};
        // Tested after the missing key, so without a key the wording stays the same in every
        // phase.
        if (phase == Phase::done)
            return {QStringLiteral("Spotter read your screen"),
                    QStringLiteral("With an empty box, Spotter reads the text in your front window and helps with "
                                   "what it finds. Type a question instead when you want something specific."),
                    std::nullopt};
        return {QStringLiteral("Ask about your screen"),
                QStringLiteral("Leave the box empty and press ") + ask
                    + QStringLiteral(". Spotter uses what's on your screen, no prompt needed."),
                ask};
    case Step::listen: {
        // With no key the text names the button, as in "Press Listen", and no key is returned.
        // With a key such as "Super+L" the text says "Press Super+L" and that key is returned too.
        const QString listenWay = listen.isEmpty() ? QStringLiteral("Listen") : listen;
        const std::optional<QString> listenKey = listen.isEmpty() ? std::nullopt : std::optional(listen);
        switch (phase) {
        case Phase::start:
            return {QStringLiteral("Start a listening session"),
                    QStringLiteral("Press ") + listenWay
                        + QStringLiteral(". Spotter hears your microphone as Me and this computer's sound as Them."),
                    listenKey};
        case Phase::middle:
            return {QStringLiteral("Spotter is now listening"),
                    QStringLiteral("Watch the red dot: it's on whenever Spotter listens. When a question comes in, "
                                   "Spotter can answer it. Press ")
                        + listenWay + QStringLiteral(" again to stop."),
                    listenKey};
        case Phase::done:
            return {QStringLiteral("Session over"),
                    QStringLiteral("Nothing from that session is kept unless you turn on keeping sessions as notes "
                                   "in Settings."),
                    std::nullopt};
        }
        break;
    }
    case Step::modes:
        // A picked mode named "Meeting" gives the title "Spotter is in Meeting mode"; until one is
        // picked the step asks for a choice.
        if (pickedMode)
            return {QStringLiteral("Spotter is in ") + *pickedMode + QStringLiteral(" mode"),
                    QStringLiteral("Each mode has its own instructions and notes. Paste a resume or talking points "
                                   "into a mode in Settings, and Spotter uses them in every answer."),
                    std::nullopt};
        return {QStringLiteral("Pick a mode"),
                QStringLiteral("A mode tells Spotter what kind of help you want. Pick one to try it. You can switch "
                               "anytime from the name at the left of the bar."),
                std::nullopt};
    case Step::privacy:
        return {QStringLiteral("Visible, and private"),
                QStringLiteral("Spotter is never hidden: it shows in screen shares and recordings, so everyone knows "
                               "it's there. Your screen is read as text, never sent as a picture, and nothing is "
                               "saved unless you choose."),
                std::nullopt};
    case Step::done: {
        static const QString remember = QStringLiteral("Here are the keys worth remembering. ");
        // When Velto holds the keys, one place changes them all, so it does not matter here which
        // of them are empty.
        if (holder == KeyHolder::velto)
            return {QStringLiteral("You're set"),
                    remember + QStringLiteral("Change any of them in Settings, under Spotter."), std::nullopt};
        // The desktop's keys are changed where it keeps its shortcuts; the
        // panel's own keys stay Velto's.
        if (toggle.isEmpty() && ask.isEmpty() && listen.isEmpty())
            return {QStringLiteral("You're set"),
                    remember + QStringLiteral("This desktop gives Spotter no shortcut that works from other apps."),
                    std::nullopt};
        // Reached when the keys are not held by Velto and at least one of the three has a name.
        return {QStringLiteral("You're set"),
                remember
                    + QStringLiteral("Change the ones that work from other apps in the desktop's keyboard "
                                     "shortcuts settings, and the others in Settings, under Spotter."),
                std::nullopt};
    }
    }
    // Each known step and phase has returned by now; a value outside the enumerators gets an empty
    // copy.
    return {};
}

} // namespace Velto
