/*
 * Runs the update cycle as one phase value: a timed or manual check fetches the feed, compares
 * versions and sets the offer, and an installation then moves the phase on through the installer's
 * reports to the quit. The menu line and the pending release are derived from that phase, while
 * the dismissed and welcomed builds and the time of the last check also go to the defaults. The
 * coroutines hold the store through a QPointer and test it after each wait, because the store can
 * be destroyed meanwhile.
 */
#include "Features/Update/UpdateStore.h"

#include "Backend/Backend.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <cmath>

namespace Velto {

using namespace std::chrono_literals;

bool UpdateStore::Phase::installing() const
{
    return kind == Kind::downloading || kind == Kind::verifying || kind == Kind::unpacking || kind == Kind::restarting;
}

Endpoint<UpdateFeed> UpdateStore::feedEndpoint(const QDateTime &now)
{
    // The archives this feed lists are Linux ones; the token never goes to
    // the web host.
    const qint64 slot = now.toSecsSinceEpoch() / 900;
    // The slot is an integer division, so seconds 1800 to 2699 all give t=2 and share one cached
    // answer; second 2700 gives 3.
    return Endpoint<UpdateFeed>(HTTPMethod::Get, QStringLiteral("/downloads/linux/appcast.json"), Backend::Host::Web,
                                {{QStringLiteral("t"), QString::number(slot)}}, std::nullopt, false);
}

QString UpdateStore::message(const std::exception_ptr &error) const
{
    const QString host = m_deps.client.baseUrls().web.host();
    const QString fallback = QStringLiteral("Velto couldn't check for updates.");
    try {
        // Rethrowing lets the catch clauses sort the error by type, with the fallback for what
        // none of them describes. The pointer must not be null, since rethrowing an empty one is
        // undefined.
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        // The server's own message is never shown for the feed.
        switch (e.kind()) {
        case APIError::Kind::NotDeployed:
            return QStringLiteral("Velto can't find the update list on ") + host + QStringLiteral(" yet.");
        case APIError::Kind::Server:
        case APIError::Kind::Unauthorized: return host + QStringLiteral(" isn't answering right now. Try again later.");
        case APIError::Kind::Transport:
        case APIError::Kind::Decoding: {
            const QString sentence = e.description();
            return sentence.isEmpty() ? fallback : sentence;
        }
        }
    } catch (const UpdateInstaller::Failure &e) {
        return e.description();
    } catch (const std::exception &e) {
        const QString described = QString::fromUtf8(e.what());
        return described.isEmpty() ? fallback : described;
    } catch (...) {
    }
    return fallback;
}

UpdateStore::UpdateStore(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.defaults) {
        m_dismissedBuild = m_deps.defaults->integerValue(dismissedKey);
        m_welcomedBuild = m_deps.defaults->integerValue(welcomedKey);
        // Absent, not a number, or not above 0: never fetched.
        const double seconds = m_deps.defaults->doubleValue(lastCheckedKey);
        if (std::isfinite(seconds) && seconds > 0)
            m_lastChecked = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
        // Decided once, from what was stored before this launch: the first successful fetch sets
        // m_lastChecked but leaves this flag alone, so the whole first session counts as a first
        // run.
        m_firstRun = !m_lastChecked.isValid();
    }
}

UpdateStore::UpdateStore(Settings *settings, Platform::UserDefaults *defaults, QObject *parent)
    : UpdateStore(Deps{settings, defaults, nullptr, {}, {}, nullptr, {}, {}}, parent)
{
}

bool UpdateStore::autoUpdate() const
{
    return m_deps.settings && m_deps.settings->autoUpdate();
}

void UpdateStore::start()
{
    Platform::Clock *clock = m_deps.clock;
    if (!clock)
        return; // a state-only store has no schedule
    QPointer<UpdateStore> self(this);
    // The loop awaits each check before it sleeps again, so its own fetches never overlap.
    m_loop = Velto::start([self, clock](CancelToken token) -> QCoro::Task<> {
        if (self && self->autoUpdate())
            co_await self->check(false);
        while (!token.isCancelled()) {
            // A cancelled sleep throws; swallowing it here lets the token test below end the loop
            // normally.
            try {
                co_await clock->sleep(tick, token);
            } catch (const Cancelled &) {
            }
            if (token.isCancelled() || !self)
                co_return;
            co_await self->checkIfDue();
        }
    });
}

QCoro::Task<> UpdateStore::checkIfDue()
{
    if (!autoUpdate() || m_phase.installing() || !m_deps.clock)
        co_return;
    // Only a successful fetch moves m_lastChecked, so after a failed one the check stays due and
    // the next tick tries again. After a success at second 0, a tick at 3300 does nothing and one
    // at 3600 fetches.
    if (!m_lastChecked.isValid() || m_lastChecked.secsTo(m_deps.clock->now()) >= checkEvery.count())
        co_await check(false);
}

