/*
 * Gathers both kinds of usage report into one send, which checks the session rules, builds the
 * body and spawns a coroutine that nobody waits for.
 */
#include "Features/Dictation/Session/DictationUsage.h"

#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Models/Dictation/DictationAccountRecords.h"

namespace Velto {

namespace {

// Takes both arguments by value so the coroutine frame owns them: the reporting call has already
// returned when the answer arrives.
QCoro::Task<> sendQuietly(APIClient api, Endpoint<Empty> endpoint)
{
    try {
        auto request = api.send(std::move(endpoint));
        co_await std::move(request);
    } catch (...) {
        // Ranking hints only: an expired session, offline or a refusal is dropped.
    }
}

} // namespace

DictationUsage::DictationUsage(Deps deps, const SessionRules &rules) : m_deps(std::move(deps)), m_rules(rules) {}

void DictationUsage::reportTerms(const QStringList &terms) const
{
    send(terms, false);
}

void DictationUsage::reportCommands(const QStringList &commands) const
{
    send(commands, true);
}

void DictationUsage::send(const QStringList &terms, bool commands) const
{
    // The rule is asked at each report, so a change in it applies from the next one.
    if (terms.isEmpty() || !m_rules.cloudAllowed())
        return;
    const Json::OrderedObject body = TermsBody{terms}.toJson();
    spawn(sendQuietly(m_deps.api,
                      commands ? Endpoints::reportCommandUsage(body) : Endpoints::reportDictionaryUsage(body)));
}

} // namespace Velto
