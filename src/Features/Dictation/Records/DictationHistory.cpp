/*
 * Keeps the dictation history as one JSON object per line: it appends at the end, reads the newest
 * entries from the tail and rewrites the whole file through a caller's transform. append(),
 * recent(), rewrite() and erase() each submit their file work to m_executor and return a task.
 * encode() spells a line and decode() reads it, trying QuickLine first and then Qt's JSON parser,
 * so the key names in encode() and QuickLine have to stay in step. Edits are not made in place:
 * markEdited() appends a further line with the same clientKey.
 */
#include "Features/Dictation/Records/DictationHistory.h"

#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Foundation/DictationLog.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringDecoder>

#include <algorithm>

namespace Velto {

// In JSON text a slash occurs only inside strings, so a plain replace keeps it valid: a/b becomes
// a\/b. Apply it once only, since a second pass gives a\\/b, which reads as a backslash and then a
// slash.
QByteArray escapeSlashes(QByteArray json)
{
    return json.replace("/", "\\/");
}

bool logAppend(const QString &what, const Platform::AppendResult &result, DictationLog *log)
{
    if (!result.opened()) {
        if (log)
            log->append(what + QStringLiteral(" open failed errno=") + QString::number(result.openErrno));
        return false;
    }
    if (result.written < result.total) {
        // arg() fills in the numbers before what is put in front, so a percent sign in what can't
        // be taken for a placeholder. The result looks like "history short write 40/212".
        if (log)
            log->append(what + QStringLiteral(" short write %1/%2").arg(result.written).arg(result.total));
        return false;
    }
    return true;
}

DictationHistory::DictationHistory(DictationFiles files, std::shared_ptr<Platform::FileIo> io, DictationLog *log)
    : m_files(std::move(files)), m_path(m_files.root() + QStringLiteral("/history.jsonl")),
      m_io(io ? std::move(io) : std::make_shared<Platform::PosixFileIo>()), m_log(log)
{
}

DictationHistory::~DictationHistory() = default;

namespace {

char hexDigit(uint v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

char *escapedUnit(char *c, char16_t u)
{
    *c++ = '\\';
    *c++ = 'u';
    *c++ = hexDigit((u >> 12) & 0xf);
    *c++ = hexDigit((u >> 8) & 0xf);
    *c++ = hexDigit((u >> 4) & 0xf);
    *c++ = hexDigit(u & 0xf);
    return c;
}

// A JSON string as the library's writer spells it (short escapes, other
// controls as lower-case \u00xx, the rest UTF-8, a lone surrogate as \uxxxx),
// with "/" written as "\/". Written through a cursor: this runs for every
// line of a rewrite.
void appendString(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6 + 2);
    char *c = out.data() + start;
    *c++ = '"';
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\' && u != '/') {
                *c++ = char(u);
                continue;
            }
            *c++ = '\\';
            switch (u) {
            case '"': *c++ = '"'; break;
            case '\\': *c++ = '\\'; break;
            case '/': *c++ = '/'; break;
            case 0x8: *c++ = 'b'; break;
            case 0xc: *c++ = 'f'; break;
            case 0xa: *c++ = 'n'; break;
            case 0xd: *c++ = 'r'; break;
            case 0x9: *c++ = 't'; break;
            default:
                *c++ = 'u';
                *c++ = '0';
                *c++ = '0';
                *c++ = hexDigit(u >> 4);
                *c++ = hexDigit(u & 0xf);
            }
        } else if (u < 0x800) {
            *c++ = char(0xc0 | (u >> 6));
            *c++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // The two halves become one code point and four UTF-8 bytes: d83d de00 is U+1F600,
            // written f0 9f 98 80. The increment consumes the second half, so the loop doesn't
            // meet it again as a lone one.
            const char32_t cp = QChar::surrogateToUcs4(u, *p++);
            *c++ = char(0xf0 | (cp >> 18));
            *c++ = char(0x80 | ((cp >> 12) & 0x3f));
            *c++ = char(0x80 | ((cp >> 6) & 0x3f));
            *c++ = char(0x80 | (cp & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            c = escapedUnit(c, u);
        } else {
            *c++ = char(0xe0 | (u >> 12));
            *c++ = char(0x80 | ((u >> 6) & 0x3f));
            *c++ = char(0x80 | (u & 0x3f));
        }
    }
    *c++ = '"';
    out.truncate(c - out.data());
}

void appendKey(QByteArray &out, const char *key)
{
    // out already holds the opening brace, so a size of 1 means no member yet and no comma. The
    // key is copied as it stands and must need no escaping.
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void appendText(QByteArray &out, const char *key, const QString &value)
{
    appendKey(out, key);
    appendString(out, value);
}

void appendText(QByteArray &out, const char *key, const std::optional<QString> &value)
{
    // Without a value the key is left out altogether, not written as null; a string that is set
    // but empty still appears as "".
    if (value)
        appendText(out, key, *value);
}

void appendNumber(QByteArray &out, const char *key, qint64 value)
{
    appendKey(out, key);
    out += QByteArray::number(value);
}

} // namespace

std::optional<QByteArray> DictationHistory::encode(const HistoryLine &line)
{
    // Written by hand: the history is rewritten whole, line by line, and the
    // general ordered writer costs a document per value.
    QByteArray out;
    out.reserve(256 + (line.text ? line.text->size() * 2 : 0));
    out += '{';
    appendNumber(out, "ts", line.ts);
    appendText(out, "kind", line.kind);
    appendText(out, "clientKey", line.clientKey);
    appendText(out, "method", line.method);
    appendText(out, "source", line.source);
    appendText(out, "correction", line.correction);
    appendText(out, "app", line.app);
    appendText(out, "bundleId", line.appId);
    appendText(out, "windowTitle", line.windowTitle);
    appendText(out, "modeKey", line.modeKey);
    appendText(out, "language", line.language);
    appendNumber(out, "chars", line.chars);
    appendNumber(out, "words", line.words);
    appendNumber(out, "durationMs", line.durationMs);
    appendNumber(out, "captures", line.captures);
    appendNumber(out, "correctedChars", line.correctedChars);
    appendText(out, "text", line.text);
    out += '}';
    return out;
}

namespace {

// A quick reader for the lines this program writes: one flat object of
// strings, integers and nulls. It answers only when it is sure the general
// reader would give the same line; anything else (escapes by code point,
// booleans, nesting, fractions, duplicate keys, a missing key, a wrong type)
// goes to the general reader, which has the last word.
class QuickLine {
public:
    explicit QuickLine(QByteArrayView bytes) : p(bytes.data()), end(bytes.data() + bytes.size()) {}

