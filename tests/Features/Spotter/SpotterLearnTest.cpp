// The guided tour's flow and what its card shows, as tables.

#include "Features/Spotter/SpotterLearnFlow.h"
#include "Features/Spotter/SpotterLearnLook.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

using namespace Velto;
using Flow = SpotterLearnFlow;
using Step = Flow::Step;
using TourPhase = Flow::Phase;
using Event = Flow::Event;
using TourLook = SpotterLearnLook;

namespace {

// In the order of the enum, whose values 0, 1 and 2 movesIn() uses as move counts.
const QList<TourPhase> allPhases{TourPhase::start, TourPhase::middle, TourPhase::done};
const QList<Event> allEvents{Event::hidden, Event::shown, Event::moved, Event::asked, Event::listened};

// The rows that move the tour on; every other step, phase and event
// changes nothing.
struct Rule {
    Step step;
    TourPhase before;
    // Has to match as well as step, phase and event. Only the move step ever has a count other
    // than 0.
    int movesBefore;
    Event event;
    TourPhase after;
    int movesAfter;
};
// Show and hide needs two different events in order, so a second hidden in the middle does
// nothing. Listening needs the same event twice, once for the start and once for the stop. Asking
// goes straight from start to done and has no rule for the middle.
const Rule rules[] = {
    {Step::showHide, TourPhase::start, 0, Event::hidden, TourPhase::middle, 0},
    {Step::showHide, TourPhase::middle, 0, Event::shown, TourPhase::done, 0},
    {Step::move, TourPhase::start, 0, Event::moved, TourPhase::middle, 1},
    {Step::move, TourPhase::middle, 1, Event::moved, TourPhase::done, 2},
    {Step::ask, TourPhase::start, 0, Event::asked, TourPhase::done, 0},
    {Step::listen, TourPhase::start, 0, Event::listened, TourPhase::middle, 0},
    {Step::listen, TourPhase::middle, 0, Event::listened, TourPhase::done, 0},
};

// The move step counts its moves in its phases: none at the start, one in
// the middle, two once done.
int movesIn(Step step, TourPhase phase)
{
    // Relies on the numeric values of the phases: start gives 0, middle 1 and done 2. A phase
    // inserted between them would silently shift the counts.
    return step == Step::move ? int(phase) : 0;
}

// Builds a flow directly in any state without playing the events that lead there. A negative count
// asks for the usual one, so at(Step::move, TourPhase::done) has 2 moves; pass a number to test an
// unusual count.
Flow at(Step step, TourPhase phase, int moves = -1, std::optional<QString> picked = std::nullopt)
{
    Flow f;
    f.step = step;
    f.phase = phase;
    f.moves = moves < 0 ? movesIn(step, phase) : moves;
    f.pickedMode = std::move(picked);
    return f;
}

} // namespace

TEST(SpotterLearnFlow, EveryStepPhaseAndEventFollowsTheTable)
{
    // Stops the test at once if a step is added or removed, since the loops would otherwise run
    // over a different set than the tables were written for. Nine steps, three phases and five
    // events give 135 combinations.
    ASSERT_EQ(Flow::steps().size(), 9);
    for (Step step : Flow::steps())
        for (TourPhase phase : allPhases)
            for (Event event : allEvents) {
                // Carries a picked mode so that the comparison at the end also catches an event
                // that loses or changes it.
                const Flow before = at(step, phase, -1, QStringLiteral("Sales"));
                // Starts as an unchanged copy, so a combination without a rule expects exactly the
                // state it began with.
                Flow expected = before;
                // Whether a rule applies, which is also what handle() has to return. It is not a
                // count of moves.
                bool moves = false;
                for (const Rule &r : rules)
                    if (r.step == step && r.before == phase && r.movesBefore == before.moves && r.event == event) {
                        // For the move step in the middle with 1 move, a moved event expects done
                        // with 2 moves and true. A hidden event in the same state finds no rule
                        // and expects false.
                        expected.phase = r.after;
                        expected.moves = r.movesAfter;
                        moves = true;
                    }
                Flow flow = before;
                EXPECT_EQ(flow.handle(event), moves) << int(step) << ' ' << int(phase) << ' ' << int(event);
                // Compares the whole flow, so a wrong step, count or picked mode fails here even
                // when the return value was right.
                EXPECT_EQ(flow, expected) << int(step) << ' ' << int(phase) << ' ' << int(event);
            }
}

