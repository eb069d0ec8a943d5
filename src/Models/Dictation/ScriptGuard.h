#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto {

struct LanguageProfile;

/// Writing systems, in declaration order. Sorting by raw value gives the
/// alphabetical order arabic, cjk, cyrillic, devanagari, greek, hebrew,
/// latin, other, thai.
enum class ScriptFamily { latin, devanagari, arabic, thai, hebrew, cjk, cyrillic, greek, other };
QString rawValue(ScriptFamily family);
std::optional<ScriptFamily> scriptFamilyFromRaw(const QString &raw);
inline size_t qHash(ScriptFamily f, size_t seed = 0)
{
    return ::qHash(int(f), seed);
}

namespace ScriptFamilies {
/// The family of one Unicode scalar; none for digits, spaces, ASCII
/// punctuation, symbols and emoji.
std::optional<ScriptFamily> of(char32_t scalar);
/// Unicode's Alphabetic property: letters, letter numbers and the vowel
/// signs and other marks that spell sounds, but not plain combining accents,
/// viramas or nuktas.
bool isAlphabetic(char32_t scalar);
/// The families of every scalar of a text.
QSet<ScriptFamily> in(const QString &text);
/// Raw values joined by "," (for log lines).
QString joined(const QList<ScriptFamily> &families);
} // namespace ScriptFamilies

/// Checks that text is written in the letters the user asked for.
namespace ScriptGuard {

enum class Preference { latin, native, any };
QString rawValue(Preference preference);
std::optional<Preference> preferenceFromRaw(const QString &raw);
inline size_t qHash(Preference p, size_t seed = 0)
{
    return ::qHash(int(p), seed);
}

/// Which letters each profile code should be written in.
struct Preferences {
    QHash<QString, Preference> byCode;
    /// {"hi-latn": latin}
    static Preferences standard();
    bool operator==(const Preferences &) const = default;
};

struct Verdict {
    bool mismatch = false;
    QList<ScriptFamily> unexpected; ///< sorted ascending by raw value
    bool operator==(const Verdict &) const = default;
};

/// Clear for empty text or the `any` preference; otherwise the families of
/// the text that are neither Latin nor (for `native`) the profile's own.
Verdict check(const QString &text, Preference preference, const LanguageProfile &profile);

} // namespace ScriptGuard

} // namespace Velto
