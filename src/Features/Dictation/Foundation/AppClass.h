#pragma once

#include "Core/Json/JsonDecode.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// How text can be put into a target application and what it should look
/// like there, decided from the application's application id. On Linux the
/// focus reader first maps the window's identity to a application id
/// (Platform::Apps::appIdFor).
struct AppClass {
    enum Value {
        native,
        mail,
        messages,
        xcode,
        webkit,
        chromium,
        electron,
        terminal,
        jetbrains,
        office,
        catalyst,
        velto,
        unknown
    };
    Value value = unknown;

    constexpr AppClass(Value v = unknown) : value(v) {}

    /// The lower-case word used in logs and keys, and as the JSON form.
    QString rawValue() const;
    /// Exact match of a raw word; anything else gives no value.
    static std::optional<AppClass> fromRawValue(const QString &raw);
    static QList<AppClass> allCases();

    /// xcode, terminal and jetbrains.
    bool isCodeLike() const;
    /// chromium, electron and catalyst: their accessibility tree needs waking.
    bool isChromiumLike() const;

    /// The fixed table of known applications (exact, case-sensitive keys).
    static const QHash<QString, AppClass> &table();
    /// Application ids of code editors; not used for classification.
    static const QSet<QString> &codeEditors();

    /// The class from the table, then the "com.jetbrains." prefix, then an
    /// application path holding "/Wrapper/" (where another system keeps
    /// phone and tablet apps; the rule is kept as the class table has it);
    /// else none.
    static std::optional<AppClass> known(const QString &appId, const std::optional<QString> &appPath = {});
    /// True when spoken actions must not be carried out in this application.
    static bool blocksActions(AppClass appClass, const QString &appId);

    bool operator==(const AppClass &) const = default;
};

inline size_t qHash(AppClass c, size_t seed = 0)
{
    return ::qHash(int(c.value), seed);
}

namespace Json {
/// An AppClass is its raw word as a JSON string.
template <>
struct Codec<AppClass> {
    static std::optional<AppClass> decode(const QJsonValue &v);
};
} // namespace Json

} // namespace Velto
