/*
 * Keeps a trace of dictations in trace.jsonl, one JSON object per line, and converts the trace
 * types to and from JSON. The public operations hand closures to m_executor, where appendNow(),
 * linesNow() and rewriteNow() do the file work and keep m_count, a cached line count that decides
 * when to trim. Reading skips lines that do not decode, while a rewrite carries them over byte for
 * byte. Transforms passed to rewrite() change or drop single lines, for example to forget text or
 * a whole dictation.
 */
#include "Features/Dictation/Records/DictationTrace.h"

#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Records/DictationHistory.h"

#include <QtCore/QJsonDocument>

namespace Velto {

using Json::optional;
using Json::required;

namespace {
// In all three overloads an empty optional leaves its key out instead of writing null.
void put(QJsonObject &o, const QString &key, const std::optional<QString> &v)
{
    if (v)
        o.insert(key, *v);
}
void put(QJsonObject &o, const QString &key, const std::optional<qint64> &v)
{
    if (v)
        o.insert(key, *v);
}
void put(QJsonObject &o, const QString &key, const std::optional<bool> &v)
{
    if (v)
        o.insert(key, *v);
}

// Splits at line feeds, skips empty pieces and keeps a last piece that has no line feed: "a\n\nb"
// gives "a" and "b". The views point into `bytes`, which must outlive them.
QList<QByteArrayView> pieces(const QByteArray &bytes)
{
    QList<QByteArrayView> out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (end > start)
            out.append(QByteArrayView(bytes.constData() + start, end - start));
        start = end + 1;
    }
    return out;
}

// SttInfo is written in the trace with sorted keys like the rest of the line.
QJsonObject sttObject(const SttInfo &s)
{
    QJsonObject o;
    put(o, QStringLiteral("assemblyMs"), s.assemblyMs);
    put(o, QStringLiteral("deepgramMs"), s.deepgramMs);
    put(o, QStringLiteral("trigger"), s.trigger);
    put(o, QStringLiteral("winner"), s.winner);
    return o;
}
} // namespace

// Each name is both a struct field and its JSON key, and both lists serve writing and reading. A
// name added here needs a field of that name; renaming one changes the key, so values in existing
// lines are no longer found.
#define VELTO_TIMINGS(X)                                                                                               \
    X(cloudFinalAfterKeyUp)                                                                                            \
    X(draftFinish) X(endTurn) X(gateOpen) X(keyUpToInserted) X(polish) X(polishServer) X(socketOpen) X(token) X(warm)
#define VELTO_TEXTS(X) X(cloudFormatted) X(cloudRaw) X(draftFormatted) X(draftRaw) X(polished) X(typed)

QJsonObject TraceTimings::toJson() const
{
    QJsonObject o;
// X is defined just for this expansion and removed again, because the same list is expanded with
// another X in fromJson(). Here X(warm) becomes put(o, "warm", warm).
#define X(name) put(o, QStringLiteral(#name), name);
    VELTO_TIMINGS(X)
#undef X
    return o;
}

TraceTimings TraceTimings::fromJson(const QJsonObject &o)
{
    TraceTimings t;
#define X(name) t.name = optional<qint64>(o, QStringLiteral(#name));
    VELTO_TIMINGS(X)
#undef X
    return t;
}

QJsonObject TraceText::toJson() const
{
    QJsonObject o;
#define X(name) put(o, QStringLiteral(#name), name);
    VELTO_TEXTS(X)
#undef X
    return o;
}

TraceText TraceText::fromJson(const QJsonObject &o)
{
    TraceText t;
#define X(name) t.name = optional<QString>(o, QStringLiteral(#name));
    VELTO_TEXTS(X)
#undef X
    return t;
}

QJsonObject TraceInput::toJson() const
{
    return {{QStringLiteral("bluetooth"), bluetooth},
            {QStringLiteral("name"), name},
            {QStringLiteral("sampleRate"), sampleRate},
            {QStringLiteral("transport"), transport}};
}

