/*
 * Loads the dictation numbers, past dictations and word list through a set of replaceable service
 * calls and keeps them as observable state for a page to show. A load sends its four requests
 * together and applies each answer as it is taken up, while local history is read separately into
 * a list of its own. Deletes and word removals change the lists first, then call the service, and
 * finish with a fresh load that brings back whatever the service still holds. Operations that use
 * the store after a wait hold a guarded pointer and test it first, since the store may be
 * destroyed meanwhile. Exceptions from the service calls end as a stored message, a lookup result
 * or a deliberate silence.
 */
#include "Features/Dictation/Records/DictationStore.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Features/Dictation/Records/DictationHistory.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <memory>

namespace Velto {

namespace {

// The parameters are taken by value because a coroutine copies them into its own frame. The
// request therefore keeps its client, strings and token even after the lambda that started it has
// returned. The wrappers down to removeTermVia rely on the same thing, so none of their parameters
// should become a reference.
QCoro::Task<DictationStats> statsVia(APIClient api, QString range, CancelToken cancel)
{
    auto request = api.send(Endpoints::dictationStats<DictationStats>(range), cancel);
    co_return co_await std::move(request);
}

QCoro::Task<DictationSessions> sessionsVia(APIClient api, qint64 limit, std::optional<qint64> before,
                                           CancelToken cancel)
{
    auto request = api.send(Endpoints::dictationSessions<DictationSessions>(limit, before), cancel);
    co_return co_await std::move(request);
}

QCoro::Task<DictionaryList> dictionaryVia(APIClient api, CancelToken cancel)
{
    auto request = api.send(Endpoints::dictionary<DictionaryList>(), cancel);
    co_return co_await std::move(request);
}

QCoro::Task<> deleteSessionVia(APIClient api, QString id)
{
    auto request = api.send(Endpoints::deleteDictationSession(id));
    co_await std::move(request);
}

QCoro::Task<> deleteAllVia(APIClient api)
{
    auto request = api.send(Endpoints::deleteAllDictationSessions());
    co_await std::move(request);
}

QCoro::Task<DictionaryTerm> addTermVia(APIClient api, QString term, std::optional<QString> replacement)
{
    auto request = api.send(Endpoints::addDictionaryTerm<DictionaryTerm>(term, replacement));
    co_return co_await std::move(request);
}

QCoro::Task<> removeTermVia(APIClient api, QString id)
{
    auto request = api.send(Endpoints::removeDictionaryTerm(id));
    co_await std::move(request);
}

// An exception_ptr can be inspected only by throwing it again, hence the local try. An error of
// another kind, or one that is not an APIError, gives nullopt, which compares unequal to any
// status the caller tests for.
std::optional<int> serverStatus(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        if (e.kind() == APIError::Kind::Server)
            return e.status();
    } catch (...) {
    }
    return std::nullopt;
}

/// A 404 to a single delete: the dictation is not on the service, which is
/// what the delete wanted. The client reads a 404 without a message of its
/// own as "not deployed", so both forms count.
bool alreadyGone(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.kind() == APIError::Kind::NotDeployed || (e.kind() == APIError::Kind::Server && e.status() == 404);
    } catch (...) {
    }
    return false;
}

// Unicode white space without line breaks: the space separators and tab.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}
bool isBlankOrBreak(QChar c)
{
    // Tab, the line feeds and U+0085 are control characters in Unicode, not separators, so the
    // category tests would miss them and they are named one by one.
    return isBlank(c) || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85)
           || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

