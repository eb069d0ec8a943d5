#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Models/Bodies.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// The first-run answers given on this computer and their delivery to the
/// service, one request at a time, in the background. A failed send is
/// retried up to five times, 5, 10, 15, 20 and 25 seconds after each
/// failure; then the answers wait for the next flush(). Nothing is shown.
class OnboardingSync : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString role READ roleText NOTIFY roleChanged)
    Q_PROPERTY(QString source READ sourceText NOTIFY sourceChanged)
public:
    OnboardingSync(APIClient api, Platform::Clock *clock, QObject *parent = nullptr);

    /// The answers not yet sent.
    OnboardingBody unsent;
    /// Users whose completion was reported in this run; reset() keeps it.
    QSet<QString> completedFor;

    std::optional<QString> role() const { return m_role; }
    QString roleText() const { return m_role.value_or(QString()); }
    void setRole(std::optional<QString> role);
    std::optional<QString> source() const { return m_source; }
    QString sourceText() const { return m_source.value_or(QString()); }
    void setSource(std::optional<QString> source);

    bool inFlight() const { return m_inFlight; }
    int retries() const { return m_retries; }
    bool retryPending() const { return m_retry.isSet(); }

    /// The user picked an answer: it shows as chosen at once and is sent in
    /// the background.
    Q_INVOKABLE void answerRole(const QString &id);
    Q_INVOKABLE void answerSource(const QString &id);

    /// Sends what is unsent, unless a send is under way or nothing is
    /// unsent; returns at once.
    void flush();
    /// Once per user and run: marks onboarding complete and sends it. With
    /// no user id it is marked and sent every time.
    void markCompleted(const std::optional<QString> &userId);
    /// Sign-out, change of user: cancels the send under way and the pending
    /// retry, and forgets the answers, the unsent body and the retries.
    void reset();

    /// The wait before retry number `attempt` (1 to 5).
    static std::chrono::milliseconds backoff(int attempt);

signals:
    void roleChanged();
    void sourceChanged();
    /// A send ended (delivered, refused or failed).
    void sendFinished();

private:
    QCoro::Task<> send(OnboardingBody body);
    void forget(const OnboardingBody &sent);
    void scheduleRetry();

    APIClient m_api;
    Platform::Clock *m_clock = nullptr;
    std::optional<QString> m_role;
    std::optional<QString> m_source;
    bool m_inFlight = false;
    int m_retries = 0;
    TaskHandle m_retry;
    /// The current user's sends; reset() replaces it, which cancels them.
    TaskHandle m_work{CancelSource{}};
};

} // namespace Velto
