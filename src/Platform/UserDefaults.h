#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <optional>
#include <variant>

namespace Velto::Platform {

using StringMap = QMap<QString, QString>;

/// One stored value. The kinds stay apart: a Bool is never read back as an
/// integer or a string, and 1 is never read back as 1.0.
using DefaultsValue = std::variant<bool, qint64, double, QString, QStringList, StringMap, QByteArray>;

/// The user's defaults: a typed key-value store kept as one JSON file,
/// written atomically on every change. With an empty file path it lives in
/// memory only (tests).
///
/// File format: {"key": {"<kind>": value}} with kind one of bool, int,
/// double, string, strings, map, data (base64).
///
/// Reading is strict: an entry of another kind, a value of the wrong type
/// (`{"int": 1.5}`, base64 that is not canonical) or a wrapper with more
/// keys is absent to the reader, and a rewrite keeps it, like every entry no
/// key was set for, byte for byte. A file that is not a JSON object is set
/// aside under a name of its own (".bad", ".bad-2", ...) and the store starts
/// empty; a file that is there but cannot be read is never written over.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(QString filePath = {}, QObject *parent = nullptr);
    /// Writes a change set with setSoon() that is still waiting.
    ~UserDefaults() override;

    /// The stored value, or nullopt when the key is absent.
    std::optional<DefaultsValue> object(const QString &key) const;
    bool contains(const QString &key) const { return m_values.contains(key); }

    /// Boolean reading with coercion: absent is false; a Bool is itself; a
    /// number is true when non-zero; a string is true when it is "true" or
    /// "yes" (any case) or starts with a non-zero integer ("1", "7 days");
    /// any other kind is false.
    bool boolValue(const QString &key) const;
    /// Integer reading: a number (a floating one truncated toward zero; 0
    /// when it lies beyond qint64), a Bool as 0 or 1, or a string that
    /// starts with an integer; else 0.
    qint64 integerValue(const QString &key) const;
    /// Floating reading: like integerValue but keeps fractions; else 0.
    double doubleValue(const QString &key) const;
    /// The string if the value is one, else nullopt.
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<StringMap> stringMapValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;

    void set(const QString &key, const DefaultsValue &value);
    void set(const QString &key, bool value) { set(key, DefaultsValue(value)); }
    void set(const QString &key, int value) { set(key, DefaultsValue(qint64(value))); }
    void set(const QString &key, qint64 value) { set(key, DefaultsValue(value)); }
    void set(const QString &key, double value) { set(key, DefaultsValue(value)); }
    void set(const QString &key, const QString &value) { set(key, DefaultsValue(value)); }
    void set(const QString &key, const char *value) { set(key, DefaultsValue(QString::fromUtf8(value))); }
    void set(const QString &key, const QStringList &value) { set(key, DefaultsValue(value)); }
    void set(const QString &key, const StringMap &value) { set(key, DefaultsValue(value)); }
    void set(const QString &key, const QByteArray &value) { set(key, DefaultsValue(value)); }
    void remove(const QString &key);
    /// Like set(), but the file is written a moment later (writeDelayMs after
    /// the last such change), so a run of changes, typing say, costs one
    /// write and one disk sync. Readers see the value at once; any other
    /// write, flush() and the end of the store write it sooner.
    void setSoon(const QString &key, const DefaultsValue &value);
    static constexpr int writeDelayMs = 1000;
    /// Writes a change that waits; harmless when none does.
    void flush();
    bool writeWaiting() const { return m_soon.isActive(); }

    QString filePath() const { return m_path; }
    /// False when the last write to the file failed (the value is still kept in memory).
    bool lastWriteSucceeded() const { return m_lastWriteOk; }

signals:
    /// A key was set or removed.
    void changed(const QString &key);

private:
    void load();
    void save();

    QString m_path;
    /// The entries this version reads.
    QMap<QString, DefaultsValue> m_values;
    /// Every entry's JSON text as it will be written: as read from the file,
    /// or encoded when the key was set.
    QMap<QString, QByteArray> m_text;
    bool m_writable = true;
    bool m_lastWriteOk = true;
    QTimer m_soon;
};

} // namespace Velto::Platform
