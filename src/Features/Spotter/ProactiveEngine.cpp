/*
 * Holds the mode's on state, cards and problem, and signals each only when its value really
 * changes. setOn() and failed() switch the mode, leaving the watching itself to the virtual
 * startWatching() and stopWatching().
 */
#include "Features/Spotter/ProactiveEngine.h"

namespace Velto {

QString ProactiveEngine::fallbackProblem()
{
    return QStringLiteral("Could not switch on proactive Spotter. Try again.");
}

QString UnavailableProactiveEngine::reason()
{
    return QStringLiteral("Spotter can't speak up on its own in this version of Velto.");
}

void ProactiveEngine::setOn(bool on)
{
    if (on == m_on)
        return;
    if (on) {
        setProblem({});
        // Must come before startWatching(): an engine that can't start may call failed() from
        // inside it, and failed() does nothing while the mode is off.
        setOnState(true);
        startWatching();
        return;
    }
    stopWatching();
    setCards({});
    setProblem({});
    setOnState(false);
}

void ProactiveEngine::open(const QString &id)
{
    update(id, [](ProactiveCard &card) { card.opened = true; });
}

void ProactiveEngine::close(const QString &id, bool)
{
    // Works on a copy so that setCards() can compare: an unknown id leaves the lists equal and
    // emits nothing. The base treats used and dismissed cards alike.
    QList<ProactiveCard> kept = m_cards;
    kept.removeIf([&](const ProactiveCard &card) { return card.id == id; });
    setCards(kept);
}

std::optional<ProactiveCard> ProactiveEngine::card(const QString &id) const
{
    for (const ProactiveCard &card : m_cards)
        if (card.id == id)
            return card;
    return std::nullopt;
}

void ProactiveEngine::failed(const QString &reason)
{
    if (!m_on)
        return;
    stopWatching();
    setCards({});
    setOnState(false);
    // Set last, so a handler of problemChanged already finds the mode off and the cards gone.
    setProblem(reason.isEmpty() ? fallbackProblem() : reason);
}

void ProactiveEngine::setCards(const QList<ProactiveCard> &cards)
{
    if (cards == m_cards)
        return;
    m_cards = cards;
    emit cardsChanged();
}

void ProactiveEngine::setProblem(const QString &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void ProactiveEngine::setOnState(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit isOnChanged();
}

} // namespace Velto

#include "moc_ProactiveEngine.cpp"
