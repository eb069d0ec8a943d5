/*
 * Turns dictation corrections into requests to the learn route and reports each attempt as an
 * Outcome. submit() and backfill() both trim and filter their lessons through capped(), test the
 * user's state with refusal() and then reach the network through call(), which counts the attempt,
 * sends it and sorts the answer with resolve(). The pacing state (last call, day, count, backfill
 * done) sits in the user defaults rather than in members, so both paths share one daily budget.
 * Limits must be tested before call(), because call() itself only counts and refuses nothing.
 */
#include "Features/Dictation/Records/LearnSync.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Core/Async/Cancellation.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Records/AutoLearn.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QPointer>
#include <QtCore/QTimeZone>

#include <ostream>

namespace Velto {

namespace {

const QString lastAtKey = QStringLiteral("dictationLearnLastAt");
const QString dayKey = QStringLiteral("dictationLearnDay");
const QString countKey = QStringLiteral("dictationLearnCount");
const QString backfilledKey = QStringLiteral("dictationLearnBackfilled");

// These four limits are measured with AutoLearn::length() and AutoLearn::prefix(), not with
// QString::size(), so the two measures must not be mixed when a limit is checked.
constexpr qsizetype maxTyped = 150;
constexpr qsizetype maxKept = 50;
constexpr qsizetype maxContextWord = 50;
constexpr qsizetype maxApp = 120;

// Keeps the milliseconds as a fraction, so 1500 ms gives 1.5. paced() subtracts two such values,
// and whole seconds would shift its limit by up to a second.
double secondsSince1970(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

// A word over the limit is left out whole, not cut: with a limit of 50, a word of length 51
// disappears and its neighbours stay, in their order.
QStringList contextWords(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        if (!w.isEmpty() && AutoLearn::length(w) <= maxContextWord)
            out << w;
    return out;
}

// Log lines and outcomes are built outside the coroutines (GCC 12 mis-handles
// QStringLiteral inside coroutine bodies).
QString answeredLine(const QString &origin, qsizetype items, const LearnSync::Resolution &r)
{
    return QStringLiteral("learn %1 items=%2 accepted=%3 dropped=%4 kept=%5")
        .arg(origin)
        .arg(items)
        .arg(r.promoted.size())
        .arg(r.dropped.size())
        .arg(r.kept.size());
}

// Turns every failure into a KeptLocal outcome, so no error type reaches the caller. Being offline
// returns without a log line; a missing route and all remaining errors write one. Errors without
// an HTTP status are logged as "?".
LearnSync::Outcome failure(const std::exception &error, const QString &origin, const LearnSync::Log &log)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error)) {
        if (api->kind() == APIError::Kind::NotDeployed) {
            log(QStringLiteral("learn %1 route not on this server yet, kept on this computer").arg(origin));
            return LearnSync::Outcome::keptLocal(QStringLiteral("not-deployed"));
        }
        if (api->kind() == APIError::Kind::Transport)
            return LearnSync::Outcome::keptLocal(QStringLiteral("offline"));
    }
    const std::optional<int> status = httpStatus(error);
    log(QStringLiteral("learn %1 failed (%2), kept on this computer")
            .arg(origin, status ? QString::number(*status) : QStringLiteral("?")));
    return LearnSync::Outcome::keptLocal(QStringLiteral("error"));
}

QString origin(bool edit)
{
    return edit ? QStringLiteral("edit") : QStringLiteral("backfill");
}

LearnSync::Outcome skippedFor(const char *reason)
{
    return LearnSync::Outcome::skipped(QString::fromLatin1(reason));
}

// Both parameters are taken by value, so the coroutine frame owns the client and the body for as
// long as the request is on its way.
QCoro::Task<LearnResponse> sendLearn(APIClient api, LearnBody body)
{
    co_return co_await api.send(Endpoints::learnDictionaryTerms<LearnResponse>(body));
}

QString backfillDoneLine(qsizetype items)
{
    return QStringLiteral("learn backfill done items=%1").arg(items);
}

} // namespace

// An empty log is replaced by a function that does nothing, so the rest of the class can call
// m_log without testing it.
LearnSync::LearnSync(QString installId, Send send, Platform::UserDefaults &defaults, Platform::Clock &clock, Log log,
                     QObject *parent)
    : QObject(parent), m_installId(std::move(installId)), m_send(std::move(send)), m_defaults(&defaults),
      m_clock(&clock), m_log(log ? std::move(log) : Log([](const QString &) {}))
{
}

// The log is captured as a plain pointer, and call() copies that closure for use after its wait.
// The DictationLog must therefore outlive any request still on its way, not just this object.
LearnSync::LearnSync(QString installId, APIClient api, Platform::UserDefaults &defaults, Platform::Clock &clock,
                     QObject *parent, DictationLog *log)
    : LearnSync(std::move(installId), apiSend(std::move(api)), defaults, clock,
                log ? Log([log](const QString &line) { log->append(line); }) : Log(), parent)
{
}

