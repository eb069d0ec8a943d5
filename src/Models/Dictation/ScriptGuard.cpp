/*
 * Sorts characters into writing systems and reports those a text should not contain. Each scalar
 * is looked up in a fixed table, with ICU deciding about letters the table does not cover. check()
 * gathers the families of a text, removes the ones the preference and language profile allow, and
 * returns the rest in a stable order. There is no changing state, so results depend only on the
 * arguments.
 */
#include "Models/Dictation/ScriptGuard.h"

#include "Models/Dictation/DictationText.h"
#include "Models/Dictation/LanguageProfile.h"

#include <QtCore/QChar>
#include <QtCore/QStringList>

#include <algorithm>

#include <unicode/uchar.h>

namespace Velto {

namespace {
// The names stand in the declaration order of ScriptFamily; keep the two lists in step when a
// family is added.
constexpr RawNames<ScriptFamily, 9> familyNames{
    {"latin", "devanagari", "arabic", "thai", "hebrew", "cjk", "cyrillic", "greek", "other"}};
constexpr RawNames<ScriptGuard::Preference, 3> preferenceNames{{"latin", "native", "any"}};

// Both ends are inclusive.
struct Range {
    char32_t from;
    char32_t to;
    ScriptFamily family;
};

// In order: the first range that holds a scalar decides.
constexpr Range ranges[] = {
    {U'A', U'Z', ScriptFamily::latin},          {U'a', U'z', ScriptFamily::latin},
    {0x00C0, 0x024F, ScriptFamily::latin},      {0x1E00, 0x1EFF, ScriptFamily::latin},
    {0x2C60, 0x2C7F, ScriptFamily::latin},      {0xA720, 0xA7FF, ScriptFamily::latin},
    {0x0370, 0x03FF, ScriptFamily::greek},      {0x1F00, 0x1FFF, ScriptFamily::greek},
    {0x0400, 0x052F, ScriptFamily::cyrillic},   {0x0900, 0x097F, ScriptFamily::devanagari},
    {0xA8E0, 0xA8FF, ScriptFamily::devanagari}, {0x0600, 0x06FF, ScriptFamily::arabic},
    {0x0750, 0x077F, ScriptFamily::arabic},     {0x08A0, 0x08FF, ScriptFamily::arabic},
    {0xFB50, 0xFDFF, ScriptFamily::arabic},     {0xFE70, 0xFEFF, ScriptFamily::arabic},
    {0x0E00, 0x0E7F, ScriptFamily::thai},       {0x0590, 0x05FF, ScriptFamily::hebrew},
    {0xFB1D, 0xFB4F, ScriptFamily::hebrew},     {0x1100, 0x11FF, ScriptFamily::cjk},
    {0x3040, 0x30FF, ScriptFamily::cjk},        {0x3100, 0x312F, ScriptFamily::cjk},
    {0x31F0, 0x31FF, ScriptFamily::cjk},        {0x3400, 0x4DBF, ScriptFamily::cjk},
    {0x4E00, 0x9FFF, ScriptFamily::cjk},        {0xAC00, 0xD7AF, ScriptFamily::cjk},
    {0xF900, 0xFAFF, ScriptFamily::cjk},        {0x20000, 0x2FA1F, ScriptFamily::cjk},
};

// Orders by name and not by enum value, so arabic comes before latin although latin is declared
// first.
bool lessByRaw(ScriptFamily a, ScriptFamily b)
{
    return rawValue(a) < rawValue(b);
}
} // namespace

QString rawValue(ScriptFamily family)
{
    return familyNames.raw(family);
}

std::optional<ScriptFamily> scriptFamilyFromRaw(const QString &raw)
{
    return familyNames.parse(raw);
}

std::optional<ScriptFamily> ScriptFamilies::of(char32_t scalar)
{
    // These full-width and ideographic punctuation marks lie outside the table and are not
    // alphabetic, so without this case they would have no family. Counting them as cjk makes
    // check() notice them in Latin text.
    switch (scalar) {
    case 0x3001:
    case 0x3002:
    case 0xFF01:
    case 0xFF0C:
    case 0xFF1F: return ScriptFamily::cjk;
    default: break;
    }
    // Everything inside a range gets its family, not only letters: U+0966, a Devanagari digit,
    // gives devanagari.
    for (const Range &r : ranges)
        if (scalar >= r.from && scalar <= r.to)
            return r.family;
    // Letters of scripts without a range end up here: Tamil U+0B85 gives other, while a space or
    // an ASCII digit gives none.
    if (isAlphabetic(scalar))
        return ScriptFamily::other;
    return std::nullopt;
}

bool ScriptFamilies::isAlphabetic(char32_t scalar)
{
    // Qt's character data has no Alphabetic property (its letter categories
    // miss the vowel signs of Indic scripts and count viramas and nuktas as
    // marks like any other), so ask ICU.
    return scalar <= 0x10FFFF && u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC);
}

QSet<ScriptFamily> ScriptFamilies::in(const QString &text)
{
    QSet<ScriptFamily> found;
    // Going through UCS-4 joins surrogate pairs, so ideographs from U+20000 upwards reach the
    // table as one scalar.
    for (char32_t scalar : text.toUcs4())
        if (auto family = of(scalar))
            found.insert(*family);
    return found;
}

QString ScriptFamilies::joined(const QList<ScriptFamily> &families)
{
    QStringList words;
    for (ScriptFamily f : families)
        words.push_back(rawValue(f));
    return words.join(u',');
}

QString ScriptGuard::rawValue(Preference preference)
{
    return preferenceNames.raw(preference);
}

std::optional<ScriptGuard::Preference> ScriptGuard::preferenceFromRaw(const QString &raw)
{
    return preferenceNames.parse(raw);
}

ScriptGuard::Preferences ScriptGuard::Preferences::standard()
{
    return Preferences{{{QStringLiteral("hi-latn"), Preference::latin}}};
}

ScriptGuard::Verdict ScriptGuard::check(const QString &text, Preference preference, const LanguageProfile &profile)
{
    // With the preference any, the text is not examined at all.
    if (text.isEmpty() || preference == Preference::any)
        return Verdict{};
    // Latin is allowed under both remaining preferences, so names and loan words do not trip a
    // native check. For a Devanagari profile, native accepts "hello नमस्ते", while latin reports
    // devanagari.
    QSet<ScriptFamily> allowed{ScriptFamily::latin};
    if (preference == Preference::native)
        allowed.insert(profile.script);
    QList<ScriptFamily> unexpected;
    for (ScriptFamily family : ScriptFamilies::in(text))
        if (!allowed.contains(family))
            unexpected.push_back(family);
    // The set yields families in no fixed order. Sorting keeps equal findings equal, since Verdict
    // compares its list element by element.
    std::sort(unexpected.begin(), unexpected.end(), lessByRaw);
    return Verdict{!unexpected.isEmpty(), unexpected};
}

} // namespace Velto
