#include "Platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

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

std::optional<DefaultsValue> decode(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    if (o.size() != 1)
        return std::nullopt;
    const QString kind = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (kind == u"bool" && v.isBool())
        return DefaultsValue(v.toBool());
    if (kind == u"int" && v.isDouble())
        return DefaultsValue(qint64(v.toInteger()));
    if (kind == u"double" && v.isDouble())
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
    if (kind == u"data" && v.isString())
        return DefaultsValue(QByteArray::fromBase64(v.toString().toLatin1()));
    return std::nullopt;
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

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent), m_path(std::move(filePath))
{
    load();
}

void UserDefaults::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefaults) << "cannot read" << m_path << file.errorString();
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        // Keep the unreadable file for inspection rather than overwrite it on the next write.
        qCWarning(lcDefaults) << "unreadable defaults file, starting empty" << m_path;
        QFile::remove(m_path + QStringLiteral(".bad"));
        QFile::rename(m_path, m_path + QStringLiteral(".bad"));
        return;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decode(it.value()))
            m_values.insert(it.key(), *value);
        else
            qCWarning(lcDefaults) << "skipping unreadable value of" << it.key();
    }
}

void UserDefaults::save()
{
    if (m_path.isEmpty())
        return;
    QJsonObject root;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        root.insert(it.key(), encode(it.value()));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    m_lastWriteOk = file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson()) >= 0 && file.commit();
    if (!m_lastWriteOk)
        qCWarning(lcDefaults) << "cannot write" << m_path << file.errorString();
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
    if (auto d = std::get_if<double>(&*v))
        return std::isfinite(*d) ? qint64(std::trunc(*d)) : 0;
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

std::optional<QString> UserDefaults::stringValue(const QString &key) const { return getAs<QString>(object(key)); }
std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const { return getAs<QStringList>(object(key)); }
std::optional<StringMap> UserDefaults::stringMapValue(const QString &key) const { return getAs<StringMap>(object(key)); }
std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const { return getAs<QByteArray>(object(key)); }

void UserDefaults::set(const QString &key, const DefaultsValue &value)
{
    m_values.insert(key, value);
    save();
    emit changed(key);
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    save();
    emit changed(key);
}

} // namespace Velto::Platform
