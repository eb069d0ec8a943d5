#include "Platform/UserDefaults.h"

#include "Core/Json/JsonDecode.h"
#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>

#include <cmath>

Q_LOGGING_CATEGORY(lcDefaults, "velto.defaults")

namespace Velto::Platform {

namespace {

QJsonObject encode(const DefaultsValue &value)
{
    return std::visit(
        [](const auto &v) -> QJsonObject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return {{QStringLiteral("bool"), v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return {{QStringLiteral("int"), QJsonValue(v)}};
            else if constexpr (std::is_same_v<T, double>)
                return {{QStringLiteral("double"), v}};
            else if constexpr (std::is_same_v<T, QString>)
                return {{QStringLiteral("string"), v}};
            else if constexpr (std::is_same_v<T, QStringList>)
                return {{QStringLiteral("strings"), QJsonArray::fromStringList(v)}};
            else if constexpr (std::is_same_v<T, StringMap>) {
                QJsonObject map;
                for (auto it = v.begin(); it != v.end(); ++it)
                    map.insert(it.key(), it.value());
                return {{QStringLiteral("map"), map}};
            } else
                return {{QStringLiteral("data"), QString::fromLatin1(v.toBase64())}};
        },
        value);
}

// Reads one entry strictly: exactly one wrapper key of a known kind holding
// a value of that kind. Anything else is not understood (nullopt), so it is
// never coerced into something else and written back.
std::optional<DefaultsValue> decode(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    if (o.size() != 1)
        return std::nullopt;
    const QString kind = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (kind == u"bool" && v.isBool())
        return DefaultsValue(v.toBool());
    if (kind == u"int") {
        // Whole numbers within qint64 only: 1.5 or 1e30 is no integer.
        if (const auto i = Json::Codec<qint64>::decode(v))
            return DefaultsValue(*i);
        return std::nullopt;
    }
    if (kind == u"double" && v.isDouble() && std::isfinite(v.toDouble()))
        return DefaultsValue(v.toDouble());
    if (kind == u"string" && v.isString())
        return DefaultsValue(v.toString());
    if (kind == u"strings" && v.isArray()) {
        QStringList list;
        for (const QJsonValue &e : v.toArray()) {
            if (!e.isString())
                return std::nullopt;
            list << e.toString();
        }
        return DefaultsValue(list);
    }
    if (kind == u"map" && v.isObject()) {
        StringMap map;
        const QJsonObject m = v.toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
            map.insert(it.key(), it.value().toString());
        }
        return DefaultsValue(map);
    }
    if (kind == u"data" && v.isString()) {
        // Canonical base64 only: what is read must be what would be written.
        const QByteArray text = v.toString().toLatin1();
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.toBase64() != text)
            return std::nullopt;
        return DefaultsValue(decoded.decoded);
    }
    return std::nullopt;
}

// Qt's reader drops a U+FEFF written raw at the start of a string, so a key
// or text beginning with one would come back changed: write it escaped...
QByteArray compactJson(const QJsonDocument &doc)
{
    return doc.toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

// ...and read a piece of the file with every raw one escaped first. Inside
// JSON those bytes are only ever that character within a string (anywhere
// else the file would not have read as JSON at all).
QJsonDocument readPiece(const QByteArray &piece)
{
    return QJsonDocument::fromJson(QByteArray(piece).replace("\xEF\xBB\xBF", "\\ufeff"));
}

QByteArray encodedText(const DefaultsValue &value)
{
    return compactJson(QJsonDocument(encode(value)));
}

QByteArray jsonString(const QString &text)
{
    const QByteArray wrapped = compactJson(QJsonDocument(QJsonArray{text}));
    return wrapped.mid(1, wrapped.size() - 2);
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The members of a JSON object as they are written in `text`: each key with
// the exact bytes of its value, so entries can be written back unchanged.
// `text` must already be known to be a valid JSON object. A repeated key
// keeps its last value, as QJsonDocument does.
std::optional<QList<QPair<QString, QByteArray>>> rawMembers(const QByteArray &text)
{
    QList<QPair<QString, QByteArray>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipSpace = [&] {
        while (i < n && isJsonSpace(text[i]))
            ++i;
    };
    // Past the string that starts at i (its opening quote).
    auto skipString = [&]() -> bool {
        ++i;
        while (i < n) {
            if (text[i] == '\\')
                i += 2;
            else if (text[i++] == '"')
                return true;
        }
        return false;
    };
    if (text.startsWith("\xEF\xBB\xBF"))
        i = 3;
    skipSpace();
    if (i >= n || text[i] != '{')
        return std::nullopt;
    ++i;
    for (;;) {
        skipSpace();
        if (i < n && text[i] == '}')
            return out;
        if (i >= n || text[i] != '"')
            return std::nullopt;
        const qsizetype keyStart = i;
        if (!skipString())
            return std::nullopt;
        const QJsonDocument key = readPiece('[' + text.mid(keyStart, i - keyStart) + ']');
        if (!key.isArray() || !key.array().at(0).isString())
            return std::nullopt;
        skipSpace();
        if (i >= n || text[i] != ':')
            return std::nullopt;
        ++i;
        skipSpace();
        const qsizetype valueStart = i;
        int depth = 0;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                if (!skipString())
                    return std::nullopt;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            ++i;
        }
        if (i >= n)
            return std::nullopt;
        qsizetype valueEnd = i;
        while (valueEnd > valueStart && isJsonSpace(text[valueEnd - 1]))
            --valueEnd;
        if (valueEnd == valueStart)
            return std::nullopt;
        out.append({key.array().at(0).toString(), text.mid(valueStart, valueEnd - valueStart)});
        if (text[i] == ',')
            ++i;
    }
}

// The first free name for a corrupt copy: "<path>.bad", "<path>.bad-2", ...
QString freeCorruptName(const QString &path)
{
    QString name = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + QStringLiteral(".bad-%1").arg(n);
    return name;
}

// The integer a string starts with ("12", "-3 apples"), as the platform's
// numeric readings of strings do.
std::optional<qint64> leadingInteger(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> leadingNumber(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent) : QObject(parent), m_path(std::move(filePath))
{
    m_soon.setSingleShot(true);
    m_soon.setInterval(writeDelayMs);
    connect(&m_soon, &QTimer::timeout, this, &UserDefaults::save);
    load();
}

UserDefaults::~UserDefaults()
{
    flush();
}

void UserDefaults::flush()
{
    if (m_soon.isActive())
        save();
}

void UserDefaults::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.exists() && !QFileInfo(m_path).isSymLink())
        return;
    // A file that is there but cannot be read (permissions, a folder in its
    // place, a read error) is never written over: this run keeps its
    // changes in memory.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefaults) << "cannot read" << m_path << file.errorString() << "- it will not be written";
        m_writable = false;
        return;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcDefaults) << "cannot read" << m_path << file.errorString() << "- it will not be written";
        m_writable = false;
        return;
    }
    file.close();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    const auto members = doc.isObject() ? rawMembers(text) : std::nullopt;
    if (!members) {
        // Keep the unreadable file for inspection, each one under its own
        // name, rather than overwrite it on the next write.
        const QString aside = freeCorruptName(m_path);
        qCWarning(lcDefaults) << "unreadable defaults file, starting empty; kept as" << aside;
        if (!QFile::rename(m_path, aside)) {
            qCWarning(lcDefaults) << "cannot set the unreadable file aside; it will not be written";
            m_writable = false;
        }
        return;
    }
    for (const auto &[key, raw] : *members) {
        // Every entry is kept as written, understood or not, so a rewrite
        // changes only the keys this app set.
        m_text.insert(key, raw);
        m_values.remove(key);
        const QJsonDocument entry = readPiece('[' + raw + ']');
        if (auto value = decode(entry.array().at(0)))
            m_values.insert(key, *value);
        else
            qCWarning(lcDefaults) << "keeping an entry this version does not read:" << key;
    }
}