QCoro::Task<> UpdateStore::check(bool manual)
{
    if (m_phase.installing())
        co_return;
    // An automatic check leaves the phase as it is until the answer comes, so the user sees no
    // "checking" they didn't ask for.
    if (manual)
        setPhase(Phase::of(Phase::Kind::checking));
    QPointer<UpdateStore> self(this);
    const QDateTime asked = m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTimeUtc();
    std::optional<UpdateFeed> feed;
    std::exception_ptr failure;
    try {
        feed = co_await m_deps.client.send(feedEndpoint(asked));
    } catch (const Cancelled &) {
        // Cancellation goes on to the caller instead of becoming a failure sentence.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // An installation that began while the fetch was out keeps its phase.
    if (m_phase.installing())
        co_return;
    // No feed means the catch above stored an exception, so message gets a pointer it can rethrow.
    // Only a manual check shows the failure; the offer and the last check's time stay as they
    // were.
    if (!feed) {
        setPhase(manual ? Phase::failed(message(failure)) : Phase::idle());
        co_return;
    }
    // Read again because the fetch took time: the hour until the next automatic check counts from
    // the answer, not from the request.
    const QDateTime now = m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTimeUtc();
    if (m_lastChecked != now) {
        m_lastChecked = now;
        emit lastCheckedChanged();
    }
    if (m_deps.defaults)
        m_deps.defaults->set(lastCheckedKey, double(now.toMSecsSinceEpoch()) / 1000.0);

    const UpdateFeed::Release &release = feed->latest;
    // The feed's minimum is a macOS version: it holds no Linux build back,
    // so only the version decides.
    const bool offered = AppVersion::current(m_deps.version) < AppVersion(release.version, release.build);
    if (offered) {
        // The offer goes first: showWelcome does nothing without one, and listeners to
        // phaseChanged can already read it.
        setOffered(release);
        setPhase(Phase::available(release));
        // What changed is news only to someone who ran an earlier version
        // here: a first launch (a new account on this computer) gets the
        // island and the menu line, never the page over its first steps.
        if (!m_checkedOnce && !manual && !m_firstRun && release.build != m_welcomedBuild
            && release.build != m_dismissedBuild)
            showWelcome(false);
    } else {
        setOffered(std::nullopt);
        setWelcomeOpen(false);
        setPhase(Phase::of(Phase::Kind::upToDate));
    }
    // Set after the test above, so only the first successful check can open the welcome by itself.
    // A manual check uses up that chance too; a failed fetch returns earlier and does not.
    m_checkedOnce = true;
}

void UpdateStore::checkNow()
{
    QPointer<UpdateStore> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda at the first suspension.
    spawn([](QPointer<UpdateStore> self) -> QCoro::Task<> {
        if (self)
            co_await self->check(true);
    }(self));
}

std::optional<QString> UpdateStore::cannotInstall() const
{
    // Without an installer there is no reason to give, so install goes ahead and run ends in the
    // failed phase.
    return m_deps.installer ? m_deps.installer->cannotInstall() : std::nullopt;
}

QUrl UpdateStore::downloadPage() const
{
    QUrl page = m_deps.client.baseUrls().web;
    // Appends to the base address's own path, so a base path of "/app" gives "/app/download".
    page.setPath(page.path() + QStringLiteral("/download"));
    return page;
}

QString UpdateStore::offerTitle(const UpdateFeed::Release &release) const
{
    return QStringLiteral("Velto ") + release.version
           + (installsItself() ? QStringLiteral(" is ready") : QStringLiteral(" is available"));
}

void UpdateStore::install()
{
    if (m_phase.kind != Phase::Kind::available || !m_phase.release || cannotInstall())
        return;
    // Run takes the release by value because its first step replaces m_phase, and the release held
    // there with it. That step also leaves "available", so a second press finds nothing to
    // install.
    spawn(run(*m_phase.release));
}

QCoro::Task<> UpdateStore::run(UpdateFeed::Release release)
{
    QPointer<UpdateStore> self(this);
    setPhase(Phase::downloading(0));
    if (!m_deps.installer) {
        setPhase(Phase::failed(QStringLiteral("Velto couldn't install the update.")));
        co_return;
    }
    // Reports come from any thread; each reaches the phase on the main thread.
    UpdateInstaller::Report report = [self](UpdateInstaller::Step step) {
        // The application object serves as context because the queued call then runs on its
        // thread; the store is tested there, right before use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, step] {
                if (self)
                    self->apply(step);
            },
            Qt::QueuedConnection);
    };
    // Copied out so that the callback never touches the store, which may be gone when the
    // installer asks. No function counts as no recording.
    std::function<bool()> recording = m_deps.recordingRuns;
    UpdateInstaller::RecordingRuns recordingRuns = [recording] { return recording && recording(); };
    try {
        co_await m_deps.installer->install(release, true, std::move(report), std::move(recordingRuns));
    } catch (...) {
        if (self)
            self->setPhase(Phase::failed(self->message(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    setPhase(Phase::of(Phase::Kind::restarting));
    if (m_deps.clock) {
        try {
            // A sleep that throws only shortens the delay; the quit is still asked for.
            co_await m_deps.clock->sleep(quitAfter);
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    // A quit refused (a recording began after the hand-over) must not leave
    // the update at "restarting" for good: the user can close and retry.
    const bool quitting = m_deps.quit ? co_await m_deps.quit() : false;
    if (!self || quitting)
        co_return;
    // Reached also when no quit function is set, which counts as a refusal.
    setPhase(Phase::failed(notWhileRecording));
}

void UpdateStore::apply(UpdateInstaller::Step step)
{
    // A report still on its way after the attempt ended changes nothing.
    if (!m_phase.installing())
        return;
    using K = UpdateInstaller::Step::Kind;
    switch (step.kind) {
    case K::downloading: setPhase(Phase::downloading(step.fraction)); break;
    case K::verifying: setPhase(Phase::of(Phase::Kind::verifying)); break;
    case K::unpacking: setPhase(Phase::of(Phase::Kind::unpacking)); break;
    case K::restarting: setPhase(Phase::of(Phase::Kind::restarting)); break;
    }
}

void UpdateStore::setPhase(Phase phase)
{
    // Equality covers the release, fraction and sentence too, so each new download fraction
    // notifies.
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void UpdateStore::setOffered(std::optional<UpdateFeed::Release> release)
{
    if (m_offered == release)
        return;
    m_offered = std::move(release);
    emit offeredChanged();
}

void UpdateStore::setWelcomeOpen(bool open)
{
    if (m_welcomeOpen == open)
        return;
    m_welcomeOpen = open;
    // Opening through this setter counts as not asked for; only showWelcome can mark the page as
    // asked.
    m_welcomeAsked = false;
    emit welcomeOpenChanged();
}

std::optional<UpdateFeed::Release> UpdateStore::pending() const
{
    if (m_phase.kind != Phase::Kind::available || !m_phase.release)
        return std::nullopt;
    const UpdateFeed::Release &r = *m_phase.release;
    // With build 120 put off, release 120 is announced only if critical, while 121 is announced
    // either way.
    if (r.isCritical() || r.build != m_dismissedBuild)
        return r;
    return std::nullopt;
}

void UpdateStore::dismiss()
{
    setWelcomeOpen(false);
    if (!m_offered)
        return;
    // Compared before the overwrite below, which would make the two equal.
    const bool changed = m_dismissedBuild != m_offered->build;
    m_dismissedBuild = m_offered->build;
    if (m_deps.defaults)
        m_deps.defaults->set(dismissedKey, m_dismissedBuild);
    // What is pending depends on the dismissed build.
    if (changed)
        emit phaseChanged();
}

void UpdateStore::remember(qint64 build)
{
    if (build == m_welcomedBuild)
        return;
    m_welcomedBuild = build;
    if (m_deps.defaults)
        m_deps.defaults->set(welcomedKey, m_welcomedBuild);
}

void UpdateStore::openWelcome()
{
    showWelcome(true);
}

void UpdateStore::showWelcome(bool asked)
{
    if (!m_offered)
        return;
    remember(m_offered->build);
    // A request on a page that opened by itself still goes through, to mark it as asked and
    // notify; an automatic opening never takes that mark away.
    if (m_welcomeOpen && (m_welcomeAsked || !asked))
        return;
    m_welcomeOpen = true;
    m_welcomeAsked = asked;
    emit welcomeOpenChanged();
}

std::optional<QString> UpdateStore::menuLine() const
{
    // Tested first because the installing phases carry no release, so pending gives nothing during
    // them.
    if (m_phase.installing())
        return QStringLiteral("Installing Velto, ") + progressLabel();
    if (const auto r = pending())
        return installsItself() ? QStringLiteral("Update to ") + r->version : offerTitle(*r);
    return std::nullopt;
}

QString UpdateStore::progressLabel() const
{
    switch (m_phase.kind) {
    case Phase::Kind::downloading:
        // Rounded down, so 0.999 reads 99% and 100% appears only when the fraction reaches 1.
        return QString::number(qint64(std::floor(m_phase.fraction * 100))) + QLatin1Char('%');
    case Phase::Kind::verifying: return QStringLiteral("checking the download");
    case Phase::Kind::unpacking: return QStringLiteral("unpacking");
    case Phase::Kind::restarting: return QStringLiteral("restarting");
    default: return {};
    }
}

} // namespace Velto

#include "moc_UpdateStore.cpp"
