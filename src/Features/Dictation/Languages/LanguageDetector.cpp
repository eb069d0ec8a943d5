/*
 * Guesses the language of a text, first from the script its letters belong to and then, where a
 * script serves several languages, from a recogniser limited to a few candidates. Latin text has
 * to pass several checks before a guess is accepted, among them word lists that catch Hindi in
 * Latin letters. No value means no language worth acting on, which includes English, Hindi and
 * text that is too short.
 */
#include "Features/Dictation/Languages/LanguageDetector.h"

#include "Models/Dictation/LanguageProfile.h"
#include "Platform/Language/LanguageRecognizer.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto::LanguageDetector {

namespace Id = Platform::Language::Identifier;

namespace {

// Below this the recogniser's best guess is not trusted: short or mixed
// Latin text is too easily mistaken for a neighbouring language.
constexpr double minimumProbability = 0.95;
// Fewer words than this give no answer for Latin text, whatever the recogniser might say.
constexpr qsizetype minimumWords = 4;

QSet<QString> wordSet(const char *const *words, size_t count)
{
    QSet<QString> set;
    for (size_t i = 0; i < count; ++i)
        set.insert(QString::fromLatin1(words[i]));
    return set;
}

// No value covers both a recogniser without an answer and an answer without a dictation profile;
// callers put their own default in place of either.
std::optional<QString> recognised(const QString &text, const QStringList &among,
                                  const Platform::Language::LanguageRecognizer &recognizer)
{
    const std::optional<QString> dominant = recognizer.dominantLanguage(text, among);
    if (!dominant)
        return std::nullopt;
    return LanguageProfile::codeFor(*dominant);
}

bool holdsVietnameseLetter(const QString &text)
{
    // Form C joins a letter and its combining marks into one code point, so decomposed text
    // matches as well: e, U+0302 and U+0301 become U+1EBF, inside the range below. Letters such as
    // à and é are not listed, because they are just as usual in other candidate languages.
    for (char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        switch (c) {
        case 0x00C2:
        case 0x00CA:
        case 0x00D4:
        case 0x00E2:
        case 0x00EA:
        case 0x00F4:
        case 0x0102:
        case 0x0103:
        case 0x0110:
        case 0x0111:
        case 0x01A0:
        case 0x01A1:
        case 0x01AF:
        case 0x01B0: return true;
        default:
            if (c >= 0x1EA0 && c <= 0x1EF9)
                return true;
        }
    }
    return false;
}

// The cheap checks come first, and the recogniser is asked only when none of them has ruled the
// text out.
std::optional<QString> latinLanguage(const QString &text, const Platform::Language::LanguageRecognizer &recognizer)
{
    const QStringList all = words(text);
    if (all.size() < minimumWords)
        return std::nullopt;
    // A set, so a repeated word counts once: "main" twice is one hit and the text goes on, while
    // "main" and "hai" are two and end it.
    QSet<QString> shared;
    for (const QString &word : all) {
        if (hindiWords().contains(word))
            return std::nullopt;
        if (sharedHindiWords().contains(word))
            shared.insert(word);
    }
    if (shared.size() >= 2)
        return std::nullopt;

    const auto best = recognizer.hypotheses(text, latinCandidates(), 1);
    // A probability of exactly 0.95 is accepted.
    if (best.isEmpty() || best.first().probability < minimumProbability)
        return std::nullopt;
    const std::optional<QString> code = LanguageProfile::codeFor(best.first().language);
    if (!code || *code == u"en")
        return std::nullopt;
    // Vietnamese is the recogniser's guess for much unaccented text; only
    // its own letters make it believable.
    if (*code == u"vi" && !holdsVietnameseLetter(text))
        return std::nullopt;
    return code;
}

// Both ends of a range are included. The text is read as whole code points, so surrogate pairs are
// not split.
bool holdsAny(const QString &text, std::initializer_list<std::pair<char32_t, char32_t>> ranges)
{
    for (char32_t c : text.toUcs4())
        for (const auto &[from, to] : ranges)
            if (c >= from && c <= to)
                return true;
    return false;
}

std::optional<QString> languageInScript(ScriptFamily family, const QString &text,
                                        const Platform::Language::LanguageRecognizer &recognizer)
{
    switch (family) {
    case ScriptFamily::arabic:
        // The recogniser only chooses between Arabic and Urdu here; without a usable answer the
        // script alone decides for "ar".
        return recognised(text, {Id::arabic, Id::urdu}, recognizer).value_or(QStringLiteral("ar"));
    case ScriptFamily::thai: return QStringLiteral("th");
    case ScriptFamily::hebrew: return QStringLiteral("he");
    case ScriptFamily::cjk:
        // Kana is tested first because Japanese mixes it with Han characters, which by themselves
        // would also fit Chinese. Text of Han characters alone goes to the recogniser, with "zh"
        // as the default.
        if (holdsAny(text, {{0x3040, 0x30FF}}))
            return QStringLiteral("ja");
        if (holdsAny(text, {{0xAC00, 0xD7AF}, {0x1100, 0x11FF}}))
            return std::nullopt; // Korean is not a dictation language
        return recognised(text, {Id::japanese, Id::simplifiedChinese, Id::traditionalChinese}, recognizer)
            .value_or(QStringLiteral("zh"));
    // These families give no answer, even when one of them has the most letters in the text.
    case ScriptFamily::latin:
    case ScriptFamily::devanagari:
    case ScriptFamily::cyrillic:
    case ScriptFamily::greek:
    case ScriptFamily::other: break;
    }
    return std::nullopt;
}

} // namespace

