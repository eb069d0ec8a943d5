#include "Platform/Apps/AppAliases.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/PulseConnection.h"
#include "Platform/Processes/ProcessTree.h"

#include <QtCore/QMap>
#include <QtCore/QSet>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace Velto::Platform {

QString clientIdentity(const QStringList &identities, qint32 pid)
{
    if (auto known = Apps::meetingIdFor(identities))
        return *known;
    for (const QString &id : identities)
        if (!id.trimmed().isEmpty())
            return QStringLiteral("proc:") + id.trimmed();
    return QStringLiteral("pid:") + QString::number(pid);
}

struct PulseMeetingSensors::Shared {
    // Held for one reading at a time; a reading stuck on a hung server makes
    // later callers give up instead of queueing behind it.
    std::timed_mutex lock;
    PulseConnection conn;
    QString procRoot;
    // The last reading stays true until the server tells of a change to its
    // streams, sources or defaults: a quiet computer costs no round trip.
    std::atomic<bool> stale{true};
    std::optional<MeetingSensors::Reading> last; // under `lock`
    // While the server is down, each try costs a thread, a loop thread and a
    // shared-memory pool: tries come further apart the longer it stays down.
    std::atomic<std::chrono::steady_clock::rep> retryAt{0};
    std::chrono::milliseconds backoff{0}; // under `lock`
};