// Narrows a half-open range from both ends. For "  a " the range goes from 0..4 to 2..3 and mid(2,
// 1) gives "a". Text made up entirely of dropped characters ends with from equal to to, which
// gives an empty string.
QString trimmedBy(const QString &text, bool (*drop)(QChar))
{
    qsizetype from = 0, to = text.size();
    while (from < to && drop(text.at(from)))
        ++from;
    while (to > from && drop(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// The id becomes the client key, whose form (milliseconds, "-", six hex digits) does not parse as
// a UUID. deleteSession depends on that to tell a local dictation from one listed by the service.
DictationSession sessionOf(const HistoryLine &line)
{
    DictationSession s;
    s.id = line.clientKey;
    s.startedAt = line.ts;
    s.kind = line.kind;
    s.app = line.app.value_or(QString());
    s.words = line.words;
    s.text = line.text.value_or(QString());
    // A missing app or text becomes an empty string above, so these two flags are what keeps
    // "absent" apart from "present but empty".
    s.appKnown = line.app.has_value();
    s.textKept = line.text.has_value();
    return s;
}

/// The date in the locale's own order for `skeleton` (ICU's pattern
/// generator), in `zone`.
QString formatSkeleton(const QDateTime &date, const QTimeZone &zone, const QLocale &locale, const char16_t *skeleton)
{
    const QByteArray localeId = locale.name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(localeId.constData(), &status), &udatpg_close);
    // ICU calls share one status and each step needs the result of the one before, so it is tested
    // after every call. Any failure falls back to the ISO date in the same zone, such as
    // 2024-05-07, so the caller still gets a usable label.
    if (U_FAILURE(status))
        return date.toTimeZone(zone).date().toString(Qt::ISODate);
    UChar pattern[128];
    // The -1 says that the skeleton ends with a null character. The returned length is passed on
    // to udat_open, so the pattern itself need not be null-terminated.
    const int32_t length = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skeleton), -1,
                                                 pattern, int32_t(std::size(pattern)), &status);
    if (U_FAILURE(status))
        return date.toTimeZone(zone).date().toString(Qt::ISODate);
    const QString zoneId = QString::fromLatin1(zone.id());
    // With UDAT_PATTERN for both styles, ICU uses the given pattern. The zone is passed explicitly
    // because the date goes in as UTC milliseconds, and ICU's default zone could put it on another
    // day than the one dayLabel worked out.
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, localeId.constData(), reinterpret_cast<const UChar *>(zoneId.utf16()),
                  int32_t(zoneId.size()), pattern, length, &status),
        &udat_close);
    if (U_FAILURE(status))
        return date.toTimeZone(zone).date().toString(Qt::ISODate);
    UChar out[256];
    const int32_t written =
        udat_format(format.get(), UDate(date.toMSecsSinceEpoch()), out, int32_t(std::size(out)), nullptr, &status);
    if (U_FAILURE(status))
        return date.toTimeZone(zone).date().toString(Qt::ISODate);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out), written);
}

} // namespace

// Each lambda holds its own copy of the client, so the operations do not depend on the argument
// staying alive. The deletes and word changes take no cancel token: once started, the store has no
// means of calling them off.
DictationStore::Operations DictationStore::Operations::fromApi(const APIClient &api)
{
    Operations ops;
    ops.stats = [api](QString range, CancelToken cancel) { return statsVia(api, std::move(range), cancel); };
    ops.sessions = [api](qint64 limit, std::optional<qint64> before, CancelToken cancel) {
        return sessionsVia(api, limit, before, cancel);
    };
    ops.dictionary = [api](CancelToken cancel) { return dictionaryVia(api, cancel); };
    ops.deleteSession = [api](QString id) { return deleteSessionVia(api, std::move(id)); };
    ops.deleteAll = [api] { return deleteAllVia(api); };
    ops.addTerm = [api](QString term, std::optional<QString> replacement) {
        return addTermVia(api, std::move(term), std::move(replacement));
    };
    ops.removeTerm = [api](QString id) { return removeTermVia(api, std::move(id)); };
    return ops;
}

DictationStore::DictationStore(std::optional<QList<DictationSession>> samples, Operations operations,
                               DictationForgetting forgetting, QObject *parent)
    : QObject(parent), m_samples(std::move(samples)), m_ops(std::move(operations)), m_forgetting(std::move(forgetting))
{
}

// Samples and local history do not count here. Every member read here must emit statsChanged when
// it changes, as that is the property's notify signal.
bool DictationStore::hasAny() const
{
    return (m_stats && m_stats->totals.sessions > 0) || !m_sessions.isEmpty() || m_streak > 0;
}

void DictationStore::setLoading(bool value)
{
    // exchange stores the new value before the comparison, so a slot run by the signal already
    // reads the new state, and setting the same value again emits nothing. The setters below
    // follow the same rule.
    if (std::exchange(m_loading, value) != value)
        emit loadingChanged();
}
void DictationStore::setLoaded(bool value)
{
    if (std::exchange(m_loaded, value) != value)
        emit loadedChanged();
}
void DictationStore::setDeletingAll(bool value)
{
    if (std::exchange(m_deletingAll, value) != value)
        emit deletingAllChanged();
}
void DictationStore::setStreak(qint64 value)
{
    if (std::exchange(m_streak, value) != value) {
        emit streakChanged();
        // hasAny also depends on the streak and is announced through statsChanged, so both signals
        // are needed.
        emit statsChanged();
    }
}
void DictationStore::setError(std::optional<QString> value)
{
    if (m_error != value) {
        m_error = std::move(value);
        emit errorChanged();
    }
}
void DictationStore::setAddError(std::optional<QString> value)
{
    if (m_addError != value) {
        m_addError = std::move(value);
        emit addErrorChanged();
    }
}
void DictationStore::setDeleteError(std::optional<QString> value)
{
    if (m_deleteError != value) {
        m_deleteError = std::move(value);
        emit deleteErrorChanged();
    }
}