TEST(SpotterLearnFlow, MovesCountFromTheMiddleWhateverTheCountAndStopOnceDone)
{
    // A move in the middle with more counted already still ends the step.
    Flow flow = at(Step::move, TourPhase::middle, 3);
    // The phase decides, not the total: from 3 the count still goes up to 4 and the step is done.
    // Waiting for the count to equal 2 would leave this flow stuck.
    EXPECT_TRUE(flow.handle(Event::moved));
    EXPECT_EQ(flow, at(Step::move, TourPhase::done, 4));
    // The third move of a finished step is ignored.
    flow = at(Step::move, TourPhase::done, 2);
    // Once done, an event neither counts nor reports a change, so the count stays at 2.
    EXPECT_FALSE(flow.handle(Event::moved));
    EXPECT_EQ(flow.moves, 2);
}

TEST(SpotterLearnFlow, NextAndBackStopAtTheEndsResetTheStepAndKeepThePick)
{
    Flow fresh;
    // A default-built flow must be the first step at its start, since that is where a new tour
    // begins.
    EXPECT_EQ(fresh, at(Step::welcome, TourPhase::start, 0));
    EXPECT_FALSE(fresh.pickedMode);
    // At the first step, going back reports false and leaves the flow as it was. The last step
    // does the same for next below.
    EXPECT_FALSE(fresh.back());
    EXPECT_EQ(fresh, Flow{});

    Flow last = at(Step::done, TourPhase::start, 0, QStringLiteral("Sales"));
    EXPECT_FALSE(last.next());
    EXPECT_EQ(last, at(Step::done, TourPhase::start, 0, QStringLiteral("Sales")));

    // Leaving a finished move step and coming back: it has to be done again.
    Flow flow = at(Step::move, TourPhase::done, 2, QStringLiteral("Sales"));
    EXPECT_TRUE(flow.next());
    // Moving on clears the phase and the count, but the picked mode belongs to the whole tour and
    // stays.
    EXPECT_EQ(flow, at(Step::ask, TourPhase::start, 0, QStringLiteral("Sales")));
    EXPECT_TRUE(flow.back());
    // Back at the start with 0 moves, not done with 2: the finished state of a step is not
    // remembered.
    EXPECT_EQ(flow, at(Step::move, TourPhase::start, 0, QStringLiteral("Sales")));
    EXPECT_TRUE(flow.back());
    EXPECT_EQ(flow, at(Step::showHide, TourPhase::start, 0, QStringLiteral("Sales")));

    // Skipping a waiting step leaves it unfinished and starts the next one.
    flow = at(Step::listen, TourPhase::middle);
    EXPECT_TRUE(flow.next());
    // Next does not require the step to be done, which is what makes the "Skip this step" button
    // possible.
    EXPECT_EQ(flow, at(Step::modes, TourPhase::start));

    // Tries one index beyond each end: 0 to 8 name a step, while -1 and 9 must give nothing
    // instead of reaching outside the list.
    for (int i = -1; i <= 9; ++i)
        EXPECT_EQ(Flow::stepAt(i).has_value(), i >= 0 && i < 9) << i;
}