    // Goes through key, colon, value and comma in one pass, filling line on the way. An empty
    // result means undecided, not invalid. A helper that fails may leave p anywhere, because
    // reading stops there.
    std::optional<HistoryLine> read()
    {
        HistoryLine line;
        unsigned seen = 0;
        skip();
        if (!take('{'))
            return std::nullopt;
        skip();
        if (at('}'))
            return std::nullopt;
        for (;;) {
            skip();
            std::optional<QByteArrayView> key = plainKey();
            if (!key)
                return std::nullopt;
            skip();
            if (!take(':'))
                return std::nullopt;
            skip();
            const int index = keyIndex(*key);
            if (index >= 0) {
                // seen has one bit for each known key, so a repeat shows: ts has index 0, and a
                // second ts finds bit 0 already set. Unknown keys have index -1 and are not
                // tracked.
                if (seen & (1u << index))
                    return std::nullopt;
                seen |= 1u << index;
            }
            // The first character picks the type. Whatever is neither a quote nor an n goes to
            // integer(), which finds no digit in true, { or [ and so refuses them.
            if (at('"')) {
                std::optional<QString> value = string();
                if (!value || !store(line, index, std::move(*value)))
                    return std::nullopt;
            } else if (at('n')) {
                if (!literal("null") || !storeNull(index))
                    return std::nullopt;
            } else {
                std::optional<qint64> value = integer();
                if (!value || !store(line, index, *value))
                    return std::nullopt;
            }
            skip();
            if (take(','))
                continue;
            if (!take('}'))
                return std::nullopt;
            break;
        }
        skip();
        if (p != end)
            return std::nullopt;
        // ts, kind, clientKey and the five counts are required.
        constexpr unsigned required = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 11) | (1u << 12) | (1u << 13)
                                      | (1u << 14) | (1u << 15);
        // A required key set to null has its seen bit too, so nulls needs its own test:
        // "chars":null sets bit 11 in both and is turned down here.
        if ((seen & required) != required || (nulls & required))
            return std::nullopt;
        return line;
    }

private:
    // The position is also the bit in seen and nulls, and the number that isText() and both
    // store() overloads go by, so an entry can't be moved or inserted without changing those.
    static int keyIndex(QByteArrayView key)
    {
        static const char *const keys[] = {"ts",          "kind",       "clientKey", "method",
                                           "source",      "correction", "app",       "bundleId",
                                           "windowTitle", "modeKey",    "language",  "chars",
                                           "words",       "durationMs", "captures",  "correctedChars",
                                           "text"};
        for (int i = 0; i < 17; ++i)
            if (key == QByteArrayView(keys[i]))
                return i;
        return -1;
    }
    static bool isText(int index) { return (index >= 1 && index <= 10) || index == 16; }