void DictationStore::reload()
{
    spawn(refresh());
}

QCoro::Task<> DictationStore::refresh()
{
    // The flag is tested and set before the first wait, which on a single thread is enough to keep
    // two loads from overlapping. A caller that arrives during a load gets no second load and does
    // not wait for the first.
    if (m_loading || !m_ops.stats)
        co_return;
    setLoading(true);
    QPointer<DictationStore> self(this);
    CancelSource cancel;
    // All four go out at once; their answers are applied in this order.
    auto week = m_ops.stats(QString::fromLatin1("7d"), cancel.token());
    auto year = m_ops.stats(QString::fromLatin1("year"), cancel.token());
    auto page = m_ops.sessions(50, std::nullopt, cancel.token());
    auto words = m_ops.dictionary(cancel.token());
    std::exception_ptr failure;
    // Counts the answers received so far, so after a failure it is also the index of the request
    // that failed: 0 week, 1 year, 2 page, 3 words. It must go up right after each wait, before
    // the answer is applied.
    int step = 0;
    try {
        DictationStats weekAnswer = co_await std::move(week);
        step = 1;
        if (self) {
            self->m_stats = std::move(weekAnswer);
            emit self->statsChanged();
        }
        DictationStats yearAnswer = co_await std::move(year);
        step = 2;
        if (self) {
            self->m_year = std::move(yearAnswer);
            emit self->statsChanged();
            // An answer without a streak counts as 0, so an old value does not linger.
            self->setStreak(self->m_year->streak ? self->m_year->streak->current : 0);
        }
        DictationSessions pageAnswer = co_await std::move(page);
        step = 3;
        if (self) {
            self->m_sessions = std::move(pageAnswer.items);
            emit self->sessionsChanged();
            emit self->statsChanged();
        }
        DictionaryList wordsAnswer = co_await std::move(words);
        step = 4;
        if (self) {
            self->m_terms = std::move(wordsAnswer.items);
            emit self->termsChanged();
        }
    } catch (...) {
        // The exception is only saved here, because C++ does not allow co_await inside a catch
        // handler and the cleanup has to wait for the other requests. Answers applied before the
        // failure stay in place.
        failure = std::current_exception();
    }
    if (failure) {
        // The requests not yet awaited are called off and awaited.
        cancel.cancel();
        // Starts after the failed request, which has already been awaited. If the page fails, step
        // is 2 and just the words, index 3, are left; if the week fails, step is 0 and indexes 1
        // to 3 are awaited. Their own errors are dropped in favour of the first one. Loading stays
        // true until they have all ended, so a new load cannot run beside them.
        for (int i = step + 1; i < 4; ++i) {
            try {
                if (i == 1)
                    co_await std::move(year);
                else if (i == 2)
                    co_await std::move(page);
                else
                    co_await std::move(words);
            } catch (...) {
            }
        }
    }
    if (!self)
        co_return;
    if (!failure) {
        self->setLoaded(true);
        // A failure is shown only while no load has ever succeeded. After that the loaded flag
        // stays true, and a failed refresh keeps the earlier data without a message.
        self->setError(std::nullopt);
    } else if (!self->m_loaded) {
        self->setError(sentence(failure));
    }
    self->setLoading(false);
}

QCoro::Task<> DictationStore::loadLocal(DictationHistory &history)
{
    if (m_samples)
        co_return;
    QPointer<DictationStore> self(this);
    const QList<HistoryLine> lines = co_await history.recent(200);
    if (!self)
        co_return;
    QList<DictationSession> local;
    local.reserve(lines.size());
    for (const HistoryLine &line : lines)
        local.append(sessionOf(line));
    // The list is built in full and then swapped in, replacing the previous one, so running this
    // again does not add duplicates.
    self->m_local = std::move(local);
    emit self->sessionsChanged();
}

