// The running app's seams of the cloud pass: the early polish goes to the
// service's clean-up with the session's languages and context.

#include "Features/Dictation/Session/DictationCloudSeams.h"

#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/Session/DictationPolishStage.h"
#include "Features/Dictation/Session/SessionOwner.h"

#include <QtCore/QPointer>

namespace Velto::DictationCloudSeams {

namespace {

QCoro::Task<std::optional<PolishResult>> runEarly(std::shared_ptr<const Polish> polish, QString text,
                                                  PolishRequest request, CancelToken cancel)
{
    co_return co_await polish->run(std::move(text), std::move(request), cancel);
}

QCoro::Task<std::optional<PolishResult>> none()
{
    co_return std::nullopt;
}

class ServiceEarlyPolish final : public EarlyPolish {
public:
    ServiceEarlyPolish(std::shared_ptr<const Polish> polish, const DictationPolishStage &stage, const FieldWords &field)
        : m_polish(std::move(polish)), m_stage(&stage), m_field(field)
    {
    }

    QCoro::Task<std::optional<PolishResult>> polish(std::shared_ptr<SessionRecord> s, QString text,
                                                    std::optional<QString> before, CancelToken cancel) override
    {
        if (!m_stage || !m_polish)
            return none();
        // The request is built now, on the main thread, from the session as
        // it stands when the piece is sent.
        PolishRequest request = m_stage->polishRequest(*s, {});
        request.context = m_field.context(*s, before, false);
        return runEarly(m_polish, std::move(text), std::move(request), cancel);
    }

    bool wanted(const SessionRecord &s, const QString &text) const override
    {
        return m_stage && m_stage->polishWanted(s, text, {});
    }

private:
    std::shared_ptr<const Polish> m_polish;
    // The polish stage goes with its owner: once it is gone, nothing is asked.
    QPointer<const DictationPolishStage> m_stage;
    const FieldWords &m_field;
};

} // namespace

std::shared_ptr<EarlyPolish> earlyPolish(std::shared_ptr<const Polish> polish, const DictationPolishStage &polishing,
                                         const FieldWords &field)
{
    return std::make_shared<ServiceEarlyPolish>(std::move(polish), polishing, field);
}

} // namespace Velto::DictationCloudSeams
