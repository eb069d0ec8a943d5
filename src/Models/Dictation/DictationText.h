#pragma once

// Text rules shared by the dictation value types: strings compare as
// canonically equivalent Unicode, and a "character" is one user-perceived
// character (a grapheme cluster), not one code unit.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace Velto {

/// True when the two texts are canonically equivalent (equal after NFC).
bool sameText(const QString &a, const QString &b);
/// Both absent, or both present and canonically equivalent.
bool sameText(const std::optional<QString> &a, const std::optional<QString> &b);
/// The same length, and each pair of texts canonically equivalent.
bool sameTexts(const QStringList &a, const QStringList &b);
/// The same size, and each key paired with a canonically equivalent value
/// under a canonically equivalent key.
bool sameTexts(const QHash<QString, QString> &a, const QHash<QString, QString> &b);
/// The NFC form, for hashing text whose equality is canonical.
QString canonicalText(const QString &text);

/// The first and last grapheme cluster of a text; absent for empty text.
std::optional<QString> firstCharacter(const QString &text);
std::optional<QString> lastCharacter(const QString &text);
/// How many grapheme clusters a text holds.
qsizetype characterCount(const QString &text);

/// The raw words of an enumeration whose values count up from 0. Building a
/// value from a word matches exactly (case-sensitive).
template <typename E, std::size_t N>
struct RawNames {
    std::array<const char *, N> words;

    QString raw(E e) const { return QString::fromLatin1(words[std::size_t(e)]); }
    std::optional<E> parse(const QString &word) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (word == QLatin1String(words[i]))
                return E(i);
        return std::nullopt;
    }
};

} // namespace Velto
