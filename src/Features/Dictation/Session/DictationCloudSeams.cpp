// The running app's seams of the cloud pass: the early polish goes to the
// service's clean-up with the session's languages and context.

#include "Features/Dictation/Session/DictationCloudSeams.h"

#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/Session/DictationPolishStage.h"
#include "Features/Dictation/Session/SessionContext.h"

#include <QtCore/QPointer>

namespace Velto::DictationCloudSeams {

namespace {

QCoro::Task<std::optional<PolishResult>> runEarly(std::shared_ptr<const Polish> polish, QString text,
                                                  PolishRequest request, CancelToken cancel)
{
    co_return co_await polish->run(std::move(text), std::move(request), cancel);
}

} // namespace

SpeculationDeps speculation(std::shared_ptr<const Polish> polish, const DictationPolishStage &polishing,
                            const SessionContext &owner)
{
    SpeculationDeps d;
    // The polish stage goes with its owner: once it is gone, nothing is asked.
    const QPointer<const DictationPolishStage> stage(&polishing);
    d.wanted = [stage](const SessionRecord &s, const QString &text) {
        return stage && stage->polishWanted(s, text, {});
    };
    d.polish = [polish, stage, &owner](std::shared_ptr<SessionRecord> s, QString text, std::optional<QString> before,
                                       CancelToken cancel) -> QCoro::Task<std::optional<PolishResult>> {
        if (!stage || !polish) {
            return []() -> QCoro::Task<std::optional<PolishResult>> { co_return std::nullopt; }();
        }
        // The request is built now, on the main thread, from the session as
        // it stands when the piece is sent.
        PolishRequest request = stage->polishRequest(*s, {});
        request.context = owner.context(*s, before, false);
        return runEarly(polish, std::move(text), std::move(request), cancel);
    };
    return d;
}

} // namespace Velto::DictationCloudSeams
