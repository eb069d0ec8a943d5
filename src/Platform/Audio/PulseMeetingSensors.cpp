#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Audio/PulseConnection.h"

#include <QtCore/QMap>

#include <memory>
#include <mutex>

namespace Velto::Platform {

namespace {

struct Listing {
    pa_threaded_mainloop *loop = nullptr;
    bool inputsDone = false;
    bool outputsDone = false;
    QMap<qint32, SensedProcess> byPid;

    template <typename Info>
    void take(const Info *info, bool output)
    {
        const char *pidText = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        bool ok = false;
        const qint32 pid = pidText ? QByteArray(pidText).toInt(&ok) : 0;
        if (!ok || pid <= 0)
            return;
        SensedProcess &p = byPid[pid];
        p.pid = pid;
        if (p.bundleID.isEmpty()) {
            const char *id = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_ID);
            if (!id)
                id = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
            p.bundleID = id ? QString::fromUtf8(id) : QString();
        }
        if (!info->corked)
            (output ? p.output : p.input) = true;
    }
};

std::vector<SensedProcess> listClients()
{
    PulseConnection conn;
    if (!conn.open("Velto sensors").isEmpty())
        return {};
    Listing l;
    l.loop = conn.loop;
    pa_threaded_mainloop_lock(conn.loop);
    conn.waitFor(l.outputsDone, [&] {
        return pa_context_get_sink_input_info_list(
            conn.ctx,
            [](pa_context *, const pa_sink_input_info *i, int eol, void *u) {
                auto *l = static_cast<Listing *>(u);
                if (i)
                    l->take(i, true);
                if (eol) {
                    l->outputsDone = true;
                    pa_threaded_mainloop_signal(l->loop, 0);
                }
            },
            &l);
    });
    conn.waitFor(l.inputsDone, [&] {
        return pa_context_get_source_output_info_list(
            conn.ctx,
            [](pa_context *, const pa_source_output_info *i, int eol, void *u) {
                auto *l = static_cast<Listing *>(u);
                if (i)
                    l->take(i, false);
                if (eol) {
                    l->inputsDone = true;
                    pa_threaded_mainloop_signal(l->loop, 0);
                }
            },
            &l);
    });
    pa_threaded_mainloop_unlock(conn.loop);
    const auto values = l.byPid.values();
    return {values.begin(), values.end()};
}

} // namespace

std::vector<SensedProcess> PulseMeetingSensors::audioProcesses()
{
    // The answer comes from a thread of its own, so a server that hangs
    // costs the caller a second at most.
    struct Answer {
        std::mutex lock;
        std::vector<SensedProcess> processes;
    };
    auto answer = std::make_shared<Answer>();
    if (!runBounded(
            [answer] {
                auto list = listClients();
                std::lock_guard g(answer->lock);
                answer->processes = std::move(list);
            },
            1000))
        return {};
    std::lock_guard g(answer->lock);
    return answer->processes;
}

} // namespace Velto::Platform
