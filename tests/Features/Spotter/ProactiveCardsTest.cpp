// The proactive cards' look as tables (offers against answers, each phase's
// answer row, "Used it" and the follow-ups), and their view model over an
// engine double: the user's choices reach the engine with the card's id, and
// a card that changes keeps its row.

#include "Features/Spotter/ProactiveCardsModel.h"

#include "ProactiveCardsDouble.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using CardKind = ProactiveCard::Kind;
using CardPhase = ProactiveCard::Phase;
using Answer = ProactiveCardsLook::Card::Answer;
using Testing::proactiveCard;

namespace {

QStringList idsOf(const QList<ProactiveCardsLook::Chip> &chips)
{
    QStringList ids;
    for (const auto &chip : chips)
        ids << chip.id;
    return ids;
}

QStringList idsOf(const QList<ProactiveCardsLook::Card> &cards)
{
    QStringList ids;
    for (const auto &card : cards)
        ids << card.id;
    return ids;
}

// Numbers the pairs from 1, so a shorter list is the beginning of a longer one. The limit on shown
// follow-ups relies on this: pairs(3) equals the first three of pairs(4).
QList<ProactiveNextPair> pairs(int count)
{
    QList<ProactiveNextPair> out;
    for (int i = 1; i <= count; ++i)
        out << ProactiveNextPair{QStringLiteral("They ask %1").arg(i), QStringLiteral("You say %1").arg(i)};
    return out;
}

} // namespace

TEST(ProactiveCardsLook, UnopenedOffersAreChipsAndTheRestAreCardsEachInTheEnginesOrder)
{
    // An offer that was opened counts as a card from then on, although its kind is still offer.
    ProactiveCard opened = proactiveCard(QStringLiteral("o2"), CardKind::offer, CardPhase::done());
    opened.opened = true;
    const QList<ProactiveCard> cards{
        proactiveCard(QStringLiteral("o1"), CardKind::offer),
        proactiveCard(QStringLiteral("a1"), CardKind::answer, CardPhase::writing()), opened,
        proactiveCard(QStringLiteral("o3"), CardKind::offer, CardPhase::failed(QStringLiteral("No.")))};
    const ProactiveCardsLook look = ProactiveCardsLook::of(cards);
    // The phase plays no part in the split: o3 has failed and is still a chip, because it was not
    // opened. Both lists keep the order the cards came in, so o2 follows a1.
    EXPECT_EQ(idsOf(look.offers), QStringList({QStringLiteral("o1"), QStringLiteral("o3")}));
    EXPECT_EQ(idsOf(look.answers), QStringList({QStringLiteral("a1"), QStringLiteral("o2")}));

    EXPECT_EQ(ProactiveCardsLook::of({}), ProactiveCardsLook{});
    // An answer is never a chip, whatever its phase or flags.
    EXPECT_TRUE(ProactiveCardsLook::of({proactiveCard(QStringLiteral("a"), CardKind::answer)}).offers.isEmpty());
}

TEST(ProactiveCardsLook, EachPhaseDrawsItsAnswerRowAndUsedItAndFollowUps)
{
    // The first four values after the name go into the card, the remaining five are what the look
    // must show.
    struct Case {
        const char *name;
        CardPhase phase;
        QString answer;
        bool nextLoaded;
        int pairsGiven;
        Answer row;
        QString text;
        bool live;
        bool usedIt;
        int pairsShown;
    };
    const QString words = QStringLiteral("Tell them the **price** holds.");
    const QString late = QStringLiteral("Velto took too long to answer.");
    // Text is live in the writing phase alone. A failed card shows its failure sentence in place
    // of the words it had gathered, and loses "Used it". Four pairs are cut to three, while two
    // are shown as they are.
    const Case cases[] = {
        {"thinking", CardPhase::thinking(), QString(), false, 0, Answer::working, QString(), false, true, 0},
        {"writing", CardPhase::writing(), words, false, 0, Answer::text, words, true, true, 0},
        {"done, pairs still loading", CardPhase::done(), words, false, 0, Answer::text, words, false, true, 0},
        {"done, no pairs came", CardPhase::done(), words, true, 0, Answer::text, words, false, true, 0},
        {"done with two pairs", CardPhase::done(), words, true, 2, Answer::text, words, false, true, 2},
        {"done with four pairs", CardPhase::done(), words, true, 4, Answer::text, words, false, true, 3},
        {"failed with words kept", CardPhase::failed(late), QStringLiteral("Some"), false, 0, Answer::failed, late,
         false, false, 0},
    };
    for (const Case &c : cases) {
        ProactiveCard card = proactiveCard(QStringLiteral("a"), CardKind::answer, c.phase);
        card.answer = c.answer;
        card.nextLoaded = c.nextLoaded;
        card.next = pairs(c.pairsGiven);
        const ProactiveCardsLook::Card look = ProactiveCardsLook::card(card);
        EXPECT_EQ(look.answer, c.row) << c.name;
        EXPECT_EQ(look.text, c.text) << c.name;
        EXPECT_EQ(look.live, c.live) << c.name;
        EXPECT_EQ(look.usedIt, c.usedIt) << c.name;
        EXPECT_EQ(look.pairs, pairs(c.pairsShown)) << c.name;
    }
}