LearnSync::Send LearnSync::apiSend(APIClient api)
{
    // A plain function holds the client in its own frame; a capturing
    // coroutine lambda would read a closure that may be gone by then.
    return [api](LearnBody body) { return sendLearn(api, std::move(body)); };
}

QString LearnSync::dayString(const QDateTime &moment)
{
    return moment.toUTC().date().toString(Qt::ISODate);
}

// The order of the tests decides which reason is reported: a user who is signed out and whose
// insertion is unverified gets "signed-out".
std::optional<QString> LearnSync::refusal(const Gate &gate)
{
    if (!gate.signedIn)
        return QStringLiteral("signed-out");
    if (!gate.cloudAllowed)
        return QStringLiteral("cloud-off");
    if (!gate.keepText)
        return QStringLiteral("keep-text-off");
    if (!gate.autoLearn)
        return QStringLiteral("auto-learn-off");
    if (!gate.verified)
        return QStringLiteral("unverified");
    return std::nullopt;
}

// The stored count is valid only together with the stored day. After 30 calls yesterday this
// returns 0 today, without anything having to reset the count at midnight.
int LearnSync::callsToday(const QDateTime &now) const
{
    if (m_defaults->stringValue(dayKey) != dayString(now))
        return 0;
    return int(m_defaults->integerValue(countKey));
}

int LearnSync::callsToday() const
{
    return callsToday(m_clock->now());
}

// With a last call at 100.0, a moment of 109.9 is too soon and 110.0 passes. A stored time of 0
// means no call to wait for. The pace is tested before the cap, so "too-soon" wins when both
// apply.
std::optional<QString> LearnSync::paced(const QDateTime &now) const
{
    const double last = m_defaults->doubleValue(lastAtKey);
    // A clock that went back counts as too soon as well.
    if (last > 0 && secondsSince1970(now) - last < paceSeconds)
        return QStringLiteral("too-soon");
    if (callsToday(now) >= dailyCap)
        return QStringLiteral("daily-cap");
    return std::nullopt;
}

std::optional<QString> LearnSync::paced() const
{
    return paced(m_clock->now());
}

void LearnSync::count(const QDateTime &now)
{
    // Must be read before the day is overwritten. With 12 calls stored for yesterday this gives 1;
    // after writing today's date first it would give 13.
    const int calls = callsToday(now) + 1;
    m_defaults->set(dayKey, dayString(now));
    m_defaults->set(countKey, qint64(calls));
    m_defaults->set(lastAtKey, secondsSince1970(now));
}

// Trimming comes before the tests, so texts that differ only in outer spaces count as equal and
// are refused. An overlong typed or kept text refuses the whole lesson, while an overlong app name
// is merely cut. A hint other than "pair" becomes "word".
std::optional<LearnItem> LearnSync::capped(const LearnItem &item)
{
    LearnItem out;
    out.typed = item.typed.trimmed();
    out.kept = item.kept.trimmed();
    if (out.typed.isEmpty() || out.kept.isEmpty() || out.typed == out.kept || AutoLearn::length(out.typed) > maxTyped
        || AutoLearn::length(out.kept) > maxKept)
        return std::nullopt;
    out.before = contextWords(item.before);
    out.after = contextWords(item.after);
    out.hint = item.hint == QLatin1String("pair") ? QStringLiteral("pair") : QStringLiteral("word");
    if (item.app) {
        const QString app = AutoLearn::prefix(*item.app, maxApp);
        if (!app.isEmpty())
            out.app = app;
    }
    return out;
}

LearnSync::Resolution LearnSync::resolve(const LearnResponse &response)
{
    Resolution r;
    r.promoted = response.accepted;
    for (const LearnResponse::Rejected &rejected : response.rejected) {
        // Only these three reasons are final. An unknown reason, such as one the service adds
        // later, falls into kept, so the lesson isn't given up by mistake.
        const bool final = rejected.reason == QLatin1String("llm") || rejected.reason == QLatin1String("dismissed")
                           || rejected.reason == QLatin1String("exists_manual");
        (final ? r.dropped : r.kept).append(rejected);
    }
    return r;
}

QList<LearnItem> LearnSync::backfillItems(const QStringList &terms, const QList<ReplacementPair> &pairs)
{
    QList<LearnItem> out;
    for (const ReplacementPair &p : pairs)
        out.append(LearnItem{p.from, p.to, {}, {}, QStringLiteral("pair"), std::nullopt});
    for (const QString &term : terms) {
        // The lower-case form stands in for what was typed: "Qt" becomes the lesson "qt" to "Qt",
        // while "qt" would teach nothing and is skipped.
        const QString lower = AutoLearn::lowered(term);
        if (lower != term)
            out.append(LearnItem{lower, term, {}, {}, QStringLiteral("word"), std::nullopt});
    }
    return out;
}

