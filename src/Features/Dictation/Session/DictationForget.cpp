// What outlives one dictation: the usage reports to the service and
// forgetting dictations on this computer (one, or every one).

#include "Features/Dictation/Session/DictationController.h"

#include "Backend/Endpoints.h"
#include "Features/Dictation/Circle/CaptureFolders.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationTrace.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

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

QString capturesOf(const DictationFiles &files) { return Circle::CaptureFolders::root(files.root()); }

/// Removes `path` without following a link: a link goes, not what it points at.
void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void removeCapturesOf(const QString &root, const QString &clientKey)
{
    if (!Circle::CaptureFolders::safeRoot(root))
        return;
    const QString suffix = u'-' + clientKey.right(6);
    const QStringList names =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (name.endsWith(suffix))
            removeEntry(QDir(root).filePath(name));
}

void removeAllCaptures(const QString &root)
{
    if (QFileInfo(root).isSymLink()) {
        QFile::remove(root);
        return;
    }
    if (Circle::CaptureFolders::safeRoot(root))
        QDir(root).removeRecursively();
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

QCoro::Task<> DictationController::forget(QString clientKey)
{
    if (clientKey.isEmpty())
        co_return;
    QPointer<DictationController> self(this);
    auto rewriting = m_sync->rewrite(*m_history, [clientKey](const HistoryLine &line) -> std::optional<HistoryLine> {
        if (line.clientKey == clientKey)
            return std::nullopt;
        return line;
    });
    co_await std::move(rewriting);
    if (!self)
        co_return;
    auto trace = self->m_trace->rewrite(DictationTrace::forgetDictation(clientKey));
    co_await std::move(trace);
    if (!self)
        co_return;
    if (self->m_lastResult && self->m_lastResult->clientKey == clientKey) {
        self->m_lastResult.reset();
        emit self->lastResultChanged();
    }
    removeCapturesOf(capturesOf(self->m_deps.files), clientKey);
}

QCoro::Task<> DictationController::forgetAll()
{
    QPointer<DictationController> self(this);
    auto erasing = m_sync->erase(*m_history);
    co_await std::move(erasing);
    if (!self)
        co_return;
    auto trace = self->m_trace->erase();
    co_await std::move(trace);
    if (!self)
        co_return;
    if (self->m_lastResult) {
        self->m_lastResult.reset();
        emit self->lastResultChanged();
    }
    removeAllCaptures(capturesOf(self->m_deps.files));
}

DictationForgetting DictationController::forgetting()
{
    QPointer<DictationController> me(this);
    DictationForgetting f;
    f.forget = [me](QString clientKey) -> QCoro::Task<> {
        if (me)
            return me->forget(std::move(clientKey));
        return []() -> QCoro::Task<> { co_return; }();
    };
    f.forgetAll = [me]() -> QCoro::Task<> {
        if (me)
            return me->forgetAll();
        return []() -> QCoro::Task<> { co_return; }();
    };
    return f;
}

} // namespace Velto