TEST(ProactiveCardsLook, TitleQuestionAndChipWordsComeFromReasonAndTrigger)
{
    struct Case {
        QString reason, trigger;
        QString title, question, chipLabel, chipHelp;
    };
    // With no reason the title falls back to a fixed sentence, but the chip label is then just its
    // prefix. With no trigger the question is empty and the chip's help changes to a general one.
    const Case cases[] = {
        {QString(), QString(), QStringLiteral("Spotter spoke up"), QString(), QStringLiteral("Answer ready: "),
         QStringLiteral("Show the answer")},
        {QStringLiteral("They asked about pricing"), QStringLiteral("What does the plan cost?"),
         QStringLiteral("They asked about pricing"), QStringLiteral("What does the plan cost?"),
         QStringLiteral("Answer ready: They asked about pricing"),
         QStringLiteral("They said: What does the plan cost?")},
    };
    for (const Case &c : cases) {
        ProactiveCard card = proactiveCard(QStringLiteral("o"), CardKind::offer, CardPhase::writing());
        card.reason = c.reason;
        card.trigger = c.trigger;
        // The same card is drawn both ways here, since card() and chip() don't check which of the
        // two lists it belongs in.
        const ProactiveCardsLook::Card answer = ProactiveCardsLook::card(card);
        EXPECT_EQ(answer.title, c.title);
        EXPECT_EQ(answer.question, c.question);
        const ProactiveCardsLook::Chip chip = ProactiveCardsLook::chip(card);
        EXPECT_EQ(chip.label, c.chipLabel);
        EXPECT_EQ(chip.help, c.chipHelp);
    }
}

TEST(ProactiveCardsModel, ChoicesReachTheEngineWithTheCardsId)
{
    Testing::ProactiveCardsDouble engine;
    engine.show({proactiveCard(QStringLiteral("o1"), CardKind::offer),
                 proactiveCard(QStringLiteral("a1"), CardKind::answer),
                 proactiveCard(QStringLiteral("a2"), CardKind::answer, CardPhase::failed(QStringLiteral("No.")))});
    ProactiveCardsModel model({});
    // The cards were shown before the engine was bound, so binding has to pick up what is already
    // there.
    model.setEngine(&engine);
    ASSERT_EQ(model.offers()->count(), 1);
    ASSERT_EQ(model.answers()->count(), 2);

    // The model sends the id on, the engine marks the card as opened, and the change comes back to
    // move the offer from one list to the other.
    model.open(QStringLiteral("o1"));
    EXPECT_EQ(engine.opened, QStringList{QStringLiteral("o1")});
    // The opened offer moves into the answer list, in the engine's order.
    EXPECT_EQ(model.offers()->count(), 0);
    EXPECT_EQ(idsOf(model.look().answers),
              QStringList({QStringLiteral("o1"), QStringLiteral("a1"), QStringLiteral("a2")}));

    model.use(QStringLiteral("a1"));
    model.dismiss(QStringLiteral("a2"));
    model.dismiss(QStringLiteral("o1"));
    // Using a card closes it with true and dismissing closes it with false. The list is in the
    // order of the calls.
    const QList<std::pair<QString, bool>> closed{{QStringLiteral("a1"), true},
                                                 {QStringLiteral("a2"), false},
                                                 {QStringLiteral("o1"), false}};
    EXPECT_EQ(engine.closed, closed);
    EXPECT_EQ(model.answers()->count(), 0);

    // Without an engine the choices go nowhere and nothing shows.
    model.setEngine(nullptr);
    model.open(QStringLiteral("o1"));
    // Still the one id from the earlier open, so the second call did not reach the engine.
    EXPECT_EQ(engine.opened.size(), 1);
}

TEST(ProactiveCardsModel, ACardThatChangesKeepsItsRowSoItsTextRevealsOn)
{
    Testing::ProactiveCardsDouble engine;
    engine.show(
        {proactiveCard(QStringLiteral("a1"), CardKind::answer), proactiveCard(QStringLiteral("a2"), CardKind::answer)});
    ProactiveCardsModel model({});
    model.setEngine(&engine);
    // Attached after binding, so the rows for the first two cards are not counted.
    QSignalSpy inserted(model.answers(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.answers(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.answers(), &QAbstractItemModel::dataChanged);

    // Two pieces of text give two updates, and each must be reported as changed data. A row that
    // was removed and inserted again would start its text reveal from the beginning.
    for (const QString &delta : {QStringLiteral("Say "), QStringLiteral("yes.")})
        engine.change(QStringLiteral("a2"), [&](ProactiveCard &card) {
            card.phase = CardPhase::writing();
            card.answer += delta;
        });
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    ASSERT_EQ(changed.size(), 2);
    // Row 1 is a2, the card that changed; a1 above it was left alone.
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.answers()->looks().at(1).value(QStringLiteral("text")).toString(), QStringLiteral("Say yes."));

    // A card pushed out leaves only its own row.
    engine.show({proactiveCard(QStringLiteral("a2"), CardKind::answer, CardPhase::done())});
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 0);
}