TraceInput TraceInput::fromJson(const QJsonObject &o)
{
    // The values are positional, so they have to follow the order of the members of TraceInput.
    return {required<bool>(o, QStringLiteral("bluetooth")), required<QString>(o, QStringLiteral("name")),
            required<qint64>(o, QStringLiteral("sampleRate")), required<QString>(o, QStringLiteral("transport"))};
}

// Keys inserted without a condition here are the ones fromJson() requires, so the two must change
// together. QJsonObject sorts its keys, so the order of the inserts does not affect the line.
QJsonObject TraceLine::toJson() const
{
    QJsonObject o;
    put(o, QStringLiteral("app"), app);
    put(o, QStringLiteral("appClass"), appClass);
    // The key differs from the field name; fromJson() reads appId back from the same "bundleId".
    put(o, QStringLiteral("bundleId"), appId);
    o.insert(QStringLiteral("clientKey"), clientKey);
    o.insert(QStringLiteral("cloudComplete"), cloudComplete);
    put(o, QStringLiteral("cloudOff"), cloudOff);
    o.insert(QStringLiteral("cloudPass"), cloudPass);
    o.insert(QStringLiteral("cloudTurns"), cloudTurns);
    if (input)
        o.insert(QStringLiteral("input"), input->toJson());
    put(o, QStringLiteral("insertMethod"), insertMethod);
    put(o, QStringLiteral("insertVerified"), insertVerified);
    o.insert(QStringLiteral("language"), language);
    put(o, QStringLiteral("modeKey"), modeKey);
    o.insert(QStringLiteral("output"), output);
    o.insert(QStringLiteral("path"), path);
    put(o, QStringLiteral("polishModel"), polishModel);
    put(o, QStringLiteral("polishOutcome"), polishOutcome);
    put(o, QStringLiteral("polishSpeculative"), polishSpeculative);
    put(o, QStringLiteral("reconcile"), reconcile);
    if (stt)
        o.insert(QStringLiteral("stt"), sttObject(*stt));
    // Written even when no text is set, as an empty object, so a stripped line still has the key
    // fromJson() requires.
    o.insert(QStringLiteral("text"), text.toJson());
    o.insert(QStringLiteral("timings"), timings.toJson());
    o.insert(QStringLiteral("ts"), ts);
    put(o, QStringLiteral("url"), url);
    return o;
}

TraceLine TraceLine::fromJson(const QJsonObject &o)
{
    TraceLine l;
    l.app = optional<QString>(o, QStringLiteral("app"));
    l.appClass = optional<QString>(o, QStringLiteral("appClass"));
    l.appId = optional<QString>(o, QStringLiteral("bundleId"));
    l.clientKey = required<QString>(o, QStringLiteral("clientKey"));
    l.cloudComplete = required<bool>(o, QStringLiteral("cloudComplete"));
    l.cloudOff = optional<QString>(o, QStringLiteral("cloudOff"));
    l.cloudPass = required<bool>(o, QStringLiteral("cloudPass"));
    l.cloudTurns = required<qint64>(o, QStringLiteral("cloudTurns"));
    l.input = optional<TraceInput>(o, QStringLiteral("input"));
    l.insertMethod = optional<QString>(o, QStringLiteral("insertMethod"));
    l.insertVerified = optional<bool>(o, QStringLiteral("insertVerified"));
    l.language = required<QString>(o, QStringLiteral("language"));
    l.modeKey = optional<QString>(o, QStringLiteral("modeKey"));
    l.output = required<QString>(o, QStringLiteral("output"));
    l.path = required<QString>(o, QStringLiteral("path"));
    l.polishModel = optional<QString>(o, QStringLiteral("polishModel"));
    l.polishOutcome = optional<QString>(o, QStringLiteral("polishOutcome"));
    l.polishSpeculative = optional<QString>(o, QStringLiteral("polishSpeculative"));
    l.reconcile = optional<QString>(o, QStringLiteral("reconcile"));
    // Read through SttInfo's own conversion but written by sttObject() above, so the keys of the
    // two have to agree.
    l.stt = optional<SttInfo>(o, QStringLiteral("stt"));
    l.text = required<TraceText>(o, QStringLiteral("text"));
    l.timings = required<TraceTimings>(o, QStringLiteral("timings"));
    l.ts = required<qint64>(o, QStringLiteral("ts"));
    l.url = optional<QString>(o, QStringLiteral("url"));
    return l;
}

