/*
 * Holds the fixed table of dictation languages, finds an entry from a loosely written name and
 * counts words as the language's writing needs. The lookup maps are built from constant tables on
 * first use and then shared for the rest of the run. A name passes through codeFor(), which cleans
 * it and tries the codes, then the aliases, then its first piece; named() turns the resulting code
 * into a profile or falls back to the default.
 */
#include "Features/Dictation/Foundation/LanguageProfile.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>

namespace Velto {

const QList<LanguageProfile> &LanguageProfile::all()
{
    using S = ScriptFamily;
    // English must stay first, because defaultProfile() returns the first entry. Codes have to be
    // lower case with hyphens, since codeFor() brings its input to that form before looking it up.
    // The last field is false for Japanese, Chinese and Thai, which sends their text to the
    // segment count in countWords().
    static const QList<LanguageProfile> profiles{
        {QStringLiteral("en"), QStringLiteral("English"), S::latin, true},
        {QStringLiteral("hi-latn"), QStringLiteral("Hinglish"), S::latin, true},
        {QStringLiteral("hi"), QStringLiteral("Hindi"), S::devanagari, true},
        {QStringLiteral("ur"), QStringLiteral("Urdu"), S::arabic, true},
        {QStringLiteral("es"), QStringLiteral("Spanish"), S::latin, true},
        {QStringLiteral("pt"), QStringLiteral("Portuguese"), S::latin, true},
        {QStringLiteral("de"), QStringLiteral("German"), S::latin, true},
        {QStringLiteral("fr"), QStringLiteral("French"), S::latin, true},
        {QStringLiteral("it"), QStringLiteral("Italian"), S::latin, true},
        {QStringLiteral("nl"), QStringLiteral("Dutch"), S::latin, true},
        {QStringLiteral("sv"), QStringLiteral("Swedish"), S::latin, true},
        {QStringLiteral("pl"), QStringLiteral("Polish"), S::latin, true},
        {QStringLiteral("hr"), QStringLiteral("Croatian"), S::latin, true},
        {QStringLiteral("ja"), QStringLiteral("Japanese"), S::cjk, false},
        {QStringLiteral("zh"), QStringLiteral("Chinese"), S::cjk, false},
        {QStringLiteral("ar"), QStringLiteral("Arabic"), S::arabic, true},
        {QStringLiteral("th"), QStringLiteral("Thai"), S::thai, false},
        {QStringLiteral("tr"), QStringLiteral("Turkish"), S::latin, true},
        {QStringLiteral("no"), QStringLiteral("Norwegian"), S::latin, true},
        {QStringLiteral("da"), QStringLiteral("Danish"), S::latin, true},
        {QStringLiteral("fi"), QStringLiteral("Finnish"), S::latin, true},
        {QStringLiteral("vi"), QStringLiteral("Vietnamese"), S::latin, true},
        {QStringLiteral("he"), QStringLiteral("Hebrew"), S::hebrew, true},
    };
    return profiles;
}

const QHash<QString, LanguageProfile> &LanguageProfile::byCode()
{
    static const QHash<QString, LanguageProfile> map = [] {
        QHash<QString, LanguageProfile> m;
        // Codes must be unique in all(); a repeated one would replace the earlier profile in this
        // map.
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
        // Write names in lower case with hyphens, as they are not lowered here. The codes
        // themselves need no row because codeFor() tries byCode() first. The row entry "hi-en"
        // matters: without it the fallback would cut the name at the hyphen and find "hi" instead
        // of "hi-latn".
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
        // Keys take the same composed form (NFC) that codeFor() gives its input, so an accented
        // name such as "español" matches whether its accent was typed as one character or as two.
        for (const auto &[code, names] : rows)
            for (const char *name : names)
                m.insert(QString::fromUtf8(name).normalized(QString::NormalizationForm_C), QString::fromLatin1(code));
        return m;
    }();
    return map;
}

const LanguageProfile &LanguageProfile::defaultProfile() { return all().first(); }

std::optional<QString> LanguageProfile::codeFor(const QString &name)
{
    // "en_US" becomes "en-us", which is an alias of "en".
    const QString key =
        name.trimmed().toLower().replace(u'_', u'-').normalized(QString::NormalizationForm_C);
    if (key.isEmpty())
        return std::nullopt;
    auto lookUp = [](const QString &k) -> std::optional<QString> {
        if (byCode().contains(k))
            return k;
        if (auto it = aliases().constFind(k); it != aliases().constEnd())
            return *it;
        return std::nullopt;
    };
    if (auto found = lookUp(key))
        return found;
    // Region and other suffixes are dropped only after the whole key has failed: "pt-BR" becomes
    // "pt-br", which is unknown, and its first piece "pt" is found. A name made only of hyphens
    // leaves no piece and gives nothing.
    const QStringList pieces = key.split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return lookUp(pieces.first());
}

LanguageProfile LanguageProfile::named(const QString &name)
{
    if (auto c = codeFor(name))
        if (auto it = byCode().constFind(*c); it != byCode().constEnd())
            return *it;
    return defaultProfile();
}

qsizetype LanguageProfile::countWords(const QString &text) const
{
    // Runs of white space count as one separator and empty pieces are skipped, so " one  two "
    // gives 2 and an empty text gives 0.
    auto spaced = [&text] {
        static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
        return text.split(space, Qt::SkipEmptyParts).size();
    };
    if (usesSpaces)
        return spaced();
    qsizetype words = 0;
    bool hasLetter = false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype start = 0;
    // Each pass looks at the segment from start to end. The finder returns -1 once no boundary is
    // left, which ends the loop, also for an empty text.
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        bool letterOrNumber = false;
        for (qsizetype i = start; i < end && !letterOrNumber; ++i)
            letterOrNumber = text.at(i).isLetterOrNumber();
        hasLetter = hasLetter || letterOrNumber;
        // Segments of only spaces or punctuation are not words: "Hello, 5!" counts 2, for "Hello"
        // and "5".
        if (letterOrNumber)
            ++words;
    }
    if (words == 0 && hasLetter)
        return spaced();
    return words;
}

} // namespace Velto