QCoro::Task<LearnSync::Outcome> LearnSync::submit(QList<LearnItem> items, Gate gate)
{
    const QDateTime now = m_clock->now();
    QList<LearnItem> lessons;
    for (const LearnItem &item : items)
        if (std::optional<LearnItem> c = capped(item))
            lessons.append(*c);
    // Cut only after filtering, so an unusable item takes no place: of six items with two refused,
    // the other four all go.
    if (lessons.size() > editLimit)
        lessons.resize(editLimit);
    if (lessons.isEmpty())
        co_return skippedFor("nothing");
    if (const std::optional<QString> reason = refusal(gate))
        co_return Outcome::skipped(*reason);
    // No wait lies between this test and count() in call(), so two submissions can't both pass on
    // the same stored time.
    if (const std::optional<QString> reason = paced(now))
        co_return Outcome::skipped(*reason);
    co_return co_await call(origin(true), std::move(lessons), now);
}

QCoro::Task<LearnSync::Outcome> LearnSync::call(QString origin, QList<LearnItem> items, QDateTime now)
{
    // Counted before it goes: a failed call still paces the next one.
    count(now);
    const LearnBody body{m_installId, origin, items};
    // Copies, so nothing after the wait reads a LearnSync that may be gone.
    const Send send = m_send;
    const Log log = m_log;
    // Once the try block is done, exactly one of these two holds a value, which is why *response
    // needs no test further down.
    std::optional<LearnResponse> response;
    std::optional<Outcome> failed;
    try {
        response = co_await send(body);
    } catch (const Cancelled &) {
        // Cancellation travels on to the caller instead of becoming a KeptLocal outcome; the call
        // stays counted.
        throw;
    } catch (const std::exception &error) {
        failed = failure(error, origin, log);
    }
    if (failed)
        co_return *failed;
    const Resolution resolution = resolve(*response);
    log(answeredLine(origin, items.size(), resolution));
    co_return Outcome::answered(resolution);
}

QCoro::Task<QList<LearnSync::Outcome>> LearnSync::backfill(QList<LearnItem> items, Gate gate)
{
    QList<Outcome> outcomes;
    if (m_defaults->boolValue(backfilledKey))
        co_return outcomes;
    // The backfill sends lessons learned earlier, so no insertion to verify.
    gate.verified = true;
    // A refusal leaves the done flag unset, so a later run tries again.
    if (const std::optional<QString> reason = refusal(gate)) {
        outcomes.append(Outcome::skipped(*reason));
        co_return outcomes;
    }
    QList<LearnItem> lessons;
    for (const LearnItem &item : items)
        if (std::optional<LearnItem> c = capped(item))
            lessons.append(*c);
    // Having no usable lesson counts as done, so later runs return at the first test.
    if (lessons.isEmpty()) {
        m_defaults->set(backfilledKey, true);
        co_return outcomes;
    }
    // Every chunk is counted under this one moment, even when the run crosses midnight UTC.
    const QDateTime now = m_clock->now();
    QPointer<LearnSync> self(this);
    // 45 lessons make three calls of 20, 20 and 5, since mid() stops at the end of the list.
    for (qsizetype from = 0; from < lessons.size(); from += chunkSize) {
        // The 10-second pace does not apply between chunks; the daily cap does.
        if (callsToday(now) >= dailyCap) {
            outcomes.append(skippedFor("daily-cap"));
            co_return outcomes;
        }
        const Outcome outcome = co_await call(origin(false), lessons.mid(from, chunkSize), now);
        outcomes.append(outcome);
        // The object may have been destroyed during the wait, so self is tested before any member
        // is used again. The outcomes live in the coroutine frame and can still be returned.
        if (!self || outcome.kind != Outcome::Kind::Answered)
            co_return outcomes; // undone: it starts over from the first lesson next time
    }
    m_defaults->set(backfilledKey, true);
    m_log(backfillDoneLine(lessons.size()));
    co_return outcomes;
}

// Has the signature that GoogleTest looks up to print a value, so a failed comparison shows the
// outcome in readable form.
void PrintTo(const LearnSync::Outcome &o, std::ostream *os)
{
    switch (o.kind) {
    case LearnSync::Outcome::Kind::Skipped: *os << "skipped(" << o.reason.toStdString() << ")"; return;
    case LearnSync::Outcome::Kind::KeptLocal: *os << "keptLocal(" << o.reason.toStdString() << ")"; return;
    case LearnSync::Outcome::Kind::Answered:
        *os << "answered(promoted=" << o.resolution.promoted.size() << " dropped=" << o.resolution.dropped.size()
            << " kept=" << o.resolution.kept.size() << ")";
        return;
    }
}

} // namespace Velto

#include "moc_LearnSync.cpp"
