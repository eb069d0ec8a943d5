/*
 * Sends dictated text to the polish service in chunks, waits for the answers within one time
 * budget and puts the text back together. `run` splits the text, starts one request per chunk
 * worth sending plus a budget timer, then suspends until something wakes it. Those coroutines
 * share a `RunState` with it: they leave answers or a flag there and call `wake`. The chunks must
 * join back to the exact input, because an answer replaces its chunk by index and the other chunks
 * stay as they were.
 */
#include "Features/Dictation/Format/Polish.h"

#include "Backend/APIError.h"
#include "Backend/Endpoints.h"
#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/Foundation/UnicodeText.h"
#include "Platform/Clock.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>

namespace Velto {

QString rawValue(PolishOutcome outcome)
{
    switch (outcome) {
    case PolishOutcome::ok: return QStringLiteral("ok");
    case PolishOutcome::unchanged: return QStringLiteral("unchanged");
    case PolishOutcome::timeout: return QStringLiteral("timeout");
    case PolishOutcome::offline: return QStringLiteral("offline");
    case PolishOutcome::error: return QStringLiteral("error");
    }
    return QStringLiteral("error");
}

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

bool isTerminator(const QString &c)
{
    // U+0964 is the danda, which ends a sentence in Devanagari.
    return c == u"." || c == u"!" || c == u"?" || c == u"\u0964";
}

bool isCloser(const QString &c)
{
    return c == u"\"" || c == u"'" || c == u")" || c == u"]" || c == u"\u201D" || c == u"\u2019";
}

bool isLineFeed(const QString &c)
{
    return c == u"\n";
}

// Where the run's coroutine waits for the next arrival, the budget or its
// caller's cancellation. Every waker resumes it from the event loop, never
// from inside another request's completion.
struct RunState {
    std::deque<std::pair<int, PolishAnswer>> arrived;
    bool timedOut = false;
    bool cancelled = false;
    std::coroutine_handle<> waiter;