    // The value of an unknown key is dropped and counts as success. Text for a number key, such as
    // "ts":"5", returns false and ends the quick read.
    bool store(HistoryLine &l, int index, QString value)
    {
        if (index < 0)
            return true;
        if (!isText(index))
            return false;
        switch (index) {
        case 1: l.kind = std::move(value); break;
        case 2: l.clientKey = std::move(value); break;
        case 3: l.method = std::move(value); break;
        case 4: l.source = std::move(value); break;
        case 5: l.correction = std::move(value); break;
        case 6: l.app = std::move(value); break;
        case 7: l.appId = std::move(value); break;
        case 8: l.windowTitle = std::move(value); break;
        case 9: l.modeKey = std::move(value); break;
        case 10: l.language = std::move(value); break;
        case 16: l.text = std::move(value); break;
        }
        return true;
    }
    bool store(HistoryLine &l, int index, qint64 value)
    {
        switch (index) {
        case -1: return true;
        case 0: l.ts = value; return true;
        case 11: l.chars = value; return true;
        case 12: l.words = value; return true;
        case 13: l.durationMs = value; return true;
        case 14: l.captures = value; return true;
        case 15: l.correctedChars = value; return true;
        default: return false;
        }
    }
    bool storeNull(int index)
    {
        if (index >= 0)
            nulls |= 1u << index;
        return true;
    }