// Drops the texts and the url only. The key, time, app, timings and outcomes stay, so the line can
// still be found and measured.
TraceLine TraceLine::stripped() const
{
    TraceLine l = *this;
    l.text = TraceText{};
    l.url.reset();
    return l;
}

DictationTrace::DictationTrace(DictationFiles files, std::shared_ptr<Platform::FileIo> io, DictationLog *log)
    : m_files(std::move(files)), m_path(m_files.root() + QStringLiteral("/trace.jsonl")),
      m_io(io ? std::move(io) : std::make_shared<Platform::PosixFileIo>()), m_log(log)
{
}

DictationTrace::~DictationTrace() = default;

std::optional<QByteArray> DictationTrace::encode(const TraceLine &line)
{
    // Compact output escapes line breaks inside strings, so a record takes exactly one line and
    // splitting at line feeds is enough to read it back.
    return escapeSlashes(QJsonDocument(line.toJson()).toJson(QJsonDocument::Compact));
}

// Broken JSON, a value that is not an object and a field that fails to convert all give nullopt,
// so one bad line does not stop a whole read.
std::optional<TraceLine> DictationTrace::decode(QByteArrayView bytes)
{
    try {
        const QJsonValue value = Json::parse(bytes.toByteArray());
        if (!value.isObject())
            return std::nullopt;
        return TraceLine::fromJson(value.toObject());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<qint64> DictationTrace::count() const
{
    // Read between operations only (tests): the executor is idle then.
    return m_count;
}

void DictationTrace::appendNow(const TraceLine &line, bool keepText)
{
    // Stripped before encoding, so with keepText off the words are not written to the file even
    // for a moment.
    const std::optional<QByteArray> encoded = encode(keepText ? line : line.stripped());
    if (!encoded)
        return;
    logAppend(QStringLiteral("trace"), m_io->append(m_path, *encoded + '\n'), m_log);
    // The first append counts the line feeds in the file, which already include the line just
    // written, so nothing is added. Later appends add one without reading the file again.
    if (!m_count) {
        const std::optional<QByteArray> all = m_io->readAll(m_path);
        m_count = all ? all->count('\n') : 0;
    } else {
        *m_count += 1;
    }
    if (*m_count >= trimAt)
        trimNow();
}

void DictationTrace::trimNow()
{
    const std::optional<QByteArray> all = m_io->readAll(m_path);
    // The count stays at or above the limit, so the next append tries the trim again.
    if (!all)
        return;
    const QList<QByteArrayView> kept = pieces(*all);
    // m_count may include empty lines, which pieces() leaves out. If too few real lines remain,
    // only the count is corrected and the file stays as it is.
    if (kept.size() < trimAt) {
        m_count = kept.size();
        return;
    }
    QByteArray out;
    // Keeps the newest lines, at the end of the file: with 10 pieces and 4 to keep, `i` would
    // start at 6. keepAfterTrim must not exceed trimAt, or the start would be negative.
    for (qsizetype i = kept.size() - keepAfterTrim; i < kept.size(); ++i) {
        out.append(kept.at(i).data(), kept.at(i).size());
        out.append('\n');
    }
    m_io->replaceAtomically(m_path, out);
    m_count = keepAfterTrim;
}

QList<TraceLine> DictationTrace::linesNow()
{
    const std::optional<QByteArray> all = m_io->readAll(m_path);
    if (!all)
        return {};
    QList<TraceLine> out;
    for (QByteArrayView piece : pieces(*all))
        if (std::optional<TraceLine> line = decode(piece))
            out.append(std::move(*line));
    return out;
}

// Runs the transform over each line that decodes: nullopt drops it, an equal line keeps its
// original bytes, a different one is encoded anew.
void DictationTrace::rewriteNow(const Transform &transform)
{
    const std::optional<QByteArray> all = m_io->readAll(m_path);
    if (!all)
        return;
    const QList<QByteArrayView> parts = pieces(*all);
    if (parts.isEmpty())
        return;
    QByteArray out;
    bool changed = false;
    qint64 kept = 0;
    for (QByteArrayView piece : parts) {
        QByteArrayView bytes = piece;
        // Declared outside the branches because `bytes` may point into it until the append below.
        std::optional<QByteArray> encoded;
        if (std::optional<TraceLine> line = decode(piece)) {
            std::optional<TraceLine> next = transform(*line);
            if (!next) {
                changed = true;
                continue;
            }
            if (!(*next == *line)) {
                encoded = encode(*next);
                if (encoded) {
                    bytes = *encoded;
                    changed = true;
                }
            }
        }
        out.append(bytes.data(), bytes.size());
        out.append('\n');
        ++kept;
    }
    // Without a change the file is not written at all, so repeating the same transform costs only
    // the read.
    if (!changed)
        return;
    // When every line was dropped this leaves an empty file and a count of 0.
    m_io->replaceAtomically(m_path, out);
    m_count = kept;
}

// Not a coroutine, so the work is submitted at the call itself and not when the task is awaited.
// The closure owns the line but only borrows `this`, which must live until it has run.
QCoro::Task<> DictationTrace::append(TraceLine line, bool keepText)
{
    return Platform::awaited(
        m_executor.submit([this, line = std::move(line), keepText] { appendNow(line, keepText); }));
}

QCoro::Task<QList<TraceLine>> DictationTrace::lines()
{
    return Platform::awaited(m_executor.submit([this] { return linesNow(); }));
}

// Shows the last line that decodes, which need not be the last in the file. It is encoded again
// from the fields, so keys TraceLine does not know are missing.
QCoro::Task<std::optional<QString>> DictationTrace::lastPretty()
{
    return Platform::awaited(m_executor.submit([this]() -> std::optional<QString> {
        const QList<TraceLine> all = linesNow();
        if (all.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(QJsonDocument(all.last().toJson()).toJson(QJsonDocument::Indented));
    }));
}

QCoro::Task<> DictationTrace::rewrite(Transform transform)
{
    return Platform::awaited(m_executor.submit([this, transform = std::move(transform)] { rewriteNow(transform); }));
}

QCoro::Task<> DictationTrace::erase()
{
    return Platform::awaited(m_executor.submit([this] {
        m_io->remove(m_path);
        // Zero and not unset, so the next append counts up to 1 without reading the file.
        m_count = 0;
    }));
}

// The cutoff itself is kept: at 1000, a line with ts 999 loses its text and one with 1000 does
// not. A line that was stripped before comes back equal, so it causes no new write.
DictationTrace::Transform DictationTrace::forgetTextBefore(qint64 cutoffMs)
{
    return [cutoffMs](const TraceLine &line) -> std::optional<TraceLine> {
        return line.ts < cutoffMs ? line.stripped() : line;
    };
}

DictationTrace::Transform DictationTrace::forgetDictation(const QString &clientKey)
{
    // Captures the key by value, since the transform runs later on the executor, when the caller's
    // string may be gone. Each line with that key is dropped, not just the first.
    return [clientKey](const TraceLine &line) -> std::optional<TraceLine> {
        if (line.clientKey == clientKey)
            return std::nullopt;
        return line;
    };
}

} // namespace Velto