namespace {

struct CopyCase {
    Step step;
    std::optional<TourPhase> phase; ///< none: the same in every phase
    // Matters for the modes step, which has one row without a pick and one for "Sales". Other rows
    // leave it null.
    const char *picked;             ///< the picked mode, or null
    const char *title;              ///< {T}, {A} and {L} stand for the labels
    const char *body;
    const char *press; ///< null: nothing to press
};

// Each row is compared in full, so a change of wording in the flow has to be repeated here. The
// start and middle rows of the move step are the same on purpose of the check: the first move must
// not change the text. "Super+arrows" has no placeholder and so stays the same under custom
// labels.
const CopyCase copies[] = {
    {Step::welcome,
     {},
     nullptr,
     "Meet Velto Spotter",
     "Spotter helps with what's on your screen and what's being said, right when you need it. This short guide takes "
     "about a minute, and you'll use the real thing as you go.",
     nullptr},
    {Step::permissions,
     {},
     nullptr,
     "Let Spotter see and hear",
     "Spotter reads the text on your screen and listens when you start a session. Allow what you want now; you can "
     "change it later in Settings.",
     nullptr},
    {Step::showHide, TourPhase::start, nullptr, "Hide Spotter using {T}",
     "Press it now. Spotter gets out of the way and comes back the same way, from any app.", "{T}"},
    {Step::showHide, TourPhase::middle, nullptr, "Now, open Spotter again", "Press {T} once more to bring it back.",
     "{T}"},
    {Step::showHide, TourPhase::done, nullptr, "That's all it takes", "You can open and hide Spotter anytime with {T}.",
     nullptr},
    {Step::move, TourPhase::start, nullptr, "Now, try to move Spotter around",
     "Hold Super and press an arrow key. Each press moves it a little. Try it twice.", "Super+arrows"},
    {Step::move, TourPhase::middle, nullptr, "Now, try to move Spotter around",
     "Hold Super and press an arrow key. Each press moves it a little. Try it twice.", "Super+arrows"},
    {Step::move, TourPhase::done, nullptr, "Put it where it suits you",
     "Spotter remembers where you leave it. You can also drag the sphere at the left of the bar.", nullptr},
    {Step::ask, TourPhase::start, nullptr, "Ask about your screen",
     "Leave the box empty and press {A}. Spotter uses what's on your screen, no prompt needed.", "{A}"},
    {Step::ask, TourPhase::middle, nullptr, "Ask about your screen",
     "Leave the box empty and press {A}. Spotter uses what's on your screen, no prompt needed.", "{A}"},
    {Step::ask, TourPhase::done, nullptr, "Spotter read your screen",
     "With an empty box, Spotter reads the text in your front window and helps with what it finds. Type a question "
     "instead when you want something specific.",
     nullptr},
    {Step::listen, TourPhase::start, nullptr, "Start a listening session",
     "Press {L}. Spotter hears your microphone as Me and this computer's sound as Them.", "{L}"},
    {Step::listen, TourPhase::middle, nullptr, "Spotter is now listening",
     "Watch the red dot: it's on whenever Spotter listens. When a question comes in, Spotter can answer it. Press {L} "
     "again to stop.",
     "{L}"},
    {Step::listen, TourPhase::done, nullptr, "Session over",
     "Nothing from that session is kept unless you turn on keeping sessions as notes in Settings.", nullptr},
    {Step::modes,
     {},
     nullptr,
     "Pick a mode",
     "A mode tells Spotter what kind of help you want. Pick one to try it. You can switch anytime from the name at "
     "the left of the bar.",
     nullptr},
    {Step::modes,
     {},
     "Sales",
     "Spotter is in Sales mode",
     "Each mode has its own instructions and notes. Paste a resume or talking points into a mode in Settings, and "
     "Spotter uses them in every answer.",
     nullptr},
    {Step::privacy,
     {},
     nullptr,
     "Visible, and private",
     "Spotter is never hidden: it shows in screen shares and recordings, so everyone knows it's there. Your screen is "
     "read as text, never sent as a picture, and nothing is saved unless you choose.",
     nullptr},
    {Step::done,
     {},
     nullptr,
     "You're set",
     "Here are the keys worth remembering. Change any of them in Settings, under Spotter.",
     nullptr},
};

} // namespace