    void skip()
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool at(char c) const { return p != end && *p == c; }
    bool take(char c)
    {
        if (!at(c))
            return false;
        ++p;
        return true;
    }
    bool literal(const char *word)
    {
        for (; *word; ++word, ++p)
            if (p == end || *p != *word)
                return false;
        return true;
    }
    // Fifteen digits stay below 2 to the power of 53, so a parser that holds numbers as doubles
    // gets the same value. 007 is refused because JSON allows no leading zeros, and a lone minus
    // because no digit follows.
    std::optional<qint64> integer()
    {
        const char *start = p;
        bool negative = take('-');
        const char *digits = p;
        qint64 value = 0;
        while (p != end && *p >= '0' && *p <= '9') {
            // Past 15 digits the general reader decides; stop adding before the value can overflow.
            if (p - digits < 15)
                value = value * 10 + (*p - '0');
            ++p;
        }
        const qsizetype count = p - digits;
        // Fractions, exponents, leading zeros and huge numbers: the general reader.
        if (count == 0 || count > 15 || (count > 1 && *digits == '0'))
            return std::nullopt;
        if (p != end && (*p == '.' || *p == 'e' || *p == 'E'))
            return std::nullopt;
        Q_UNUSED(start);
        return negative ? -value : value;
    }
    std::optional<QByteArray> rawString()
    {
        if (!take('"'))
            return std::nullopt;
        QByteArray out;
        // run marks the start of the stretch not yet copied. Reading "a\tb" copies a at the
        // backslash, adds a tab, restarts run at b and copies b at the closing quote.
        const char *run = p;
        while (p != end) {
            const char c = *p;
            if (c == '"') {
                if (out.isEmpty()) {
                    out = QByteArray(run, p - run);
                    ++p;
                    return out;
                }
                out.append(run, p - run);
                ++p;
                return out;
            }
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and be refused as control characters.
            if (uchar(c) < 0x20)
                return std::nullopt;
            if (c == '\\') {
                out.append(run, p - run);
                if (++p == end)
                    return std::nullopt;
                switch (*p) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: return std::nullopt; // \u and anything else
                }
                run = ++p;
                continue;
            }
            ++p;
        }
        return std::nullopt;
    }
    // A key without escapes, as a view into the line.
    std::optional<QByteArrayView> plainKey()
    {
        if (!take('"'))
            return std::nullopt;
        const char *start = p;
        while (p != end && *p != '"') {
            if (*p == '\\' || uchar(*p) < 0x20)
                return std::nullopt;
            ++p;
        }
        if (p == end)
            return std::nullopt;
        const QByteArrayView key(start, p++ - start);
        // An unknown key is skipped, yet it must still be text, as the general reader insists.
        if (!key.isValidUtf8())
            return std::nullopt;
        return key;
    }
    std::optional<QString> string()
    {
        const char *start = p + 1;
        std::optional<QByteArray> raw = rawString();
        if (!raw)
            return std::nullopt;
        Q_UNUSED(start);
        bool ascii = true;
        for (char c : std::as_const(*raw))
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii)
            return QString::fromLatin1(*raw);
        // Stateless makes a sequence cut off at the end an error, instead of something held back
        // for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(*raw);
        // The decoder does its work when its result is turned into a QString, so the error can be
        // asked for only after that.
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }

    const char *p;
    const char *end;
    unsigned nulls = 0;
};

} // namespace

