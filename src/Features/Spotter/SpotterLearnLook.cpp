/*
 * Turns the state of a guided tour into a description of the card to draw. Each call builds the
 * look from scratch and keeps nothing, so it depends only on the tour and the shortcut labels
 * passed in. Step and phase choose the texts, cue, boxes and main button, while an empty label can
 * turn a waiting step into one that is only read.
 */
#include "Features/Spotter/SpotterLearnLook.h"

namespace Velto {

QList<SpotterLearnLook::Tile> SpotterLearnLook::welcomeTiles()
{
    return {
        {QStringLiteral("doc.text.viewfinder"), QStringLiteral("Your screen"),
         QStringLiteral("Help with the text in front of you")},
        {QStringLiteral("waveform"), QStringLiteral("Your conversation"), QStringLiteral("Me and Them, as it happens")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("Modes"),
         QStringLiteral("Meetings, sales, interviews and more")},
    };
}

SpotterLearnLook SpotterLearnLook::of(const std::optional<SpotterLearnFlow> &flow, const Labels &labels)
{
    using Step = SpotterLearnFlow::Step;
    using Phase = SpotterLearnFlow::Phase;
    SpotterLearnLook look;
    if (!flow)
        return look;
    look.shown = true;
    const int at = int(flow->step);
    // Relies on Step being declared in tour order: on the move step the place is 3, so three marks
    // are passed, one is current and five are to come.
    for (int i = 0; i < SpotterLearnFlow::stepCount; ++i)
        look.marks << (i < at ? Mark::passed : i == at ? Mark::current : Mark::toCome);

    const SpotterLearnFlow::Copy copy = flow->copy(labels.toggle, labels.ask, labels.listen, labels.holder);
    look.title = copy.title;
    look.body = copy.body;
    // The prefixes keep the two keys distinct even where title and body hold the same text.
    look.titleKey = QStringLiteral("t-") + copy.title;
    look.bodyKey = QStringLiteral("b-") + copy.body;

    // A step whose key nothing delivers only says the way without it.
    const bool keyless = (flow->step == Step::showHide && labels.toggle.isEmpty())
                         || (flow->step == Step::ask && labels.ask.isEmpty());
    // A keyless step counts as not waiting, so it gets a plain Next below instead of Skip this
    // step.
    const bool waits = SpotterLearnFlow::waits(flow->step) && !keyless;
    // A key to press wins over the check mark: Done shows only when the copy names no key.
    if (copy.press) {
        look.cue = Cue::key;
        look.press = *copy.press;
        if (waits)
            look.caption = QStringLiteral("Use the shortcut to continue");
    } else if (waits && flow->phase == Phase::done) {
        look.cue = Cue::done;
        look.caption = QStringLiteral("Done");
    }

    if (flow->step == Step::showHide) {
        look.boxes = {QStringLiteral("Hide"), QStringLiteral("Show")};
        look.boxesDone = flow->phase == Phase::start ? 0 : flow->phase == Phase::middle ? 1 : 2;
    } else if (flow->step == Step::move) {
        look.boxes = {QStringLiteral("Move"), QStringLiteral("Move again")};
        look.boxesDone = flow->moves;
    }

    look.back = flow->step != Step::welcome;
    look.mainMinWidth = 72;
    if (flow->step == Step::welcome) {
        look.mainTitle = QStringLiteral("Show me");
    } else if (flow->step == Step::done) {
        look.mainTitle = QStringLiteral("Start using Spotter");
        look.main = Main::finish;
        look.mainMinWidth = -1;
    } else if (waits && flow->phase != Phase::done) {
        look.mainTitle = QStringLiteral("Skip this step");
        look.mainPrimary = false;
        look.mainMinWidth = -1;
    } else {
        look.mainTitle = QStringLiteral("Next");
    }
    return look;
}

} // namespace Velto
