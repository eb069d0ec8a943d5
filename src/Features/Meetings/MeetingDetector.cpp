#include "Features/Meetings/MeetingDetector.h"

#include "Core/Async/Tasks.h"
#include "Features/Capture/CaptureStore.h"

namespace Velto {

MeetingDetector::MeetingDetector(QObject *parent) : QObject(parent) {}

void MeetingDetector::bind(Settings *settings, SessionStore *session, CaptureStore *capture)
{
    m_settings = settings;
    m_session = session;
    m_capture = capture;
}

void MeetingDetector::start() { m_started = true; }

QString MeetingDetector::statusLine(const QString &clock, bool paused) const
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    if (m_capture && m_capture->active()) {
        if (m_recordingCall) {
            return paused ? QStringLiteral("Paused: ") + m_recordingCall->possessive() + dot + clock
                          : QStringLiteral("Recording ") + m_recordingCall->possessive() + dot + clock;
        }
        return paused ? QStringLiteral("Recording paused") + dot + clock : QStringLiteral("Recording") + dot + clock;
    }
    switch (m_watch) {
    case Watch::signedOut: return QStringLiteral("Not signed in");
    case Watch::noMicrophone: return QStringLiteral("Not watching: microphone not allowed");
    case Watch::off: return QStringLiteral("Not watching for calls");
    case Watch::watching: return m_call ? m_call->detectedTitle() : QStringLiteral("Watching for calls");
    }
    return QStringLiteral("Not watching for calls");
}

void MeetingDetector::record(const MeetingCandidate &candidate, bool asked)
{
    if (!m_capture || m_capture->active())
        return;
    if (asked)
        setCard(std::nullopt);
    setOffer(std::nullopt);
    m_recordingCall = candidate;
    emit recordingCallChanged();
    QPointer<MeetingDetector> self(this);
    QPointer<CaptureStore> capture(m_capture);
    spawn([](QPointer<MeetingDetector> self, QPointer<CaptureStore> capture,
             MeetingCandidate candidate) -> QCoro::Task<> {
        if (!capture)
            co_return;
        co_await capture->start(candidate.recordingTitle(), candidate.platform, candidate.sourceBundleID);
        // A start that did not take leaves no recording to belong to.
        if (self && capture && !capture->active() && self->m_recordingCall == candidate) {
            self->m_recordingCall.reset();
            emit self->recordingCallChanged();
        }
    }(self, capture, candidate));
}

void MeetingDetector::showTestPrompt()
{
    MeetingCandidate sample;
    sample.id = QStringLiteral("test");
    sample.platform = MeetingPlatform::zoom;
    sample.appName = QStringLiteral("Zoom");
    setCard(sample);
}

void MeetingDetector::setOffer(std::optional<MeetingCandidate> offer)
{
    if (m_offer == offer)
        return;
    m_offer = std::move(offer);
    emit offerChanged();
}

void MeetingDetector::setCard(std::optional<MeetingCandidate> card)
{
    if (m_card == card)
        return;
    m_card = std::move(card);
    emit cardChanged();
}

} // namespace Velto
