#include "Features/Spotter/SpotterTourModel.h"

#include "Design/Springs.h"
#include "Features/Spotter/SpotterController.h"

namespace Velto {

namespace {
// The pop spring: response 0.42 s, damping 0.78.
constexpr double popResponse = 0.42;
constexpr double popDamping = 0.78;

qreal popCurve(qreal p)
{
    if (p >= 1)
        return 1;
    const double t = p * Design::Springs::durationMs(popResponse) / 1000.0;
    return Design::Springs::progress(t, popResponse, popDamping);
}
} // namespace

SpotterTourModel::SpotterTourModel(SpotterController *controller, QObject *parent)
    : QObject(parent), m_controller(controller)
{
    if (!controller)
        return;
    connect(controller, &SpotterController::learnChanged, this, &SpotterTourModel::refresh);
    connect(controller->keys(), &SpotterKeyMap::keysChanged, this, &SpotterTourModel::refresh);
    refresh();
}

void SpotterTourModel::refresh()
{
    std::optional<SpotterLearnFlow> flow;
    SpotterLearnLook::Labels labels;
    if (m_controller) {
        flow = m_controller->learn();
        labels = {m_controller->label(SpotterAction::toggle), m_controller->label(SpotterAction::ask),
                  m_controller->label(SpotterAction::listen)};
    }
    SpotterLearnLook look = SpotterLearnLook::of(flow, labels);
    const int step = flow ? int(flow->step) : -1;
    const int phase = flow ? int(flow->phase) : -1;
    if (look == m_look && step == m_step && phase == m_phase)
        return;
    m_look = std::move(look);
    m_step = step;
    m_phase = phase;
    emit changed();
}

QVariantList SpotterTourModel::marks() const
{
    QVariantList out;
    for (SpotterLearnLook::Mark mark : m_look.marks)
        out << int(mark);
    return out;
}

void SpotterTourModel::pressMain()
{
    if (!m_controller || !m_look.shown)
        return;
    if (m_look.main == SpotterLearnLook::Main::finish)
        m_controller->finishLearning();
    else
        m_controller->learnNext();
}

void SpotterTourModel::pressBack()
{
    if (m_controller && m_look.back)
        m_controller->learnBack();
}

void SpotterTourModel::skip()
{
    if (m_controller && m_look.shown)
        m_controller->finishLearning();
}

QEasingCurve SpotterMotion::swap()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve SpotterMotion::pop()
{
    QEasingCurve curve;
    curve.setCustomType(&popCurve);
    return curve;
}

int SpotterMotion::popMs() { return Design::Springs::durationMs(popResponse); }

} // namespace Velto
