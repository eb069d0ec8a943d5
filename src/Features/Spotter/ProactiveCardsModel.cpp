/*
 * Follows one engine's cards and passes the user's choices back to it. Each cardsChanged runs
 * refresh(), which derives a new look and replaces the rows only when it differs. open(), use()
 * and dismiss() change nothing here themselves: their effect returns through the engine's signal.
 */
#include "Features/Spotter/ProactiveCardsModel.h"

namespace Velto {

ProactiveCardsModel::ProactiveCardsModel(AskViewKit::Deps kit, QObject *parent) : QObject(parent), m_kit(kit) {}

void ProactiveCardsModel::setEngine(ProactiveEngine *engine)
{
    // Without this a replaced engine would go on triggering refreshes, and setting the same engine
    // twice would connect it twice.
    disconnect(m_cardsChanged);
    m_engine = engine;
    if (engine)
        m_cardsChanged = connect(engine, &ProactiveEngine::cardsChanged, this, &ProactiveCardsModel::refresh);
    refresh();
}

void ProactiveCardsModel::refresh()
{
    ProactiveCardsLook look = m_engine ? ProactiveCardsLook::of(m_engine->cards()) : ProactiveCardsLook{};
    if (look == m_look)
        return;
    m_look = std::move(look);
    QList<QVariantMap> offers, answers;
    for (const ProactiveCardsLook::Chip &chip : m_look.offers)
        offers << ProactiveCardsLook::row(chip);
    for (const ProactiveCardsLook::Card &card : m_look.answers)
        answers << ProactiveCardsLook::row(card);
    m_offers.setLooks(offers);
    m_answers.setLooks(answers);
    // Comes after both lists are set, so a handler finds look() and the rows in step.
    emit changed();
}

void ProactiveCardsModel::open(const QString &id)
{
    if (m_engine)
        m_engine->open(id);
}

void ProactiveCardsModel::use(const QString &id)
{
    if (m_engine)
        m_engine->close(id, true);
}

void ProactiveCardsModel::dismiss(const QString &id)
{
    if (m_engine)
        m_engine->close(id, false);
}

} // namespace Velto

#include "moc_ProactiveCardsModel.cpp"
