#pragma once

#include "Features/Spotter/ProactiveLoop.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace Velto {

/// What the proactive cards show inside the Spotter panel, decided from the
/// engine's cards alone: each unopened offer as a one-line chip, each answer
/// (or opened offer) as a card. The views only draw it.
struct ProactiveCardsLook {
    /// One unopened offer.
    struct Chip {
        QString id;
        QString label; ///< "Answer ready: " and the reason
        QString help;  ///< the trigger after "They said: ", or "Show the answer"
        bool operator==(const Chip &) const = default;
    };
    /// One answer card.
    struct Card {
        enum class Answer { working, text, failed };
        QString id;
        QString title;    ///< the reason, or "Spotter spoke up"
        QString question; ///< the trigger; no "Question" row when empty
        Answer answer = Answer::working;
        QString text;      ///< the answer so far, or the failure's sentence
        bool live = false; ///< the answer is still arriving
        bool usedIt = false;
        QList<ProactiveNextPair> pairs; ///< the follow-ups shown: none, or up to three
        bool operator==(const Card &) const = default;
    };

    QList<Chip> offers;
    QList<Card> answers;
    bool operator==(const ProactiveCardsLook &) const = default;

    /// The cards split in their order: unopened offers, then the rest.
    static ProactiveCardsLook of(const QList<ProactiveCard> &cards);
    /// Shown as a chip: an offer not yet opened.
    static bool isOffer(const ProactiveCard &card);
    static Chip chip(const ProactiveCard &card);
    static Card card(const ProactiveCard &card);

    /// The rows the views read, one map per chip or card, keyed by "id".
    static QVariantMap row(const Chip &chip);
    static QVariantMap row(const Card &card);

    static QString workingText();
    static QString usedItHelp();
};

} // namespace Velto
