#pragma once

#include "Features/Spotter/ProactiveEngine.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <utility>

namespace Velto::Testing {

// A proactive engine whose cards the test sets and changes, and which
// remembers every choice the views send it before acting on it as every
// engine does (opening marks the card, closing removes it).
class ProactiveCardsDouble final : public ProactiveEngine {
public:
    QStringList opened;
    QList<std::pair<QString, bool>> closed; ///< id and whether it was used

    void show(const QList<ProactiveCard> &cards) { setCards(cards); }
    template <typename Change>
    void change(const QString &id, Change &&how)
    {
        update(id, std::forward<Change>(how));
    }

    void open(const QString &id) override
    {
        opened << id;
        ProactiveEngine::open(id);
    }
    void close(const QString &id, bool actedOn) override
    {
        closed << std::pair(id, actedOn);
        ProactiveEngine::close(id, actedOn);
    }

protected:
    void startWatching() override {}
    void stopWatching() override {}
};

/// A card as the engine makes it, in the given kind and phase.
inline ProactiveCard proactiveCard(const QString &id, ProactiveCard::Kind kind,
                                   ProactiveCard::Phase phase = ProactiveCard::Phase::thinking())
{
    ProactiveCard card;
    card.id = id;
    card.kind = kind;
    card.phase = std::move(phase);
    return card;
}

} // namespace Velto::Testing