// English is among the candidates so that English text can be recognised as such and turned away,
// rather than be matched to the nearest other language.
const QStringList &latinCandidates()
{
    static const QStringList candidates{Id::english, Id::spanish,   Id::portuguese, Id::german,  Id::french,
                                        Id::italian, Id::dutch,     Id::swedish,    Id::polish,  Id::croatian,
                                        Id::turkish, Id::norwegian, Id::danish,     Id::finnish, Id::vietnamese};
    return candidates;
}

// A single one of these words marks the text as Hindi in Latin letters. Entries must be lower
// case, since words() lowers the text before the lookup.
const QSet<QString> &hindiWords()
{
    static const char *const words[] = {
        "hain",  "hoon",  "kya",    "kyun",   "kyon",   "kyu",     "nahi",    "nahin",  "nhi",   "rahi",   "rahe",
        "gaya",  "gayi",  "gaye",   "karo",   "karna",  "karenge", "kaise",   "kaisa",  "kaisi", "bhai",   "yaar",
        "theek", "thik",  "accha",  "achha",  "abhi",   "mujhe",   "tumhe",   "hume",   "woh",   "yeh",    "bahut",
        "kuch",  "phir",  "chalo",  "dekho",  "ruko",   "suno",    "haan",    "liya",   "diya",  "jayega", "jaayega",
        "sakta", "sakti", "samajh", "matlab", "bilkul", "lekin",   "aur",     "bhi",    "wala",  "wale",   "kahan",
        "kitna", "kitni", "kyunki", "isko",   "usko",   "jaldi",   "khana",   "ghar",   "hoga",  "hogi",   "baad",
        "milte", "batao", "dena",   "kijiye", "karein", "chahiye", "tumhara", "hamara", "apna",  "unka"};
    static const QSet<QString> set = wordSet(words, std::size(words));
    return set;
}

// Words that also turn up outside Hindi, such as "main" or "log" in English, so one proves nothing
// and two different ones are required.
const QSet<QString> &sharedHindiWords()
{
    static const char *const words[] = {"hai",   "ho",    "main",  "mein", "kar",  "tum",  "tha",  "thi",
                                        "kal",   "bas",   "aap",   "ek",   "ye",   "pata", "mera", "tera",
                                        "acha",  "sab",   "log",   "bata", "lena", "pani", "hun",  "raha",
                                        "karte", "karta", "karti", "sahi", "wali", "iska", "uska"};
    static const QSet<QString> set = wordSet(words, std::size(words));
    return set;
}

// Digits, spaces and punctuation do not count, nor do letters without a family. A family that does
// not occur has no entry, which value() reads as 0.
QHash<ScriptFamily, int> letterCounts(const QString &text)
{
    QHash<ScriptFamily, int> counts;
    for (char32_t c : text.toUcs4())
        if (ScriptFamilies::isAlphabetic(c))
            if (const auto family = ScriptFamilies::of(c))
                ++counts[*family];
    return counts;
}

QStringList words(const QString &text)
{
    // A character (grapheme) is a letter when its first scalar is
    // Alphabetic, so accents and vowel signs stay inside their word.
    const QString lower = text.toLower();
    QStringList out;
    QString current;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(lower).mid(start, end - start);
        start = end;
        const char32_t first = character.toUcs4().value(0);
        // Both apostrophes stay inside a word, so "Don't" gives "don't". Other characters end the
        // word: "well-known" becomes two, and a digit splits as well.
        if (first == U'\'' || first == 0x2019 || ScriptFamilies::isAlphabetic(first)) {
            current += character;
        } else if (!current.isEmpty()) {
            out.push_back(current);
            current.clear();
        }
    }
    // Text that ends in a letter has no separator after its last word, so that word is added here.
    if (!current.isEmpty())
        out.push_back(current);
    return out;
}

std::optional<QString> language(const QString &text, const Platform::Language::LanguageRecognizer &recognizer)
{
    const QHash<ScriptFamily, int> counts = letterCounts(text);
    const int latinLetters = counts.value(ScriptFamily::latin);

    // The non-Latin family with the most letters; on a tie the one declared
    // first wins.
    std::optional<ScriptFamily> best;
    int bestCount = 0;
    for (ScriptFamily family :
         {ScriptFamily::devanagari, ScriptFamily::arabic, ScriptFamily::thai, ScriptFamily::hebrew, ScriptFamily::cjk,
          ScriptFamily::cyrillic, ScriptFamily::greek, ScriptFamily::other}) {
        const int count = counts.value(family);
        // Starting from 0 with a strict comparison keeps a family without letters from being
        // chosen.
        if (count > bestCount) {
            best = family;
            bestCount = count;
        }
    }
    // Another script wins from a third of the Latin count on, so names and terms in Latin letters
    // do not hide it: 5 letters against 15 Latin ones go by script, 5 against 16 go to
    // latinLanguage(). Once this branch is taken, a missing answer is final and the Latin text is
    // not tried.
    if (best && 3 * bestCount >= latinLetters)
        return languageInScript(*best, text, recognizer);
    if (latinLetters >= 1)
        return latinLanguage(text, recognizer);
    return std::nullopt;
}

} // namespace Velto::LanguageDetector
