/*
 * Carries one question screen from the first tap to the answer handed on. A tap on a known option
 * fixes the lit answer, rebuilds the tile rows through litChanged, and spawns a wait that ends in
 * the pick callback. Leaving or destroying the model cancels that wait, which brings the pick
 * forward instead of dropping it.
 */
#include "Features/Onboarding/QuestionSteps.h"

#include "Core/Async/Tasks.h"
#include "Platform/Clock.h"

#include <algorithm>

namespace Velto {

namespace {

/// Waits on its own copies: the step may be gone when the wait ends, and a
/// cancelled wait still picks.
QCoro::Task<> pickLater(Platform::Clock *clock, CancelToken wait, std::function<void(const QString &)> pick, QString id)
{
    try {
        co_await clock->sleep(QuestionStepModel::kPickDelay, wait);
    } catch (const Cancelled &) {
    }
    if (pick)
        pick(id);
}

} // namespace

QuestionStepModel::QuestionStepModel(Kind kind, std::optional<QString> chosen, Platform::Clock *clock, Actions actions,
                                     QObject *parent)
    : QObject(parent), m_kind(kind), m_chosen(std::move(chosen)), m_clock(clock), m_actions(std::move(actions))
{
    // The stored answer lights its tile without a litChanged, so the rows are also filled once
    // directly below.
    connect(this, &QuestionStepModel::litChanged, this, [this] { m_tiles.setRows(tiles()); });
    m_tiles.setRows(tiles());
}

QuestionStepModel::~QuestionStepModel()
{
    leave();
}

QString QuestionStepModel::title() const
{
    return m_kind == Kind::role ? QStringLiteral("Who are you?") : QStringLiteral("Where did you hear about us?");
}

QString QuestionStepModel::subtitle() const
{
    return m_kind == Kind::role ? QStringLiteral("One tap, so the examples fit your work.")
                                : QStringLiteral("It helps us know what is working. Nothing changes either way.");
}

const QList<OnboardingAnswers::Option> &QuestionStepModel::options() const
{
    return m_kind == Kind::role ? OnboardingAnswers::roles() : OnboardingAnswers::sources();
}

QList<QuestionStepModel::Tile> QuestionStepModel::tiles() const
{
    QList<Tile> list;
    // An empty optional equals no id, so with neither a tap nor a stored answer no tile is lit.
    const auto on = lit();
    for (const auto &option : options())
        list << Tile{option.id, option.label, option.symbol, on == option.id};
    return list;
}

void QuestionStepModel::tap(const QString &id)
{
    // Nothing clears m_lit, so one model starts one pick at most. A stored answer sits in m_chosen
    // and does not block the first tap, even on its own tile.
    if (m_lit)
        return;
    const auto &all = options();
    if (std::none_of(all.begin(), all.end(), [&](const auto &option) { return option.id == id; }))
        return;
    // Set before the signal, because the connected slot rebuilds the rows from lit().
    m_lit = id;
    emit litChanged();
    spawn(pickLater(m_clock, m_wait.token(), m_actions.pick, id));
}

void QuestionStepModel::back()
{
    if (m_actions.back)
        m_actions.back();
}

void QuestionStepModel::skip()
{
    if (m_actions.skip)
        m_actions.skip();
}

void QuestionStepModel::leave()
{
    m_wait.cancel();
}

} // namespace Velto

#include "moc_QuestionSteps.cpp"