    void wake()
    {
        // Clearing the handle first lets just one of several wakers schedule a resume; resuming
        // the same suspension twice is undefined behaviour. A wake with no waiter loses nothing,
        // since `run` looks at the queue and the flags before it suspends.
        if (auto h = std::exchange(waiter, {}))
            QTimer::singleShot(0, [h] { h.resume(); });
    }
};

struct NextEvent {
    RunState *state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

// Parameters are taken by value so that they live in this coroutine's frame: `run` does not await
// it and can end first, and the shared `state` keeps the queue alive until then.
QCoro::Task<> chunkRequest(APIClient api, QString chunk, PolishBody body, int index, CancelToken token,
                           std::shared_ptr<RunState> state, Polish::ArrivalSink arrival)
{
    PolishAnswer answer;
    try {
        const PolishResponse response = co_await api.send(Endpoints::dictationPolish<PolishResponse>(body), token);
        answer = Polish::answer(chunk, response);
    } catch (const Cancelled &) {
        answer.outcome = PolishOutcome::timeout;
    } catch (const APIError &e) {
        answer.outcome = e.kind() == APIError::Kind::Transport ? PolishOutcome::offline : PolishOutcome::error;
    } catch (const std::exception &) {
        answer.outcome = PolishOutcome::error;
    }
    // An aborted request is no answer: the run has moved on without it.
    if (token.isCancelled())
        co_return;
    // Queued before the wake, so the resumed loop finds it. The sink is told in arrival order,
    // which need not be chunk order.
    state->arrived.emplace_back(index, answer);
    if (arrival)
        arrival(index, answer);
    state->wake();
}

QCoro::Task<> budgetTimer(Platform::Clock *clock, int budgetMs, CancelToken token, std::shared_ptr<RunState> state)
{
    try {
        co_await clock->sleep(std::chrono::milliseconds(budgetMs), token);
    } catch (const Cancelled &) {
        co_return;
    }
    state->timedOut = true;
    state->wake();
}

QString logLine(qsizetype words, int chunks, const PolishResult &result)
{
    // `chunks` counts the chunks sent, not those split off. Outcome and model share one `arg`
    // call, so a percent sign in the model name is not taken for a placeholder.
    return QStringLiteral("polish words=%1 chunks=%2 ms=%3 budget=%4 outcome=%5 model=%6")
        .arg(words)
        .arg(chunks)
        .arg(result.elapsedMs)
        .arg(result.budgetMs)
        .arg(rawValue(result.outcome), result.model.value_or(QStringLiteral("-")));
}

} // namespace

Polish::Polish(APIClient api, Platform::Clock *clock, LogSink log)
    : m_api(std::move(api)), m_clock(clock), m_log(std::move(log))
{
    if (!m_log)
        m_log = [](const QString &) {};
}

// `log` is captured as a plain pointer and each run copies the sink, so the log must outlive this
// object and its runs.
Polish::Polish(APIClient api, Platform::Clock *clock, DictationLog *log)
    : Polish(std::move(api), clock, log ? LogSink([log](const QString &line) { log->append(line); }) : LogSink())
{
}

int Polish::budget(qsizetype words)
{
    // Up to 208 words the floor of 4000 holds; 300 words give 1500 + 3600 = 5100; from 375 words
    // on the ceiling of 6000 holds.
    const qint64 ms = 1500 + 12 * std::max<qint64>(0, words);
    return int(std::clamp<qint64>(ms, 4000, 6000));
}

// Each character goes into exactly one sentence, which is what lets the pieces join back. "Hi.
// Bye.\nOk" gives "Hi. ", "Bye.", "\n" and "Ok": spaces stay with the sentence before them, while
// a line feed closes whatever is open.
QStringList Polish::sentences(const QString &text)
{
    const QStringList chars = UnicodeText::characters(text);
    QStringList out;
    QString current;
    qsizetype i = 0;
    while (i < chars.size()) {
        const QString &c = chars.at(i);
        current += c;
        ++i;
        if (isLineFeed(c)) {
            out.append(std::exchange(current, {}));
            continue;
        }
        if (!isTerminator(c))
            continue;
        qsizetype j = i;
        while (j < chars.size() && isCloser(chars.at(j)))
            ++j;
        // `i` has not moved past the closers yet, so they are read again as ordinary characters.
        if (j < chars.size() && !UnicodeText::isWhitespace(chars.at(j)))
            continue; // as in 3.14: not the end of a sentence
        current += UnicodeText::joined(chars, i, j);
        i = j;
        while (i < chars.size() && UnicodeText::isWhitespace(chars.at(i)) && !chars.at(i).contains(u'\n'))
            current += chars.at(i++);
        out.append(std::exchange(current, {}));
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QStringList Polish::cut(const QString &sentence, int cap)
{
    QStringList rest = UnicodeText::characters(sentence);
    QStringList out;
    // With a cap below 1 the loop would take nothing off `rest` and never end.
    cap = std::max(cap, 1);
    while (rest.size() > cap) {
        // Looks back from the cap for white space and cuts just after it. With cap 5, "ab cdefg"
        // becomes "ab " and "cdefg"; a stretch with no white space is cut at the cap itself.
        qsizetype at = cap;
        while (at > 0 && !UnicodeText::isWhitespace(rest.at(at - 1)))
            --at;
        if (at == 0)
            at = cap;
        out.append(UnicodeText::joined(rest, 0, at));
        rest = rest.mid(at);
    }
    out.append(rest.join(QString()));
    return out;
}

QStringList Polish::split(const QString &text, int cap)
{
    if (UnicodeText::characters(text).size() <= cap)
        return {text};
    QStringList chunks;
    QString filling;
    qsizetype fillingSize = 0;
    auto close = [&] {
        if (!filling.isEmpty())
            chunks.append(std::exchange(filling, {}));
        fillingSize = 0;
    };
    // Fills each chunk with whole sentences while they fit. With cap 10, sentences of 4, 5 and 3
    // characters give chunks of 9 and 3. An overlong sentence first closes the chunk being filled,
    // to keep the order, and its pieces become chunks of their own.
    for (const QString &sentence : sentences(text)) {
        const qsizetype size = UnicodeText::characters(sentence).size();
        if (size > cap) {
            close();
            chunks.append(cut(sentence, cap));
            continue;
        }
        if (fillingSize + size > cap)
            close();
        filling += sentence;
        fillingSize += size;
    }
    close();
    if (chunks.isEmpty())
        return {text};
    return chunks;
}

// One improved chunk makes the whole run ok, even if others were late or failed. Without one, a
// missing answer counts as a timeout, and otherwise the first match in the order timeout, offline,
// error wins.
PolishOutcome Polish::combine(const QList<PolishAnswer> &answers, int sent, bool timedOut)
{
    auto any = [&](auto pred) { return std::any_of(answers.begin(), answers.end(), pred); };
    if (any([](const PolishAnswer &a) { return a.text.has_value(); }))
        return PolishOutcome::ok;
    if (timedOut || answers.size() < sent)
        return PolishOutcome::timeout;
    for (PolishOutcome o : {PolishOutcome::timeout, PolishOutcome::offline, PolishOutcome::error})
        if (any([o](const PolishAnswer &a) { return a.outcome == o; }))
            return o;
    return PolishOutcome::unchanged;
}

PolishOutcome Polish::outcome(const std::optional<QString> &reason, std::optional<bool> polished, bool changed)
{
    if (reason && *reason != QLatin1String("ok")) {
        const QString &r = *reason;
        if (r == QLatin1String("unchanged") || r == QLatin1String("no_ops") || r == QLatin1String("guard"))
            return PolishOutcome::unchanged;
        if (r == QLatin1String("llm_error") || r == QLatin1String("on_device_only"))
            return PolishOutcome::error;
        if (r == QLatin1String("timeout"))
            return PolishOutcome::timeout;
    }
    // Reached with no reason, "ok" or a reason not listed above: the service's own flag decides,
    // and without it whether the text differs.
    return polished.value_or(changed) ? PolishOutcome::ok : PolishOutcome::unchanged;
}

PolishAnswer Polish::answer(const QString &chunk, const PolishResponse &response)
{
    PolishAnswer a;
    a.model = response.model;
    a.markup = response.markup.value_or(false);
    a.serverMs = response.ms;
    if (isBlank(response.text)) {
        // A blank reply is a fault of the service, never an empty replacement.
        a.outcome = PolishOutcome::error;
        return a;
    }
    a.outcome = outcome(response.reason, response.polished, response.text != chunk);
    // Any other outcome drops the reply's text, so a "guard" reply leaves the chunk alone even
    // when its text differs.
    if (a.outcome == PolishOutcome::ok)
        a.text = response.text;
    return a;
}

PolishBody Polish::body(const QString &chunk, const PolishRequest &request, bool first)
{
    PolishBody b;
    b.text = chunk;
    b.romanize = request.romanize;
    b.fixGrammar = request.fixGrammar;
    b.modeKey = request.modeKey;
    b.directives = request.directives;
    if (request.surface)
        b.surface = rawValue(*request.surface);
    b.languages = request.languages.value_or(QStringList{});
    b.scripts = request.scripts;
    b.accepts = request.accepts;
    b.context = request.context;
    if (!request.spellings.isEmpty())
        b.spellings = request.spellings;
    if (first)
        b.rawDraft = request.rawDraft;
    b.stt = request.stt;
    return b;
}

QCoro::Task<PolishResult> Polish::run(QString text, PolishRequest request, CancelToken cancel) const
{
    cancel.throwIfCancelled();
    // Copied before the first suspension, so the rest of the run does not use this object's
    // members and a sink set later does not affect it.
    APIClient api = m_api;
    Platform::Clock *clock = m_clock;
    LogSink log = m_log;
    ArrivalSink arrival = m_arrival;

    const qint64 start = clock->continuousMs();
    const qsizetype words = std::max<qsizetype>(0, LanguageProfile::defaultProfile().countWords(text));
    const int budgetMs = request.budgetMs.value_or(budget(words));

    PolishResult result;
    result.text = text;
    result.budgetMs = budgetMs;
    if (isBlank(text))
        co_return result;

    QStringList chunks = split(text, chunkCap);
    QList<int> sent;
    // Chunks that are not sent keep their place in `chunks`, so the final join still puts them
    // back. `sent` holds indices into that list.
    for (int i = 0; i < chunks.size(); ++i)
        if (!isBlank(chunks.at(i)) && UnicodeText::characters(chunks.at(i)).size() <= chunkCap)
            sent.append(i);
    if (sent.isEmpty())
        co_return result;

    auto state = std::make_shared<RunState>();
    // A separate source lets the run stop its own requests and timer without cancelling the
    // caller's token. The hook refers to `work`, which is declared first and therefore destroyed
    // last.
    CancelSource work;
    CancelHookScope onCallerCancel(cancel, [state, &work] {
        state->cancelled = true;
        work.cancel();
        state->wake();
    });
    for (int i : sent)
        spawn(chunkRequest(api, chunks.at(i), body(chunks.at(i), request, i == sent.first()), i, work.token(), state,
                           arrival));
    spawn(budgetTimer(clock, budgetMs, work.token(), state));

    QList<PolishAnswer> answers;
    bool anyText = false;
    while (answers.size() < sent.size()) {
        // Queued answers are taken before the flags are looked at, so one that came in just before
        // the run resumed from a timeout still counts.
        if (!state->arrived.empty()) {
            auto [index, answer] = std::move(state->arrived.front());
            state->arrived.pop_front();
            if (answer.text) {
                chunks[index] = *answer.text;
                anyText = true;
            }
            answers.append(std::move(answer));
            continue;
        }
        if (state->cancelled)
            break;
        if (state->timedOut)
            break;
        co_await NextEvent{state.get()};
    }
    // Judged by missing answers, not by the flag: the timer may fire while the last answer is
    // already queued. With 2 of 3 answers in, this is true, yet the outcome is ok if either
    // brought text.
    const bool timedOut = answers.size() < sent.size();
    // Ends the budget timer, and aborts the requests still out after a timeout.
    work.cancel();
    // Checked after the loop too, so a cancelled run throws even when every answer has arrived.
    if (state->cancelled)
        throw Cancelled();

    if (anyText)
        result.text = chunks.join(QString());
    result.outcome = combine(answers, int(sent.size()), timedOut);
    result.elapsedMs = std::max<qint64>(0, clock->continuousMs() - start);
    // Answers are in arrival order, so the model is the first one to arrive. Chunks run side by
    // side, so server time is the longest, not the sum: 300 and 450 give 450.
    for (const PolishAnswer &a : answers) {
        if (!result.model && a.model)
            result.model = a.model;
        if (a.text && a.markup)
            result.markup = true;
        if (a.serverMs && (!result.serverMs || *a.serverMs > *result.serverMs))
            result.serverMs = a.serverMs;
    }
    log(logLine(words, int(sent.size()), result));
    co_return result;
}

} // namespace Velto
