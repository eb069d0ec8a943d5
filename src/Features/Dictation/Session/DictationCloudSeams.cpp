// The running app's seams of the cloud pass: the early polish goes to the
// service's clean-up with the session's languages and context.

#include "Features/Dictation/Session/DictationCloudSeams.h"

#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/WebSocket/WebSocket.h"

#include <QtCore/QPointer>

namespace Velto::DictationCloudSeams {

void wireStream(DictationController::Deps &deps, std::shared_ptr<Platform::WebSockets> sockets, QUrl speechBase,
                Platform::Clock *clock, ControllerSlot controller)
{
    deps.makeCloud = [sockets, speechBase, clock] {
        return std::make_shared<Cloud::CloudStream>(*sockets, *clock, speechBase,
                                                    [](const QString &line) { DictationLog::write(line); });
    };
    deps.startCloud = [controller](DictationController::SessionPtr s, Stream<QByteArray> frames) {
        if (*controller)
            (*controller)->startCloudStream(s, std::move(frames));
    };
    deps.endCloud = [controller](DictationController::SessionPtr s) -> QCoro::Task<std::optional<CloudResult>> {
        if (!*controller)
            return []() -> QCoro::Task<std::optional<CloudResult>> { co_return std::nullopt; }();
        return (*controller)->endCloudWait(std::move(s));
    };
    deps.cancelCloud = [](DictationController::Session &s) {
        if (s.cloud)
            s.cloud->cancel();
    };
    // The second hearing: the session's audio is kept while it listens, and
    // the race watch runs from key-up when a race is allowed.
    deps.keepAudio = [clock](DictationController::SessionPtr s, Stream<QByteArray> frames) {
        auto audio = std::make_shared<SessionAudio>(*clock);
        s->audio = audio;
        s->tasks.push_back(Velto::start([audio, frames = std::move(frames)](CancelToken c) mutable {
            return audio->collect(std::move(frames), c);
        }));
    };
    deps.raceAllowed = [controller](const DictationController::Session &s) {
        return *controller && (*controller)->raceAllowed(s);
    };
    deps.raceWatcher = [controller](DictationController::SessionPtr s, std::shared_ptr<RaceState> race, bool recent) {
        return DictationController::raceWatch(*controller, std::move(s), std::move(race), recent);
    };
}

namespace {

QCoro::Task<std::optional<PolishResult>> runEarly(std::shared_ptr<const Polish> polish, QString text,
                                                  PolishRequest request, CancelToken cancel)
{
    co_return co_await polish->run(std::move(text), std::move(request), cancel);
}

} // namespace

SpeculationDeps speculation(std::shared_ptr<const Polish> polish, std::function<DictationController *()> controller,
                            std::function<QHash<QString, QString>()> spellings)
{
    SpeculationDeps d;
    d.wanted = [controller](const DictationController::Session &s, const QString &text) {
        const DictationController *c = controller();
        return c && c->polishing()->polishWanted(s, text, {});
    };
    d.polish = [polish, controller, spellings](std::shared_ptr<SessionRecord> s, QString text,
                                               std::optional<QString> before,
                                               CancelToken cancel) -> QCoro::Task<std::optional<PolishResult>> {
        const DictationController *c = controller();
        if (!c || !polish) {
            return []() -> QCoro::Task<std::optional<PolishResult>> { co_return std::nullopt; }();
        }
        // The request is built now, on the main thread, from the session as
        // it stands when the piece is sent.
        PolishRequest request = c->polishing()->polishRequest(*s, {});
        request.context = c->context(*s, before, false);
        if (spellings) {
            request.spellings.clear();
            const QHash<QString, QString> own = spellings();
            for (auto it = own.constBegin(); it != own.constEnd(); ++it)
                request.spellings.append(ReplacementPair{it.key(), it.value()});
        }
        return runEarly(polish, std::move(text), std::move(request), cancel);
    };
    return d;
}

} // namespace Velto::DictationCloudSeams
