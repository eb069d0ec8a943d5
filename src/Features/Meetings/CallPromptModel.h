#pragma once

#include "Features/Meetings/CallSourceBadge.h"
#include "Features/Meetings/MeetingCandidate.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The state of the call card on screen; a new one for every card. What
/// the card says is decided here, so the view only lays it out.
class CallPromptModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call card's controller")
    Q_PROPERTY(bool ask READ ask CONSTANT)
    Q_PROPERTY(bool test READ test CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY candidateChanged)
    Q_PROPERTY(QString line READ line CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString appName READ appName NOTIFY candidateChanged)
    Q_PROPERTY(QString badgeKind READ badgeKind NOTIFY candidateChanged)
    Q_PROPERTY(QString badgeKey READ badgeKey NOTIFY candidateChanged)
    Q_PROPERTY(double remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(bool hovering READ hovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    enum class Kind { ask, started };

    CallPromptModel(Kind kind, MeetingCandidate candidate, bool test, bool systemAudioDenied,
                    CallSourceBadge::IconLookup icons, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool ask() const { return m_kind == Kind::ask; }
    bool test() const { return m_test; }
    const MeetingCandidate &candidate() const { return m_candidate; }
    /// Replaces the call the card is about; its texts and badge follow.
    void setCandidate(const MeetingCandidate &candidate);
    double remaining() const { return m_remaining; }
    void setRemaining(double remaining);
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    QString title() const;
    QString line() const;
    QString footer() const;
    QString appName() const { return m_candidate.appName; }
    BadgeSource badge() const { return m_badge; }
    QString badgeKind() const;
    QString badgeKey() const { return m_badge.key; }

signals:
    void candidateChanged();
    void remainingChanged();
    void hoveringChanged();
    void shownChanged();

private:
    Kind m_kind;
    MeetingCandidate m_candidate;
    bool m_test;
    bool m_systemAudioDenied;
    CallSourceBadge::IconLookup m_icons;
    BadgeSource m_badge;
    double m_remaining = 1.0;
    bool m_hovering = false;
    bool m_shown = false;
};

} // namespace Velto