TEST(SpotterLearnFlow, CopyOfEveryStepAndPhaseWithDefaultAndCustomLabels)
{
    // The order is toggle, ask, listen, as copy() takes them and as {T}, {A} and {L} are filled
    // below. It differs from the order of the actions in the key map.
    const QStringList defaults{QStringLiteral("Super+\\"), QStringLiteral("Super+Return"),
                               QStringLiteral("Super+Shift+\\")};
    // Three labels that all differ from the defaults and from each other, so a fixed label in the
    // text or two swapped arguments would show.
    const QStringList custom{QStringLiteral("Ctrl+Alt+K"), QStringLiteral("Alt+Space"), QStringLiteral("Super+L")};
    for (const QStringList &labels : {defaults, custom}) {
        // Works on a copy of the text, so the table stays usable for the next set of labels. The
        // labels contain no braces, which keeps one replacement from creating a placeholder for
        // the next.
        const auto fill = [&](const char *text) {
            QString s = QString::fromUtf8(text);
            return s.replace(QStringLiteral("{T}"), labels[0])
                .replace(QStringLiteral("{A}"), labels[1])
                .replace(QStringLiteral("{L}"), labels[2]);
        };
        for (const CopyCase &c : copies) {
            // A row without a phase is checked in all three, including phases its step never
            // reaches through events, so the text must not depend on the phase there.
            const QList<TourPhase> phases = c.phase ? QList<TourPhase>{*c.phase} : allPhases;
            for (TourPhase phase : phases) {
                std::optional<QString> picked;
                if (c.picked)
                    picked = QString::fromUtf8(c.picked);
                const Flow flow = at(c.step, phase, -1, picked);
                const Flow::Copy copy = flow.copy(labels[0], labels[1], labels[2]);
                // A null in the table has to be an absent press, not an empty string; the two
                // would compare as different.
                const std::optional<QString> press = c.press ? std::optional(fill(c.press)) : std::nullopt;
                EXPECT_EQ(copy, (Flow::Copy{fill(c.title), fill(c.body), press}))
                    << c.title << " in phase " << int(phase) << " with " << labels[0].toStdString();
            }
        }
    }
}

namespace {

struct LookCase {
    Step step;
    TourPhase phase;
    TourLook::Cue cue;
    const char *caption;
    bool back;
    const char *main;
    bool primary;
    // 72 goes with the short titles "Show me" and "Next", -1 with the longer "Skip this step" and
    // "Start using Spotter".
    int minWidth;
    TourLook::Main action;
};

// A waiting step shows its key and a plain "Skip this step"; once done it shows "Done" and a
// primary "Next". Steps that wait for no event have no cue or caption. Back is missing only on the
// first step, and only the last step finishes the tour instead of moving on.
const LookCase looks[] = {
    {Step::welcome, TourPhase::start, TourLook::Cue::none, "", false, "Show me", true, 72, TourLook::Main::next},
    {Step::permissions, TourPhase::start, TourLook::Cue::none, "", true, "Next", true, 72, TourLook::Main::next},
    {Step::showHide, TourPhase::start, TourLook::Cue::key, "Use the shortcut to continue", true, "Skip this step",
     false, -1, TourLook::Main::next},
    {Step::showHide, TourPhase::middle, TourLook::Cue::key, "Use the shortcut to continue", true, "Skip this step",
     false, -1, TourLook::Main::next},
    {Step::showHide, TourPhase::done, TourLook::Cue::done, "Done", true, "Next", true, 72, TourLook::Main::next},
    {Step::move, TourPhase::middle, TourLook::Cue::key, "Use the shortcut to continue", true, "Skip this step", false,
     -1, TourLook::Main::next},
    {Step::move, TourPhase::done, TourLook::Cue::done, "Done", true, "Next", true, 72, TourLook::Main::next},
    {Step::ask, TourPhase::start, TourLook::Cue::key, "Use the shortcut to continue", true, "Skip this step", false, -1,
     TourLook::Main::next},
    {Step::ask, TourPhase::done, TourLook::Cue::done, "Done", true, "Next", true, 72, TourLook::Main::next},
    {Step::listen, TourPhase::middle, TourLook::Cue::key, "Use the shortcut to continue", true, "Skip this step", false,
     -1, TourLook::Main::next},
    {Step::listen, TourPhase::done, TourLook::Cue::done, "Done", true, "Next", true, 72, TourLook::Main::next},
    {Step::modes, TourPhase::start, TourLook::Cue::none, "", true, "Next", true, 72, TourLook::Main::next},
    {Step::privacy, TourPhase::start, TourLook::Cue::none, "", true, "Next", true, 72, TourLook::Main::next},
    {Step::done, TourPhase::start, TourLook::Cue::none, "", true, "Start using Spotter", true, -1,
     TourLook::Main::finish},
};

} // namespace

