/*
 * Converts dictation language settings to and from their stored strings and builds a Selection
 * from them. A Selection here is an ordered list of codes plus a map that holds an entry only for
 * codes to be written in Latin letters. The readers of older settings supply values in the form
 * automatic() takes, and legacyName() reduces a selection to one name.
 */
#include "Features/Dictation/Languages/DictationLanguages.h"


namespace Velto::DictationLanguages {

QString rawValue(Writing writing)
{
    return writing == Writing::latin ? QStringLiteral("latin") : QStringLiteral("native");
}

QString rawValue(Letters letters)
{
    return letters == Letters::latin ? QStringLiteral("latin") : QStringLiteral("native");
}

// The match is exact and case matters: "Latin" or an empty string gives no value, which leaves the
// default to the caller.
std::optional<Writing> writingFromRaw(const QString &raw)
{
    if (raw == u"latin")
        return Writing::latin;
    if (raw == u"native")
        return Writing::native;
    return std::nullopt;
}

std::optional<Letters> lettersFromRaw(const QString &raw)
{
    if (raw == u"native")
        return Letters::native;
    if (raw == u"latin")
        return Letters::latin;
    return std::nullopt;
}

QString label(Speaks speaks)
{
    switch (speaks) {
    case Speaks::english: return QStringLiteral("English");
    case Speaks::hinglish: return QStringLiteral("Hinglish");
    case Speaks::hindi: return QStringLiteral("Hindi");
    }
    return QStringLiteral("English");
}

Selection automatic(Writing writing, bool hindi, const std::optional<QString> &heard, Letters arabicScript)
{
    Selection s;
    s.codes << QStringLiteral("en");
    if (hindi)
        s.codes << QStringLiteral("hi");
    if (heard) {
        const auto code = LanguageProfile::codeFor(*heard);
        // "hi-latn" is left out because Latin-script Hindi is expressed as "hi" with a script
        // entry, not as a code of its own. A heard name without a profile code changes nothing.
        if (code && *code != u"en" && *code != u"hi" && *code != u"hi-latn" && !s.codes.contains(*code))
            s.codes.prepend(*code);
    }
    if (hindi && writing == Writing::latin)
        s.scripts.insert(QStringLiteral("hi"), QStringLiteral("latin"));
    // Runs after the heard code was added, so that code is covered too. With "ur" heard and Hindi
    // on, the codes are ur, en, hi, and "ur" gets "latin" if its profile is in Arabic script.
    if (arabicScript == Letters::latin) {
        for (const QString &code : std::as_const(s.codes)) {
            const auto it = LanguageProfile::byCode().constFind(code);
            if (it != LanguageProfile::byCode().constEnd() && it->script == ScriptFamily::arabic)
                s.scripts.insert(code, QStringLiteral("latin"));
        }
    }
    return s;
}

bool hindi(const std::optional<QString> &migratingWriting, const std::optional<QStringList> &codes)
{
    // An absent value does not equal "native", so the decision then falls to the list: writing
    // "latin" with codes en, hi still gives true, and nothing stored gives false.
    if (migratingWriting == QStringLiteral("native"))
        return true;
    return codes && codes->contains(QStringLiteral("hi"));
}

Letters arabicScript(const std::optional<QMap<QString, QString>> &migrating)
{
    // A missing key yields an empty string, which is not "latin", so one of the two entries is
    // enough and neither is required.
    if (migrating
        && (migrating->value(QStringLiteral("ur")) == u"latin" || migrating->value(QStringLiteral("ar")) == u"latin"))
        return Letters::latin;
    return Letters::native;
}

QString legacyName(const Selection &selection)
{
    // Only the first code counts, and an empty selection is named as English. The codes en, hi are
    // named after "en" even when "hi" is in Latin letters.
    const QString first = selection.codes.value(0, QStringLiteral("en"));
    if (first == u"hi" && selection.scripts.value(QStringLiteral("hi")) == u"latin") {
        const auto hinglish = LanguageProfile::byCode().constFind(QStringLiteral("hi-latn"));
        return hinglish != LanguageProfile::byCode().constEnd() ? hinglish->displayName : QStringLiteral("Hinglish");
    }
    return LanguageProfile::named(first).displayName;
}

} // namespace Velto::DictationLanguages