void UserDefaults::save()
{
    // This write carries whatever waited.
    m_soon.stop();
    if (m_path.isEmpty())
        return;
    if (!m_writable) {
        m_lastWriteOk = false;
        return;
    }
    QByteArray out = "{";
    for (auto it = m_text.cbegin(); it != m_text.cend(); ++it) {
        out += it == m_text.cbegin() ? "\n    " : ",\n    ";
        out += jsonString(it.key()) + ": " + it.value();
    }
    out += m_text.isEmpty() ? "}\n" : "\n}\n";
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const std::optional<QString> failure = saveFile(m_path, out);
    m_lastWriteOk = !failure;
    if (failure)
        qCWarning(lcDefaults) << "cannot write" << m_path << *failure;
}

std::optional<DefaultsValue> UserDefaults::object(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool UserDefaults::boolValue(const QString &key) const
{
    const auto v = object(key);
    if (!v)
        return false;
    if (auto b = std::get_if<bool>(&*v))
        return *b;
    if (auto i = std::get_if<qint64>(&*v))
        return *i != 0;
    if (auto d = std::get_if<double>(&*v))
        return *d != 0.0;
    if (auto s = std::get_if<QString>(&*v)) {
        const QString t = s->trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"yes", Qt::CaseInsensitive) == 0)
            return true;
        const auto n = leadingInteger(t);
        return n && *n != 0;
    }
    return false;
}

