// The usage reports to the service: which dictionary terms and spoken
// commands a dictation used (ranking hints, fire and forget).

#include "Features/Dictation/Session/DictationController.h"

#include "Backend/Endpoints.h"

namespace Velto {

namespace {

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

void DictationController::reportTerms(const QStringList &terms) { sendUsage(terms, false); }

void DictationController::reportCommands(const QStringList &commands) { sendUsage(commands, true); }

void DictationController::sendUsage(const QStringList &terms, bool commands)
{
    if (terms.isEmpty() || !cloudAllowed())
        return;
    const Json::OrderedObject body = TermsBody{terms}.toJson();
    spawn(sendQuietly(m_deps.api,
                      commands ? Endpoints::reportCommandUsage(body) : Endpoints::reportDictionaryUsage(body)));
}

} // namespace Velto