TEST(SpotterLearnLook, FooterCueAndButtonsFollowTheStepAndPhase)
{
    const TourLook::Labels labels{QStringLiteral("Super+\\"), QStringLiteral("Super+Return"),
                                  QStringLiteral("Super+Shift+\\")};
    for (const LookCase &c : looks) {
        const Flow flow = at(c.step, c.phase);
        const TourLook look = TourLook::of(flow, labels);
        // Taken from the same flow and labels as the look, so the press text and both keys are
        // checked against the words really shown.
        const Flow::Copy copy = flow.copy(labels.toggle, labels.ask, labels.listen);
        const std::string where = std::to_string(int(c.step)) + '/' + std::to_string(int(c.phase));
        EXPECT_TRUE(look.shown) << where;
        EXPECT_EQ(look.cue, c.cue) << where;
        // The look holds a plain string, so a step with nothing to press must give an empty one.
        EXPECT_EQ(look.press, copy.press.value_or(QString())) << where;
        EXPECT_EQ(look.caption, QString::fromUtf8(c.caption)) << where;
        EXPECT_EQ(look.back, c.back) << where;
        EXPECT_EQ(look.mainTitle, QString::fromUtf8(c.main)) << where;
        EXPECT_EQ(look.mainPrimary, c.primary) << where;
        EXPECT_EQ(look.mainMinWidth, c.minWidth) << where;
        EXPECT_EQ(look.main, c.action) << where;
        // The key contains the finished text, so it changes exactly when the words do. Picking
        // Sales turns "t-Pick a mode" into "t-Spotter is in Sales mode", while the two moves of
        // the move step keep one key until it is done. The prefixes keep title and body keys
        // apart.
        EXPECT_EQ(look.titleKey, QStringLiteral("t-") + copy.title) << where;
        EXPECT_EQ(look.bodyKey, QStringLiteral("b-") + copy.body) << where;
    }
}

TEST(SpotterLearnLook, NineMarksPassedCurrentAndToComeAndNothingWithoutATour)
{
    using M = TourLook::Mark;
    // Left empty because the marks depend on the step alone.
    const TourLook::Labels labels;
    EXPECT_EQ(TourLook::of(at(Step::welcome, TourPhase::start), labels).marks,
              (QList<M>{M::current, M::toCome, M::toCome, M::toCome, M::toCome, M::toCome, M::toCome, M::toCome,
                        M::toCome}));
    // Ask is the fifth step: four passed, one current, four to come. Being done doesn't make its
    // mark passed; that takes a move to the next step.
    EXPECT_EQ(TourLook::of(at(Step::ask, TourPhase::done), labels).marks,
              (QList<M>{M::passed, M::passed, M::passed, M::passed, M::current, M::toCome, M::toCome, M::toCome,
                        M::toCome}));
    // The last step stays current, so a running tour always has one current mark and never shows
    // nine passed ones.
    EXPECT_EQ(TourLook::of(at(Step::done, TourPhase::start), labels).marks,
              (QList<M>{M::passed, M::passed, M::passed, M::passed, M::passed, M::passed, M::passed, M::passed,
                        M::current}));
    // Without a flow the look must equal a default-built one, and the next check makes sure that
    // such a look is not shown.
    EXPECT_EQ(TourLook::of(std::nullopt, labels), TourLook{});
    EXPECT_FALSE(TourLook{}.shown);
}