qint64 UserDefaults::integerValue(const QString &key) const
{
    const auto v = object(key);
    if (!v)
        return 0;
    if (auto b = std::get_if<bool>(&*v))
        return *b ? 1 : 0;
    if (auto i = std::get_if<qint64>(&*v))
        return *i;
    if (auto d = std::get_if<double>(&*v)) {
        // Only doubles within qint64's range have an integer; converting
        // any other is undefined.
        constexpr double kTwo63 = 9223372036854775808.0;
        return std::isfinite(*d) && *d > -kTwo63 && *d < kTwo63 ? qint64(std::trunc(*d)) : 0;
    }
    if (auto s = std::get_if<QString>(&*v))
        return leadingInteger(*s).value_or(0);
    return 0;
}

double UserDefaults::doubleValue(const QString &key) const
{
    const auto v = object(key);
    if (!v)
        return 0;
    if (auto b = std::get_if<bool>(&*v))
        return *b ? 1 : 0;
    if (auto i = std::get_if<qint64>(&*v))
        return double(*i);
    if (auto d = std::get_if<double>(&*v))
        return *d;
    if (auto s = std::get_if<QString>(&*v))
        return leadingNumber(*s).value_or(0);
    return 0;
}

template <typename T>
static std::optional<T> getAs(const std::optional<DefaultsValue> &v)
{
    if (!v)
        return std::nullopt;
    if (auto p = std::get_if<T>(&*v))
        return *p;
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    return getAs<QString>(object(key));
}
std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    return getAs<QStringList>(object(key));
}
std::optional<StringMap> UserDefaults::stringMapValue(const QString &key) const
{
    return getAs<StringMap>(object(key));
}
std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    return getAs<QByteArray>(object(key));
}

void UserDefaults::set(const QString &key, const DefaultsValue &value)
{
    m_values.insert(key, value);
    m_text.insert(key, encodedText(value));
    save();
    emit changed(key);
}

void UserDefaults::setSoon(const QString &key, const DefaultsValue &value)
{
    m_values.insert(key, value);
    m_text.insert(key, encodedText(value));
    if (!m_path.isEmpty())
        m_soon.start();
    emit changed(key);
}

void UserDefaults::remove(const QString &key)
{
    const bool understood = m_values.remove(key) > 0;
    if (m_text.remove(key) == 0 && !understood)
        return;
    save();
    emit changed(key);
}

} // namespace Velto::Platform

#include "moc_UserDefaults.cpp"
