#pragma once

#include "Features/Meetings/MeetingCandidate.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

namespace Velto {

class CaptureStore;
class SessionStore;
class Settings;

/// Notices calls and offers to record them.
///
/// This build has no call sensors: the detector does not watch for calls
/// (`watch` stays off and the probe loop senses nothing), so no call card
/// appears on its own. Recording a candidate, the standing offer, the test
/// card and the status line work as they will with sensors.
class MeetingDetector : public QObject {
    Q_OBJECT
    Q_PROPERTY(Watch watch READ watch NOTIFY watchChanged)
    Q_PROPERTY(bool axTrusted READ axTrusted NOTIFY axTrustedChanged)
    /// Whether a call is still offered after its card timed out.
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offerChanged)
    /// Whether the call card is on screen.
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY cardChanged)
public:
    enum class Watch { watching, off, signedOut, noMicrophone };
    Q_ENUM(Watch)

    explicit MeetingDetector(QObject *parent = nullptr);

    void bind(Settings *settings, SessionStore *session, CaptureStore *capture);
    /// Marks the detector started; a second call changes nothing. This build
    /// has no call sensors, so no probe loop runs and `watch` stays off.
    void start();
    bool started() const { return m_started; }

    Watch watch() const { return m_watch; }
    bool axTrusted() const { return m_axTrusted; }
    std::optional<MeetingCandidate> offer() const { return m_offer; }
    bool hasOffer() const { return m_offer.has_value(); }
    /// The call being sensed right now, if any.
    std::optional<MeetingCandidate> call() const { return m_call; }
    /// The call the running recording belongs to, if any.
    std::optional<MeetingCandidate> recordingCall() const { return m_recordingCall; }
    /// The candidate on the call card, if it is shown.
    std::optional<MeetingCandidate> card() const { return m_card; }
    bool cardShown() const { return m_card.has_value(); }

    /// The menu's status line; `clock` is the recording's length as text.
    QString statusLine(const QString &clock, bool paused) const;

    /// Records `candidate` (nothing while a recording is active or before
    /// bind()); `asked` hides the call card. Clears the standing offer.
    void record(const MeetingCandidate &candidate, bool asked);
    /// Shows the call card for a sample call.
    void showTestPrompt();

signals:
    void watchChanged();
    void axTrustedChanged();
    void offerChanged();
    void cardChanged();
    void recordingCallChanged();

private:
    void setOffer(std::optional<MeetingCandidate> offer);
    void setCard(std::optional<MeetingCandidate> card);

    Settings *m_settings = nullptr;
    SessionStore *m_session = nullptr;
    QPointer<CaptureStore> m_capture;
    bool m_started = false;
    Watch m_watch = Watch::off;
    bool m_axTrusted = false;
    std::optional<MeetingCandidate> m_offer;
    std::optional<MeetingCandidate> m_call;
    std::optional<MeetingCandidate> m_recordingCall;
    std::optional<MeetingCandidate> m_card;
};

} // namespace Velto
