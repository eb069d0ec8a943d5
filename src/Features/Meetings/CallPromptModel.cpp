/*
 * Holds what one call card displays: its candidate, badge, countdown share, and hover and shown
 * states. The setters signal only on a real change, so a controller may call them on every tick,
 * while the texts are worked out on demand from the kind, the test flag and the candidate.
 */
#include "Features/Meetings/CallPromptModel.h"

namespace Velto {

CallPromptModel::CallPromptModel(Kind kind, MeetingCandidate candidate, bool test, bool systemAudioDenied,
                                 CallSourceBadge::IconLookup icons, QObject *parent)
    : QObject(parent), m_kind(kind), m_candidate(std::move(candidate)), m_test(test),
      m_systemAudioDenied(systemAudioDenied), m_icons(std::move(icons))
{
    // Reads the members, because the constructor's own parameters have been moved from by now.
    m_badge = CallSourceBadge::source(m_candidate, m_icons);
}

void CallPromptModel::setCandidate(const MeetingCandidate &candidate)
{
    if (m_candidate == candidate)
        return;
    m_candidate = candidate;
    // The badge follows from the candidate, so it is renewed before the signal; listeners then
    // never see a new candidate with the old badge.
    m_badge = CallSourceBadge::source(m_candidate, m_icons);
    emit candidateChanged();
}

void CallPromptModel::setRemaining(double remaining)
{
    // Exact comparison is enough here: a countdown held at 0 sends no further signals.
    if (m_remaining == remaining)
        return;
    m_remaining = remaining;
    emit remainingChanged();
}

void CallPromptModel::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    emit hoveringChanged();
}

void CallPromptModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

QString CallPromptModel::title() const
{
    if (m_kind == Kind::started)
        return QStringLiteral("Recording ") + m_candidate.possessive();
    return m_candidate.detectedTitle();
}

QString CallPromptModel::line() const
{
    if (m_kind == Kind::started)
        return QStringLiteral("Started on its own, as you asked. Stop any time.");
    // Without the computer's sound only the microphone's side is recorded.
    return m_systemAudioDenied ? QStringLiteral("Recorded on this computer. Stop any time.")
                               : QStringLiteral("Both sides are recorded on this computer. Stop any time.");
}

QString CallPromptModel::footer() const
{
    // Only an ask card admits to being a test; a started test card has the ordinary footer.
    if (m_kind == Kind::ask && m_test)
        return QStringLiteral("A test card \u00B7 Velto");
    return QStringLiteral("now \u00B7 Velto");
}

QString CallPromptModel::badgeKind() const
{
    return m_badge.kind == BadgeSource::Kind::app ? QStringLiteral("app") : QStringLiteral("platform");
}

} // namespace Velto

#include "moc_CallPromptModel.cpp"
