// The polish stage: whether the cloud words go to the service's clean-up,
// whether the clean-up started while the user spoke still fits them, and
// one clean-up run with the session's request fields.

#include "Features/Dictation/Session/DictationPolishStage.h"

#include "Features/Dictation/Foundation/DictationPipeline.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Dictation/Format/SpeculativePolish.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include <QCoro/QCoroFuture>

namespace Velto {

namespace {

QString missedLine(const QString &clientKey, const QString &reason)
{
    return QStringLiteral("session ") + clientKey + QStringLiteral(" speculative clean-up missed (") + reason + u')';
}

// "hit" when the early clean-up stands for the final one, "none" when
// there was none to compare, "miss" otherwise.
QString speculativeName(const SpeculativePolish::Verdict &verdict, bool used)
{
    if (used)
        return QStringLiteral("hit");
    return verdict.kind == SpeculativePolish::Verdict::Kind::none ? QStringLiteral("none") : QStringLiteral("miss");
}

// Ends every early polish of the session: nothing of it runs once the
// final clean-up is decided, and its requests still out are aborted.
void endSpeculation(SessionRecord &s)
{
    if (!s.speculation)
        return;
    Speculation &spec = *s.speculation;
    spec.stop.cancel();
    if (spec.task.isValid())
        spec.task.cancel();
    for (auto &turn : spec.turns) {
        if (turn.task.isValid())
            turn.task.cancel();
    }
}

QCoro::Task<std::optional<PolishResult>> earlyResult(QFuture<std::optional<PolishResult>> future)
{
    co_await qCoro(QFuture<void>(future)).waitForFinished();
    if (future.isValid() && !future.isCanceled() && future.resultCount() > 0)
        co_return future.result();
    co_return std::nullopt;
}

QCoro::Task<PolishResult> runOn(std::shared_ptr<const Polish> polish, QString text, PolishRequest request,
                                CancelToken cancel)
{
    co_return co_await polish->run(std::move(text), std::move(request), cancel);
}

} // namespace

Hooks DictationPolishStage::Deps::hooks() const
{
    return {VELTO_HOOK(*this, cleanUp)};
}

DictationPolishStage::DictationPolishStage(Deps deps, const SessionView &view, const SessionRules &rules,
                                           const DictationFormatting &formatting, const FieldWords &field,
                                           DictationLog &log, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_view(view), m_rules(rules), m_formatting(formatting), m_field(field),
      m_log(log)
{
}

DictationPolishStage::~DictationPolishStage() = default;

bool DictationPolishStage::polishWanted(const SessionRecord &s, const QString &text,
                                        const QStringList &directives) const
{
    if (!m_rules.cloudPass() || text.trimmed().isEmpty())
        return false;
    if (DictationLanguages::lettersNeedCloud(m_formatting.languageChoice(s)) || m_formatting.polished(s))
        return true;
    return !directives.isEmpty();
}

PolishRequest DictationPolishStage::polishRequest(const SessionRecord &s, const QStringList &directives) const
{
    const DictationLanguages::Selection choice = m_formatting.languageChoice(s);
    PolishRequest r;
    r.romanize = DictationLanguages::romanize(choice);
    r.fixGrammar = m_formatting.polished(s);
    r.modeKey = s.mode.key;
    r.directives = directives;
    r.surface = s.surface;
    const QStringList codes = DictationLanguages::tidied(choice).codes;
    r.languages = codes.isEmpty() ? QStringList{QStringLiteral("en")} : codes;
    r.scripts = DictationLanguages::wireScripts(choice);
    r.accepts = DictationPipeline::accepts(s.surface);
    r.stt = s.stt;
    const Romanizer::Spellings spellings = m_formatting.learnedSpellings();
    for (auto it = spellings.constBegin(); it != spellings.constEnd(); ++it)
        r.spellings.append(ReplacementPair{it.key(), it.value()});
    return r;
}

QCoro::Task<PolishResult> DictationPolishStage::runPolish(QString text, SessionPtr s, QStringList directives,
                                                          std::optional<PolishContext> context,
                                                          std::optional<QString> rawDraft)
{
    PolishRequest request = polishRequest(*s, directives);
    request.context = std::move(context);
    if (rawDraft)
        request.rawDraft = *rawDraft;
    // The run ends with the session: once it has concluded or a newer press
    // replaced it, nobody takes the answer, so the request is aborted rather
    // than left to run out its budget.
    const CancelToken cancel = s->cancellation();
    if (m_deps.cleanUp)
        co_return co_await m_deps.cleanUp->run(std::move(text), std::move(request), cancel);
    // The service's clean-up on the stage's own API client; the run
    // keeps the client alive across its waits.
    auto polish = std::make_shared<const Polish>(m_deps.api, m_deps.clock, &m_log);
    co_return co_await runOn(polish, std::move(text), std::move(request), cancel);
}

QCoro::Task<std::optional<PolishResult>> DictationPolishStage::polishIfWanted(QString text, SessionPtr s,
                                                                              QStringList directives)
{
    if (!polishWanted(*s, text, directives)) {
        endSpeculation(*s);
        co_return std::nullopt;
    }
    QPointer<DictationPolishStage> self(this);
    const std::shared_ptr<Speculation> spec = s->speculation;
    const std::optional<QString> formatted = spec ? spec->formatted : std::nullopt;
    const SpeculativePolish::Verdict verdict = SpeculativePolish::decide(text, directives, formatted);
    std::optional<PolishResult> early;
    if (verdict.kind == SpeculativePolish::Verdict::Kind::hit && spec && spec->task.isValid()) {
        const std::optional<PolishResult> answer = co_await earlyResult(spec->task);
        if (!self || self->m_view.currentSession() != s)
            co_return std::nullopt;
        if (SpeculativePolish::usable(answer))
            early = answer;
    }
    endSpeculation(*s);
    s->polishSpeculative = speculativeName(verdict, early.has_value());
    if (verdict.kind == SpeculativePolish::Verdict::Kind::miss)
        m_log.append(missedLine(s->clientKey, verdict.reason));

    PolishResult result;
    if (early) {
        result = *early;
    } else {
        const std::optional<QString> before = s->target ? s->target->before : std::nullopt;
        const std::optional<PolishContext> around = m_field.context(*s, before, true);
        try {
            result = co_await runPolish(text, s, directives, around, s->texts.draftRaw);
        } catch (const Cancelled &) {
            co_return std::nullopt; // the session ended: nothing of the run is kept
        }
        if (!self)
            co_return std::nullopt;
    }
    s->polish = result;
    s->timings.polish = result.elapsedMs;
    s->timings.polishServer = result.serverMs;
    if (result.outcome == PolishOutcome::ok)
        s->markup = result.markup;
    co_return result;
}

} // namespace Velto

#include "moc_DictationPolishStage.cpp"