QList<DictationSession> DictationStore::pick(const std::optional<QList<DictationSession>> &samples,
                                             const QList<DictationSession> &local,
                                             const QList<DictationSession> &sessions)
{
    // The sources are alternatives and are never merged. Samples win even when their list is
    // empty; otherwise one local dictation is enough to hide the whole service page. Service
    // entries are filtered by kind here, while local ones come from recent(), which returns
    // "inserted" lines already.
    if (samples)
        return *samples;
    if (!local.isEmpty())
        return local;
    QList<DictationSession> inserted;
    for (const DictationSession &s : sessions)
        if (s.kind == QLatin1String("inserted"))
            inserted.append(s);
    return inserted;
}

QList<DictationStore::HistoryDay> DictationStore::group(const QList<DictationSession> &sessions, const QDateTime &now,
                                                        const QTimeZone &zone, const QLocale &locale)
{
    QList<HistoryDay> days;
    // Maps a day key to its position in days. Positions stay valid because sections are only
    // appended. Sessions of days A, B, A give two sections, A with two items and B with one, each
    // keeping the input order.
    QHash<QString, qsizetype> index;
    for (const DictationSession &s : sessions) {
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(s.startedAt, zone);
        const QDate day = date.date();
        const QString key = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, days.size());
            days.append(HistoryDay{key, dayLabel(date, now, zone, locale), {}});
        }
        days[*it].items.append(s);
    }
    return days;
}

QString DictationStore::dayLabel(const QDateTime &date, const QDateTime &now, const QTimeZone &zone,
                                 const QLocale &locale)
{
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today");
    // Comes before the year test, and addDays crosses month and year ends. With now on 1 January
    // 2025, 31 December 2024 is "Yesterday", while 30 December 2024 gets a date with its year. A
    // day after today also falls through to the date form.
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return formatSkeleton(date, zone, locale, day.year() == today.year() ? u"EdMMM" : u"yEdMMM");
}

// Local and service ids differ, so the pair is recognised by content. Times may be 1 ms apart:
// 1000 matches 1001 but not 1002. If several items fit, the first in the given order wins.
std::optional<QString> DictationStore::match(const DictationSession &session, const QList<DictationSession> &items)
{
    for (const DictationSession &item : items)
        if (std::abs(item.startedAt - session.startedAt) <= 1 && item.words == session.words
            && item.kind == session.kind)
            return item.id;
    return std::nullopt;
}

// Both lists are filtered before any signal goes out, so a slot does not see the entry gone from
// one and still in the other. statsChanged follows just the service list, because hasAny does not
// look at the local one.
void DictationStore::dropFromLists(const QString &id)
{
    auto drop = [&id](QList<DictationSession> &list) {
        return list.removeIf([&id](const DictationSession &s) { return s.id == id; }) > 0;
    };
    const bool local = drop(m_local);
    const bool remote = drop(m_sessions);
    if (local || remote)
        emit sessionsChanged();
    if (remote)
        emit statsChanged();
}

QCoro::Task<> DictationStore::deleteSession(DictationSession session)
{
    QPointer<DictationStore> self(this);
    // The entry disappears before the first wait, so the list reacts at once. The old delete
    // message is cleared here too, ahead of the steps that may set a new one.
    dropFromLists(session.id);
    setDeleteError(std::nullopt);
    // fromString gives a null UUID for text it cannot parse, which is how a client key ends up in
    // this branch. An id that does parse goes straight to the service, and the local history is
    // not touched.
    if (QUuid::fromString(session.id).isNull()) {
        // A dictation of this computer (or a sample): erase it here, then
        // find the service's copy by its time, words and kind.
        if (m_forgetting.forget) {
            auto forgetting = m_forgetting.forget(session.id);
            co_await std::move(forgetting);
        }
        if (!self)
            co_return;
        auto lookup = self->remoteId(session);
        const auto [found, id] = co_await std::move(lookup);
        if (!self)
            co_return;
        // Lookup::None needs no action and shows no message: the service answered, and no copy
        // matched.
        if (found == Lookup::Found) {
            auto deleting = self->deleteRemote(id);
            co_await std::move(deleting);
        } else if (found == Lookup::Failed) {
            self->setDeleteError(deletedHereOnly); // the service may still hold it
        }
    } else {
        auto deleting = deleteRemote(session.id);
        co_await std::move(deleting);
    }
    if (self)
        co_await self->refresh();
}

