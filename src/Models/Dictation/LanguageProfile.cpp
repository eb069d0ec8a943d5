/*
 * Holds the table of supported dictation languages and answers questions about them: which profile
 * a loosely written name means, which pattern finds its filler words, whether a space belongs
 * between two characters, and how many words a text has. The literal rows are turned into profiles
 * once, on first use, and byCode and aliases are indexes over the same codes. A name goes through
 * codeFor to a code and then through byCode to a profile, with the first row as fallback.
 * Selection holds chosen codes and their scripts, resolves them against that table and travels as
 * JSON.
 */
#include "Models/Dictation/LanguageProfile.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace Velto {

namespace {

QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    // Decoding is UTF-8 because the table below holds words outside Latin-1, such as Japanese and
    // Arabic ones. The narrow literals must therefore be compiled as UTF-8 too.
    for (const char *w : list)
        out.push_back(QString::fromUtf8(w));
    return out;
}

QSet<QString> marks(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *m : list)
        out.insert(QString::fromUtf8(m));
    return out;
}

const QSet<QString> &commonEnders()
{
    // Built on the first call and shared by all profiles afterwards; a function-local static also
    // avoids depending on initialisation order between source files.
    static const QSet<QString> set = marks({".", "!", "?", "\u2026"});
    return set;
}

const QSet<QString> &commonPauses()
{
    static const QSet<QString> set = marks({",", ";", ":"});
    return set;
}

const QSet<QString> &openers()
{
    // Marks after which joinSpace puts no space. The straight quotes are in closers() as well,
    // since one character serves both ends; they get no space on either side.
    static const QSet<QString> set =
        marks({"(", "[", "{", "\"", "'", "\u201C", "\u2018", "/", "-", "\u2013", "\u2014", "\u00A1", "\u00BF"});
    return set;
}

const QSet<QString> &closers()
{
    static const QSet<QString> set = marks({")", "]", "}", "\"", "'", "\u201D", "\u2019", ",", ";", ":", "%"});
    return set;
}

// One table row in literal form. The initializer_list members only point at their words, so a Row
// must be turned into a profile while the array that holds it is still in scope.
struct Row {
    const char *code;
    const char *name;
    ScriptFamily script;
    std::initializer_list<const char *> fillers;
    std::initializer_list<const char *> lexical;
    bool capitalI;
    std::initializer_list<const char *> extraEnders;
    std::initializer_list<const char *> extraPauses;
    const char *terminal;
    bool spaces;
};

LanguageProfile profile(const Row &row)
{
    LanguageProfile p;
    p.code = QString::fromLatin1(row.code);
    p.displayName = QString::fromLatin1(row.name);
    p.script = row.script;
    p.fillers = words(row.fillers);
    p.lexicalFillers = words(row.lexical);
    p.capitalisesStandaloneI = row.capitalI;
    // Rows list only what they add. Urdu has two extra enders, so its set holds the four common
    // ones plus U+06D4 and U+061F, six in all.
    p.sentenceEnders = commonEnders() + marks(row.extraEnders);
    p.pauseMarks = commonPauses() + marks(row.extraPauses);
    // Stored on its own and not added to sentenceEnders. A mark outside the common set, such as
    // U+0964 for Hindi, must be listed in extraEnders as well.
    p.terminalMark = QString::fromUtf8(row.terminal);
    p.usesSpaces = row.spaces;
    return p;
}