std::optional<HistoryLine> DictationHistory::decode(QByteArrayView bytes)
{
    if (std::optional<HistoryLine> quick = QuickLine(bytes).read())
        return quick;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        return HistoryLine::fromJson(doc.object());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString DictationHistory::newClientKey()
{
    // 24 random bits fit six hex digits and are padded with zeros, so 0x2af gives 0002af. They
    // tell apart keys made within the same millisecond.
    const quint32 random = QRandomGenerator::system()->bounded(0x1000000u);
    return QString::number(QDateTime::currentMSecsSinceEpoch()) + u'-'
           + QStringLiteral("%1").arg(random, 6, 16, QLatin1Char('0'));
}

void DictationHistory::appendNow(const HistoryLine &line)
{
    const std::optional<QByteArray> encoded = encode(line);
    if (!encoded)
        return;
    logAppend(QStringLiteral("history"), m_io->append(m_path, *encoded + '\n'), m_log);
}

QCoro::Task<> DictationHistory::append(HistoryLine line)
{
    // The job owns its line, as the parameter ends with this call. It also uses this, so the
    // history must still exist when the job runs.
    return Platform::awaited(m_executor.submit([this, line = std::move(line)] { appendNow(line); }));
}

QCoro::Task<> DictationHistory::markEdited(QString clientKey)
{
    // No earlier line is looked up or altered. As its kind isn't "inserted", recentNow() leaves
    // this line out of its result.
    HistoryLine line;
    line.ts = QDateTime::currentMSecsSinceEpoch();
    line.kind = QStringLiteral("edited");
    line.clientKey = std::move(clientKey);
    return append(std::move(line));
}

QList<HistoryLine> DictationHistory::recentNow(int limit)
{
    if (limit < 1)
        return {};
    const Platform::TailRead tail = m_io->readTail(m_path, tailBytes);
    if (tail.size == 0 || tail.bytes.isEmpty())
        return {};
    QByteArrayView view(tail.bytes);
    // In a longer file the tail can begin in the middle of a line, so the piece up to the first LF
    // is dropped. A file no longer than tailBytes is read from its start and loses nothing.
    if (tail.size > tailBytes) {
        const qsizetype lf = view.indexOf('\n');
        if (lf >= 0)
            view = view.sliced(lf + 1);
    }
    QList<HistoryLine> inserted;
    qsizetype start = 0;
    while (start < view.size()) {
        qsizetype end = view.indexOf('\n', start);
        if (end < 0)
            end = view.size();
        if (end > start) {
            std::optional<HistoryLine> line = decode(view.sliced(start, end - start));
            if (line && line->kind == QLatin1String("inserted"))
                inserted.append(std::move(*line));
        }
        start = end + 1;
    }
    QList<HistoryLine> out;
    // New lines are added at the end of the file, so walking backwards gives the newest first: a,
    // b, c with a limit of 2 gives c, b.
    for (qsizetype i = inserted.size() - 1; i >= 0 && out.size() < limit; --i)
        out.append(inserted.at(i));
    return out;
}

QCoro::Task<QList<HistoryLine>> DictationHistory::recent(int limit)
{
    return Platform::awaited(m_executor.submit([this, limit] { return recentNow(limit); }));
}

// Runs transform over the decodable lines and builds the new content in memory. The offset is
// carried over to the new content: with lines of 10, 20 and 30 bytes and offset 30, dropping the
// first line gives 20. An offset past the start of the last line becomes the new end.
DictationHistory::Rewritten DictationHistory::rewritten(const QByteArray &bytes, qint64 offset,
                                                        const Transform &transform)
{
    Rewritten out;
    out.data.reserve(bytes.size());
    bool tracking = true;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        if (tracking && start >= offset) {
            out.offset = out.data.size();
            tracking = false;
        }
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            // A last piece without LF: kept as it is, never handed on.
            out.data.append(bytes.constData() + start, size - start);
            break;
        }
        const QByteArrayView line(bytes.constData() + start, lf - start);
        std::optional<HistoryLine> decoded = decode(line);
        if (!decoded) {
            // A line that can't be decoded is copied byte for byte and transform never sees it, so
            // a rewrite doesn't lose it.
            out.data.append(line.data(), line.size());
            out.data.append('\n');
        } else if (std::optional<HistoryLine> next = transform(*decoded); !next) {
            out.changed = true;
        } else {
            std::optional<QByteArray> encoded;
            // An unchanged line keeps its original bytes, with their key order and unknown keys. A
            // changed one is spelled anew with just the keys encode() writes.
            if (!(*next == *decoded))
                encoded = encode(*next);
            if (encoded) {
                out.data.append(*encoded);
                out.changed = true;
            } else {
                out.data.append(line.data(), line.size());
            }
            out.data.append('\n');
        }
        start = lf + 1;
    }
    if (tracking)
        out.offset = out.data.size();
    return out;
}

// Returns the offset to carry on with: 0 when there is nothing to read, the given one when the
// file stays as it was, and the shifted one after a successful rewrite.
qint64 DictationHistory::rewriteNow(qint64 offset, const Transform &transform)
{
    const std::optional<QByteArray> bytes = m_io->readAll(m_path);
    if (!bytes || bytes->isEmpty())
        return 0;
    const Rewritten result = rewritten(*bytes, offset, transform);
    if (!result.changed)
        return offset;
    // The replacement is atomic, so after a failure the old content is still in place and the old
    // offset still fits it.
    if (const std::optional<QString> error = m_io->replaceAtomically(m_path, result.data)) {
        if (m_log)
            m_log->append(QStringLiteral("history rewrite failed: ") + *error);
        return offset;
    }
    return result.offset;
}

QCoro::Task<qint64> DictationHistory::rewrite(qint64 offset, Transform transform)
{
    // transform is called inside the job and not before this returns its task, so whatever it
    // captures must last until the job is done.
    return Platform::awaited(
        m_executor.submit([this, offset, transform = std::move(transform)] { return rewriteNow(offset, transform); }));
}

QCoro::Task<> DictationHistory::erase()
{
    return Platform::awaited(m_executor.submit([this] { m_io->remove(m_path); }));
}

} // namespace Velto