QCoro::Task<std::pair<DictationStore::Lookup, QString>> DictationStore::remoteId(DictationSession session)
{
    if (!m_ops.sessions)
        co_return std::make_pair(Lookup::None, QString());
    try {
        // match() accepts a copy stamped up to 1 ms later, so the bound lies 2 ms after the start.
        // For a dictation at 1000 the request says before 1002, which leaves 1001 below the bound.
        auto request = m_ops.sessions(5, session.startedAt + 2, CancelToken{});
        const DictationSessions answer = co_await std::move(request);
        if (const auto id = match(session, answer.items))
            co_return std::make_pair(Lookup::Found, *id);
        co_return std::make_pair(Lookup::None, QString());
    } catch (...) {
    }
    co_return std::make_pair(Lookup::Failed, QString());
}

QCoro::Task<> DictationStore::deleteRemote(QString id)
{
    if (!m_ops.deleteSession)
        co_return;
    QPointer<DictationStore> self(this);
    std::exception_ptr failure;
    try {
        auto request = m_ops.deleteSession(id);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // An error saying the dictation is not there counts as success. A message is set only for
    // other failures, and only while the store still exists.
    if (!failure || !self || alreadyGone(failure))
        co_return;
    self->setDeleteError(deletedHereOnly);
}

QCoro::Task<> DictationStore::deleteAll()
{
    // Without a service operation nothing happens at all, and local copies stay as well. The flag
    // set below also turns away a second call until the closing refresh has returned.
    if (m_deletingAll || !m_ops.deleteAll)
        co_return;
    setDeletingAll(true);
    setDeleteError(std::nullopt);
    QPointer<DictationStore> self(this);
    bool ok = false;
    try {
        co_await m_ops.deleteAll();
        ok = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!ok) {
        // The service is asked first: nothing here goes while it keeps its copies.
        self->setDeleteError(nothingDeleted);
        self->setDeletingAll(false);
        co_return;
    }
    if (self->m_forgetting.forgetAll)
        co_await self->m_forgetting.forgetAll();
    if (!self)
        co_return;
    // Clearing waits until both the service and the local erase are done, so a refused delete
    // leaves the lists as they were.
    self->m_local.clear();
    self->m_sessions.clear();
    emit self->sessionsChanged();
    emit self->statsChanged();
    co_await self->refresh();
    if (self)
        self->setDeletingAll(false);
}

QCoro::Task<bool> DictationStore::add(QString term, std::optional<QString> replacement)
{
    // The word loses line breaks at its ends, but the replacement below loses only blanks, so a
    // replacement of " \n" is sent as "\n" and not treated as empty. A replacement of blanks alone
    // is sent as none.
    const QString word = trimmedBy(term, &isBlankOrBreak);
    if (word.isEmpty() || !m_ops.addTerm)
        co_return false;
    std::optional<QString> with;
    if (replacement) {
        const QString trimmed = trimmedBy(*replacement, &isBlank);
        if (!trimmed.isEmpty())
            with = trimmed;
    }
    QPointer<DictationStore> self(this);
    std::exception_ptr failure;
    try {
        auto request = m_ops.addTerm(word, with);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the store gone there is no state left to update, but the caller still learns whether
    // the service took the word.
    if (!self)
        co_return !failure;
    if (failure) {
        const std::optional<int> status = serverStatus(failure);
        // An empty status equals neither number, so errors without a server status get the general
        // sentence.
        self->setAddError(status == 400 ? listFull : status == 409 ? alreadyKnown : sentence(failure));
        co_return false;
    }
    self->setAddError(std::nullopt);
    // The returned term is not inserted by hand; the word list is read again from the service.
    // That load's outcome does not change the result, which is true once the word was taken.
    co_await self->refresh();
    co_return true;
}

QCoro::Task<> DictationStore::removeTerm(DictionaryTerm term)
{
    QPointer<DictationStore> self(this);
    // Removed by id before the request goes out, so the word vanishes at once. The term is a
    // by-value copy, which keeps its id valid even if the caller passed an element of this very
    // list.
    if (m_terms.removeIf([&term](const DictionaryTerm &t) { return t.id == term.id; }) > 0)
        emit termsChanged();
    if (m_ops.removeTerm) {
        try {
            auto request = m_ops.removeTerm(term.id);
            co_await std::move(request);
        } catch (...) {
            // The refresh below brings the word back while the service keeps it.
        }
    }
    if (self)
        co_await self->refresh();
}

} // namespace Velto

#include "moc_DictationStore.cpp"