// Length in user-perceived characters, for ordering filler alternatives.
qsizetype length(const QString &text)
{
    qsizetype n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString escaped(const QString &text)
{
    static const QString meta = QStringLiteral("\\^$.|?*+()[]{}");
    QString out;
    // Puts a backslash before each regex metacharacter, so "a.b" becomes "a\.b" and matches
    // literally. Other code units, surrogate halves included, pass through unchanged.
    for (QChar c : text) {
        if (meta.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QStringList longestFirst(QStringList list)
{
    // Regex alternation takes the first branch that fits, so a short filler ahead of a longer one
    // with the same start could match only part of it. The sort is stable: fillers of equal length
    // keep their table order. The list is a copy, so the shared profile is not reordered.
    std::stable_sort(list.begin(), list.end(),
                     [](const QString &a, const QString &b) { return length(a) > length(b); });
    return list;
}

bool isLatinIsh(const QString &character)
{
    if (character.isEmpty())
        return false;
    // Goes by scalar, so a character outside the first plane is classified whole and not by its
    // surrogate halves.
    const QList<uint> scalars = character.toUcs4();
    for (uint s : scalars)
        if (QChar::isNumber(s))
            return true;
    return ScriptFamilies::of(scalars.first()) == ScriptFamily::latin;
}

} // namespace

const QList<LanguageProfile> &LanguageProfile::all()
{
    using S = ScriptFamily;
    static const QList<LanguageProfile> profiles = [] {
        // Field order is that of Row. English has to stay first: the hedges below and
        // defaultProfile() both take the first entry. Codes must be lower case with hyphens,
        // because codeFor() brings a name to that form before looking it up.
        const Row rows[] = {
            {"en",
             "English",
             S::latin,
             {"um", "uh", "er", "erm", "ah", "hm", "mm"},
             {"like", "basically", "actually", "sort of", "kind of"},
             true,
             {},
             {},
             ".",
             true},
            {"hi-latn",
             "Hinglish",
             S::latin,
             {"um", "uh", "arre", "hm", "haan haan"},
             {"matlab", "yaani", "you know", "like", "bas", "achha"},
             true,
             {},
             {},
             ".",
             true},
            {"hi",
             "Hindi",
             S::devanagari,
             {"um", "uh", "arre", "hm", "haan haan"},
             {"matlab", "yaani", "bas", "achha", "to"},
             false,
             {"\u0964", "\u0965"},
             {},
             "\u0964",
             true},
            {"ur",
             "Urdu",
             S::arabic,
             {},
             {"یعنی", "مطلب"},
             false,
             {"\u06D4", "\u061F"},
             {"\u060C", "\u061B"},
             "\u06D4",
             true},
            {"es",
             "Spanish",
             S::latin,
             {"eh", "em", "mm"},
             {"este", "pues", "o sea", "bueno", "digamos"},
             false,
             {},
             {},
             ".",
             true},
            {"pt",
             "Portuguese",
             S::latin,
             {"ãh", "éh", "hã", "hum"},
             {"é", "tipo", "né", "assim", "sabe"},
             false,
             {},
             {},
             ".",
             true},
            {"de",
             "German",
             S::latin,
             {"äh", "ähm", "öhm", "hm"},
             {"halt", "also", "eben", "ja", "quasi"},
             false,
             {},
             {},
             ".",
             true},
            {"fr",
             "French",
             S::latin,
             {"euh", "heu", "hm"},
             {"ben", "du coup", "genre", "quoi", "voilà"},
             false,
             {},
             {},
             ".",
             true},
            {"it",
             "Italian",
             S::latin,
             {"ehm", "mm", "eh"},
             {"cioè", "tipo", "insomma", "diciamo"},
             false,
             {},
             {},
             ".",
             true},
            {"nl",
             "Dutch",
             S::latin,
             {"eh", "ehm", "hm"},
             {"nou", "gewoon", "weet je", "zeg maar"},
             false,
             {},
             {},
             ".",
             true},
            {"sv", "Swedish", S::latin, {"öh", "eh", "hm"}, {"liksom", "typ", "altså", "ju"}, false, {}, {}, ".", true},
            {"pl",
             "Polish",
             S::latin,
             {"yyy", "eee", "hm"},
             {"no", "znaczy", "wiesz", "jakby"},
             false,
             {},
             {},
             ".",
             true},
            {"hr", "Croatian", S::latin, {"eee", "hm"}, {"ovaj", "znači", "kao"}, false, {}, {}, ".", true},
            {"ja",
             "Japanese",
             S::cjk,
             {"えーと", "えっと", "あのー", "ええと"},
             {"あの", "まあ", "その"},
             false,
             {"\u3002", "\uFF01", "\uFF1F"},
             {"\u3001", "\uFF0C"},
             "\u3002",
             false},
            {"zh",
             "Chinese",
             S::cjk,
             {"嗯", "呃", "唔"},
             {"那个", "就是", "然后"},
             false,
             {"\u3002", "\uFF01", "\uFF1F"},
             {"\u3001", "\uFF0C"},
             "\u3002",
             false},
            {"ar",
             "Arabic",
             S::arabic,
             {"اه", "ااه", "امم"},
             {"يعني", "يعنى", "طيب"},
             false,
             {"\u061F", "\u06D4"},
             {"\u060C", "\u061B"},
             ".",
             true},
            {"th", "Thai", S::thai, {"เอ่อ", "อืม"}, {"คือ", "แบบ"}, false, {}, {}, ".", false},
            {"tr", "Turkish", S::latin, {"ııı", "ıı", "hm"}, {"yani", "işte", "şey", "hani"}, false, {}, {}, ".", true},
            {"no",
             "Norwegian",
             S::latin,
             {"eh", "ehm", "hm"},
             {"liksom", "altså", "på en måte", "ikke sant"},
             false,
             {},
             {},
             ".",
             true},
            {"da",
             "Danish",
             S::latin,
             {"øh", "øhm", "hm"},
             {"altså", "ligesom", "sådan", "jo"},
             false,
             {},
             {},
             ".",
             true},
            {"fi",
             "Finnish",
             S::latin,
             {"öö", "ööh", "hm"},
             {"niinku", "tota", "siis", "no"},
             false,
             {},
             {},
             ".",
             true},
            {"vi", "Vietnamese", S::latin, {"ừm", "ờm", "hm"}, {"thì", "là", "kiểu", "ấy"}, false, {}, {}, ".", true},
            {"he", "Hebrew", S::hebrew, {"אממ"}, {"כאילו", "בעצם"}, false, {}, {}, ".", true},
        };
        QList<LanguageProfile> list;
        // Copies the words into QStrings while rows is alive; the finished list keeps no pointer
        // into it.
        for (const Row &row : rows)
            list.push_back(profile(row));
        // English is the only profile with hedges, phrases that count as fillers only when a comma
        // follows them.
        list.first().commaHedges = words({"you know", "i mean"});
        return list;
    }();
    return profiles;
}

// Builds one alternation from the fillers and, if asked, the hedges. For English without hedges
// the group is (?:erm+|um+|uh+|er|ah+|hm+|mm+): "erm" moves to the front as the longest, and "er"
// gets no plus because r is not stretchable.
std::optional<QString> LanguageProfile::fillerPattern(bool includingHedges) const
{
    // Letters that a speaker may draw out. Only the last letter of a filler can repeat, so "um"
    // also matches "ummm" but not "uuum".
    static const QString stretchable = QStringLiteral("aehimnou");
    QStringList alternatives;
    for (const QString &filler : longestFirst(fillers)) {
        QString alternative = escaped(filler);
        if (!filler.isEmpty() && stretchable.contains(filler.back()))
            alternative += u'+';
        alternatives.push_back(alternative);
    }
    // The comma is part of the branch, so "you know, it works" matches while "you know it" does
    // not.
    if (includingHedges)
        for (const QString &hedge : longestFirst(commaHedges))
            alternatives.push_back(escaped(hedge) + u',');
    // Without this an empty group would match at every position. Urdu, which has neither fillers
    // nor hedges, ends here.
    if (alternatives.isEmpty())
        return std::nullopt;
    const QString group = QStringLiteral("(?:") + alternatives.join(u'|') + u')';
    // The lookarounds keep matches to whole words: "um" is not found in "umbrella", nor "uh" in
    // "uh-huh". A comma directly after the filler is taken along with it.
    if (usesSpaces)
        return QStringLiteral("(?<![\\p{L}\\p{N}'-])") + group + QStringLiteral("(?![\\p{L}\\p{N}'-]),?");
    // Text written without spaces has letters right beside a filler, so a word boundary check
    // would reject real ones.
    return group + QStringLiteral(",?");
}

// Expects single characters, the last of the left text and the first of the right one, because the
// mark sets are looked up by whole string. The tests run from general to specific: missing text,
// existing space, punctuation, then the language's own habit.
bool LanguageProfile::joinSpace(const std::optional<QString> &before, const std::optional<QString> &after) const
{
    // With nothing on one side there is nothing to separate; this also guards the front() calls
    // below.
    if (!before || !after || before->isEmpty() || after->isEmpty())
        return false;
    if (before->front().isSpace() || after->front().isSpace())
        return false;
    if (openers().contains(*before))
        return false;
    // The enders and pauses are the profile's own, so the Urdu comma U+060C holds off a space
    // under the Urdu profile but is not a mark under the English one.
    if (closers().contains(*after) || sentenceEnders.contains(*after) || pauseMarks.contains(*after))
        return false;
    if (usesSpaces)
        return true;
    // In Japanese, Chinese or Thai, "t" followed by "3" gets a space, while a Latin letter next to
    // a kana does not.
    return isLatinIsh(*before) && isLatinIsh(*after);
}

const QHash<QString, LanguageProfile> &LanguageProfile::byCode()
{
    static const QHash<QString, LanguageProfile> map = [] {
        QHash<QString, LanguageProfile> m;
        // Codes must be unique in the table, since a repeated one would replace the earlier
        // profile here while all() kept both.
        for (const LanguageProfile &p : all())
            m.insert(p.code, p);
        return m;
    }();
    return map;
}

const QHash<QString, QString> &LanguageProfile::aliases()
{
    static const QHash<QString, QString> map = [] {
        struct Row {
            const char *code;
            std::initializer_list<const char *> names;
        };
        // Names have to be lower case with hyphens, the form codeFor() reduces its input to; an
        // entry such as "en_US" would never be found. Each code must also exist in the profile
        // table, or named() falls back to the default.
        const Row rows[] = {
            {"en", {"english", "en-us", "en-gb", "en-in"}},
            {"hi-latn", {"hinglish", "hi-en", "hinglish-latn"}},
            {"hi", {"hindi"}},
            {"ur", {"urdu"}},
            {"es", {"spanish", "español"}},
            {"pt", {"portuguese", "português"}},
            {"de", {"german", "deutsch"}},
            {"fr", {"french", "français"}},
            {"it", {"italian", "italiano"}},
            {"nl", {"dutch", "nederlands"}},
            {"sv", {"swedish", "svenska"}},
            {"pl", {"polish", "polski"}},
            {"hr", {"croatian", "hrvatski"}},
            {"ja", {"japanese", "日本語"}},
            {"zh", {"chinese", "mandarin", "cmn"}},
            {"ar", {"arabic"}},
            {"th", {"thai"}},
            {"tr", {"turkish", "türkçe"}},
            {"no", {"norwegian", "norsk", "nb", "nn"}},
            {"da", {"danish", "dansk"}},
            {"fi", {"finnish", "suomi"}},
            {"vi", {"vietnamese", "tiếng việt"}},
            {"he", {"hebrew", "iw"}},
        };
        QHash<QString, QString> m;
        for (const auto &[code, names] : rows)
            for (const char *name : names)
                m.insert(QString::fromUtf8(name).normalized(QString::NormalizationForm_C), QString::fromLatin1(code));
        return m;
    }();
    return map;
}

const LanguageProfile &LanguageProfile::defaultProfile()
{
    return all().first();
}

std::optional<QString> LanguageProfile::codeFor(const QString &name)
{
    // Brings different spellings to one form: " EN_us " becomes "en-us", which is an alias of
    // "en".
    const QString key = name.trimmed().toLower().replace(u'_', u'-').normalized(QString::NormalizationForm_C);
    if (key.isEmpty())
        return std::nullopt;
    auto lookUp = [](const QString &k) -> std::optional<QString> {
        // Codes are tried before aliases, so an alias spelt like an existing code would have no
        // effect.
        if (byCode().contains(k))
            return k;
        if (auto it = aliases().constFind(k); it != aliases().constEnd())
            return *it;
        return std::nullopt;
    };
    // The whole key goes first because some codes contain a hyphen: "hi-Latn" must give "hi-latn",
    // and splitting at once would turn it into "hi".
    if (auto found = lookUp(key))
        return found;
    // Falls back to the primary part of a tag, so "pt_BR" becomes "pt-br" and then "pt". A key of
    // hyphens only leaves no pieces and gives no code.
    const QStringList pieces = key.split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return lookUp(pieces.first());
}

LanguageProfile LanguageProfile::named(const QString &name)
{
    // Always returns a profile, so a caller that must tell an unknown name from English should ask
    // codeFor() instead.
    if (auto c = codeFor(name))
        if (auto it = byCode().constFind(*c); it != byCode().constEnd())
            return *it;
    return defaultProfile();
}

qsizetype LanguageProfile::countWords(const QString &text) const
{
    auto spaced = [&text] {
        // The Unicode option lets \s match spaces beyond ASCII, such as the no-break space.
        // Skipping empty parts drops what leading and trailing space would add: " so  far " counts
        // 2.
        static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
        return text.split(space, Qt::SkipEmptyParts).size();
    };
    if (usesSpaces)
        return spaced();
    qsizetype words = 0;
    bool hasLetter = false;
    // Without spaces to split at, the words come from Unicode word boundaries. These also delimit
    // runs of punctuation and space, so each segment is checked for a letter or number: "OK, go"
    // breaks into "OK", ",", " " and "go" and counts 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype start = 0;
    // The range from start to end is one segment. The finder returns -1 past the last boundary,
    // which ends the loop; empty text never enters it.
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        // By scalar, not by UTF-16 unit: the halves of a surrogate pair (Han
        // beyond the first plane) are no letters on their own.
        bool letterOrNumber = false;
        for (char32_t c : QStringView(text).mid(start, end - start).toUcs4()) {
            hasLetter = hasLetter || ScriptFamilies::isAlphabetic(c);
            letterOrNumber = letterOrNumber || QChar::isLetterOrNumber(c) || ScriptFamilies::isAlphabetic(c);
        }
        if (letterOrNumber)
            ++words;
    }
    if (words == 0 && hasLetter)
        return spaced();
    return words;
}

} // namespace Velto

namespace Velto::DictationLanguages {

QList<LanguageProfile> Selection::profiles() const
{
    QList<LanguageProfile> found;
    const auto &table = LanguageProfile::byCode();
    // Keeps the order of codes and any repeats. A code missing from the table is skipped, so the
    // result can be shorter than codes, or empty.
    for (const QString &code : codes) {
        const auto it = table.constFind(code);
        if (it != table.constEnd())
            found.push_back(*it);
    }
    return found;
}

Json::OrderedObject Selection::toJson() const
{
    // Sorted so that equal selections write the same text whatever order keys() gives; scripts for
    // "ur" and "hi" come out as "hi", "ur".
    QStringList scriptCodes = scripts.keys();
    std::sort(scriptCodes.begin(), scriptCodes.end());
    Json::OrderedObject letters;
    for (const QString &code : std::as_const(scriptCodes))
        letters.insert(code, scripts.value(code));
    Json::OrderedObject o;
    o.insert(QStringLiteral("codes"), codes);
    o.insert(QStringLiteral("scripts"), letters);
    return o;
}

Selection Selection::fromJson(const QJsonObject &object)
{
    Selection s;
    // Both keys are required, though either may hold an empty value. Codes are not checked against
    // the table here; profiles() drops the unknown ones later.
    s.codes = Json::required<QStringList>(object, QStringLiteral("codes"));
    const QJsonObject letters = Json::required<QJsonObject>(object, QStringLiteral("scripts"));
    // Each value must be a string. The dotted name passed along, such as "scripts.hi", identifies
    // the single entry rather than the whole object.
    for (auto it = letters.begin(); it != letters.end(); ++it)
        s.scripts.insert(it.key(), Json::value<QString>(it.value(), QStringLiteral("scripts.") + it.key()));
    return s;
}

} // namespace Velto::DictationLanguages
