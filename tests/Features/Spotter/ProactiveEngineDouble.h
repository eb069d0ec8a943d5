#pragma once

#include "Features/Spotter/ProactiveEngine.h"

namespace Velto::Testing {

// A proactive engine whose watching starts at once and fails when the test
// says so, as a refused request does after a moment, and which the test
// hands cards.
class ProactiveEngineDouble final : public ProactiveEngine {
public:
    int starts = 0;
    int stops = 0;

    void give(int count)
    {
        QList<ProactiveCard> cards;
        for (int i = 0; i < count; ++i) {
            ProactiveCard card;
            card.id = QStringLiteral("c%1").arg(i);
            cards << card;
        }
        setCards(cards);
    }
    void refuse(const QString &reason) { failed(reason); }

protected:
    void startWatching() override { ++starts; }
    void stopWatching() override { ++stops; }
};

} // namespace Velto::Testing
