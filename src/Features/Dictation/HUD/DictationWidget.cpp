#include "Features/Dictation/HUD/DictationWidget.h"

#include <cmath>

namespace Velto {

DictationWidget::DictationWidget(QObject *parent) : QObject(parent)
{
    m_linger.setSingleShot(true);
    connect(&m_linger, &QTimer::timeout, this, [this] { apply(WidgetState::Idle{m_hint}); });
}

std::optional<double> DictationWidget::linger(const WidgetState &state)
{
    if (state.is<WidgetState::Done>())
        return 4.0;
    if (const auto *notTyped = state.as<WidgetState::NotTyped>())
        return notTyped->reason == NotTypedReason::refused ? 5.0 : 8.0;
    if (state.is<WidgetState::Error>())
        return 2.5;
    if (state.is<WidgetState::Empty>())
        return 1.2;
    if (state.is<WidgetState::Secure>())
        return 2.0;
    if (state.is<WidgetState::CapturePermission>())
        return 3.0;
    if (state.is<WidgetState::Cancelled>())
        return 0.25;
    return std::nullopt;
}

void DictationWidget::set(const WidgetState &state)
{
    m_linger.stop();
    if (const auto *idle = state.as<WidgetState::Idle>(); idle && idle->hint != m_hint) {
        m_hint = idle->hint;
        emit hintChanged();
    }
    apply(state);
    if (const auto seconds = linger(state))
        m_linger.start(int(std::lround(*seconds * lingerScale * 1000)));
}

void DictationWidget::setHint(const QString &hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    emit hintChanged();
    if (isIdle())
        apply(WidgetState::Idle{m_hint});
}

void DictationWidget::apply(const WidgetState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace Velto
