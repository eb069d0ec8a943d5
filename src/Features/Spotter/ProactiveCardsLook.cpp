/*
 * Turns the engine's cards into the values the panel draws, keeping nothing between calls. of()
 * asks isOffer() about each card and sends it through chip() or card(), and the row() overloads
 * then flatten the results into maps for the views. Since the split is made afresh each time, an
 * opened offer moves from the chips to the answers on the next call.
 */
#include "Features/Spotter/ProactiveCardsLook.h"

#include <QtCore/QVariantList>

namespace Velto {

bool ProactiveCardsLook::isOffer(const ProactiveCard &card)
{
    // A card of another kind is an answer from the start, whatever its opened flag says.
    return card.kind == ProactiveCard::Kind::offer && !card.opened;
}

ProactiveCardsLook::Chip ProactiveCardsLook::chip(const ProactiveCard &card)
{
    // The label reads the same in every phase, also while the answer is
    // still being written.
    return Chip{card.id, QStringLiteral("Answer ready: ") + card.reason,
                card.trigger.isEmpty() ? QStringLiteral("Show the answer")
                                       : QStringLiteral("They said: ") + card.trigger};
}

ProactiveCardsLook::Card ProactiveCardsLook::card(const ProactiveCard &card)
{
    using Step = ProactiveCard::Phase::Step;
    Card look;
    look.id = card.id;
    look.title = card.reason.isEmpty() ? QStringLiteral("Spotter spoke up") : card.reason;
    look.question = card.trigger;
    switch (card.phase.step) {
    // The text stays empty here, since there is nothing to show yet.
    case Step::thinking: look.answer = Card::Answer::working; break;
    case Step::writing:
    case Step::done:
        look.answer = Card::Answer::text;
        look.text = card.answer;
        // Writing and done show the same text; this flag is the only difference between them.
        look.live = card.phase.step == Step::writing;
        break;
    case Step::failed:
        look.answer = Card::Answer::failed;
        // The failure's sentence takes the place of any answer text received before it.
        look.text = card.phase.sentence;
        break;
    }
    // Set while the answer is still being worked on as well; only a failed card goes without it.
    look.usedIt = card.phase.step != Step::failed;
    // Until the pairs have loaded the list stays empty. mid() takes a shorter list whole, so one
    // loaded pair gives one row.
    if (card.nextLoaded)
        look.pairs = card.next.mid(0, ProactiveLoop::pairsKept);
    return look;
}

ProactiveCardsLook ProactiveCardsLook::of(const QList<ProactiveCard> &cards)
{
    ProactiveCardsLook look;
    for (const ProactiveCard &one : cards) {
        if (isOffer(one))
            look.offers << chip(one);
        else
            look.answers << card(one);
    }
    return look;
}

QVariantMap ProactiveCardsLook::row(const Chip &chip)
{
    return {{QStringLiteral("id"), chip.id},
            {QStringLiteral("label"), chip.label},
            {QStringLiteral("help"), chip.help}};
}

QVariantMap ProactiveCardsLook::row(const Card &card)
{
    QVariantList pairs;
    for (const ProactiveNextPair &pair : card.pairs)
        pairs << QVariantMap{{QStringLiteral("theyMightSay"), pair.theyMightSay},
                             {QStringLiteral("youCouldSay"), pair.youCouldSay}};
    // The answer leaves as the enum's number (working 0, text 1, failed 2), so reordering Answer
    // would change what the views read.
    return {{QStringLiteral("id"), card.id},
            {QStringLiteral("title"), card.title},
            {QStringLiteral("question"), card.question},
            {QStringLiteral("answer"), int(card.answer)},
            {QStringLiteral("text"), card.text},
            {QStringLiteral("live"), card.live},
            {QStringLiteral("usedIt"), card.usedIt},
            {QStringLiteral("pairs"), pairs}};
}

QString ProactiveCardsLook::workingText()
{
    return QStringLiteral("Working on an answer");
}

QString ProactiveCardsLook::usedItHelp()
{
    return QStringLiteral("It helped. Spotter learns what is worth speaking up for.");
}

} // namespace Velto