namespace {

constexpr int boundMs = 1000;
constexpr std::chrono::milliseconds firstBackoff{1000};
constexpr std::chrono::milliseconds lastBackoff{30'000};

bool waitingToRetry(const PulseMeetingSensors::Shared &s)
{
    return std::chrono::steady_clock::now().time_since_epoch().count() < s.retryAt.load();
}

struct Client {
    qint32 pid = 0;
    QString binary, appId, portalId, name;
    bool input = false;
    bool output = false;
};

using Reading = MeetingSensors::Reading;

struct Listing {
    pa_threaded_mainloop *loop = nullptr;
    bool done = false;
    QSet<quint32> monitors; // indices of sources that record a sink
    QByteArray defaultSource;
    quint32 defaultIndex = PA_INVALID_INDEX;
    bool defaultRunning = false;
    QMap<qint32, Client> byPid;

    // What a call application records from when it records the user: any
    // source but a monitor, and the default source even when it is one (a
    // computer without a microphone offers only a sink's monitor, and what
    // records from it is what a call would record).
    bool isMicrophone(quint32 source) const { return !monitors.contains(source) || source == defaultIndex; }

    void finish()
    {
        done = true;
        pa_threaded_mainloop_signal(loop, 0);
    }

    template <typename Info>
    Client *client(const Info *info)
    {
        const char *pidText = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        bool ok = false;
        const qint32 pid = pidText ? QByteArray(pidText).toInt(&ok) : 0;
        if (!ok || pid <= 0)
            return nullptr;
        Client &c = byPid[pid];
        if (c.pid == 0) {
            c.pid = pid;
            auto text = [&](const char *key) {
                const char *v = pa_proplist_gets(info->proplist, key);
                return v ? QString::fromUtf8(v) : QString();
            };
            c.binary = text(PA_PROP_APPLICATION_PROCESS_BINARY);
            c.appId = text(PA_PROP_APPLICATION_ID);
            c.portalId = text("pipewire.access.portal.app_id");
            c.name = text(PA_PROP_APPLICATION_NAME);
        }
        return &c;
    }
};

// Under the loop lock.
void list(PulseConnection &conn, Listing &l)
{
    l.defaultSource = pulseDefaultName(conn, false);
    l.done = false;
    conn.waitFor(l.done, [&] {
        return pa_context_get_source_info_list(
            conn.ctx,
            [](pa_context *, const pa_source_info *i, int eol, void *u) {
                auto *l = static_cast<Listing *>(u);
                if (i) {
                    if (i->monitor_of_sink != PA_INVALID_INDEX)
                        l->monitors.insert(i->index);
                    if (i->name && l->defaultSource == i->name) {
                        l->defaultIndex = i->index;
                        l->defaultRunning = i->state == PA_SOURCE_RUNNING;
                    }
                }
                if (eol)
                    l->finish();
            },
            &l);
    });
    l.done = false;
    conn.waitFor(l.done, [&] {
        return pa_context_get_sink_input_info_list(
            conn.ctx,
            [](pa_context *, const pa_sink_input_info *i, int eol, void *u) {
                auto *l = static_cast<Listing *>(u);
                if (i)
                    if (Client *c = l->client(i); c && !i->corked)
                        c->output = true;
                if (eol)
                    l->finish();
            },
            &l);
    });
    l.done = false;
    conn.waitFor(l.done, [&] {
        return pa_context_get_source_output_info_list(
            conn.ctx,
            [](pa_context *, const pa_source_output_info *i, int eol, void *u) {
                auto *l = static_cast<Listing *>(u);
                if (i)
                    if (Client *c = l->client(i); c && !i->corked && l->isMicrophone(i->source))
                        c->input = true;
                if (eol)
                    l->finish();
            },
            &l);
    });
}

// Under the sensors' lock: the last reading while nothing changed since.
std::optional<Reading> unchanged(PulseMeetingSensors::Shared &s)
{
    if (s.last && !s.stale.load() && s.conn.isOpen())
        return s.last;
    return std::nullopt;
}

Reading read(PulseMeetingSensors::Shared &s)
{
    std::unique_lock guard(s.lock, std::defer_lock);
    if (!guard.try_lock_for(std::chrono::milliseconds(boundMs)))
        return {};
    if (auto same = unchanged(s))
        return *same;
    if (!s.conn.isOpen()) {
        s.conn.close();
        s.last.reset();
        s.stale = true;
        if (waitingToRetry(s))
            return {};
        if (!s.conn.open("Velto sensors").isEmpty()) {
            s.conn.close();
            s.backoff = s.backoff.count() == 0 ? firstBackoff : std::min(s.backoff * 2, lastBackoff);
            s.retryAt = (std::chrono::steady_clock::now() + s.backoff).time_since_epoch().count();
            return {};
        }
        s.backoff = {};
        s.retryAt = 0;
        // Subscribed before the first listing: a change after it is told.
        pa_threaded_mainloop_lock(s.conn.loop);
        pa_context_set_subscribe_callback(
            s.conn.ctx,
            [](pa_context *, pa_subscription_event_type_t, uint32_t, void *u) {
                static_cast<PulseMeetingSensors::Shared *>(u)->stale = true;
            },
            &s);
        if (pa_operation *o = pa_context_subscribe(
                s.conn.ctx,
                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT
                                       | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                nullptr, nullptr))
            pa_operation_unref(o);
        pa_threaded_mainloop_unlock(s.conn.loop);
    }
    // Cleared before listing: a change while it runs makes the next reading list again.
    s.stale = false;
    Listing l;
    l.loop = s.conn.loop;
    pa_threaded_mainloop_lock(s.conn.loop);
    list(s.conn, l);
    const bool healthy = s.conn.isOpen();
    pa_threaded_mainloop_unlock(s.conn.loop);
    if (!healthy) {
        s.stale = true;
        return {}; // the server went away mid-reading: a partial list is no list
    }

    Reading r;
    r.defaultInputRunning = l.defaultRunning;
    const Processes::ProcessTree procs(s.procRoot);
    for (const Client &c : l.byPid) {
        if (!c.input && !c.output)
            continue;
        const QStringList identities{c.binary,
                                     procs.executableName(c.pid).value_or(QString()),
                                     procs.name(c.pid).value_or(QString()),
                                     c.appId,
                                     c.portalId,
                                     c.name};
        r.processes.push_back(SensedProcess{c.pid, clientIdentity(identities, c.pid), c.input, c.output});
    }
    s.last = r;
    return r;
}

// What is answered without a thread or the server: the kept reading while
// nothing changed, nothing while the server was down a moment ago.
std::optional<Reading> atHand(PulseMeetingSensors::Shared &s)
{
    {
        std::unique_lock guard(s.lock, std::try_to_lock);
        if (guard.owns_lock())
            if (auto same = unchanged(s))
                return same;
    }
    // No thread until the next try is due.
    if (waitingToRetry(s))
        return Reading{};
    return std::nullopt;
}

Reading bounded(const std::shared_ptr<PulseMeetingSensors::Shared> &shared)
{
    if (auto quick = atHand(*shared))
        return *std::move(quick);
    // The reading runs on a thread of its own, so a server that hangs costs
    // the caller a second at most.
    struct Answer {
        std::mutex lock;
        Reading reading;
    };
    auto answer = std::make_shared<Answer>();
    if (!runBounded(
            [answer, shared] {
                Reading r = read(*shared);
                std::lock_guard g(answer->lock);
                answer->reading = std::move(r);
            },
            boundMs + 200))
        return {};
    std::lock_guard g(answer->lock);
    return answer->reading;
}

} // namespace

PulseMeetingSensors::PulseMeetingSensors(QString procRoot) : d(std::make_shared<Shared>())
{
    d->procRoot = std::move(procRoot);
}

PulseMeetingSensors::~PulseMeetingSensors() = default;

std::vector<SensedProcess> PulseMeetingSensors::audioProcesses()
{
    return bounded(d).processes;
}

bool PulseMeetingSensors::defaultInputRunning()
{
    return bounded(d).defaultInputRunning;
}

MeetingSensors::Reading PulseMeetingSensors::reading()
{
    return bounded(d);
}

std::optional<MeetingSensors::Reading> PulseMeetingSensors::readingAtHand()
{
    return atHand(*d);
}

} // namespace Velto::Platform
