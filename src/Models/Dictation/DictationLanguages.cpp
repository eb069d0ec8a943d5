/*
 * Turns a selection of spoken languages, codes in order of choice plus a map of those to be
 * written in Latin letters, into the answers dictation needs: which profile formats a text, which
 * letters to expect and what to send the service. The public functions that take a selection pass
 * it through tidied first, which leaves at least one code, so they may take the first one
 * unchecked. A language absent from the map counts as written in its own letters. Nothing is
 * remembered between calls.
 */
#include "Models/Dictation/DictationLanguages.h"

#include <algorithm>

namespace Velto::DictationLanguages {

namespace {
const QString latinScript = QStringLiteral("latin");
const QString nativeScript = QStringLiteral("native");

const LanguageProfile *profileOf(const QString &code)
{
    const auto &table = LanguageProfile::byCode();
    const auto it = table.constFind(code);
    return it == table.constEnd() ? nullptr : &*it;
}

// Hindi chosen in Latin letters, in a tidy selection.
bool hinglish(const Selection &tidy)
{
    // Needs a tidied selection, since an untidy one may still map "hi" to "latin" when Hindi is
    // not among its codes.
    return tidy.scripts.value(QStringLiteral("hi")) == latinScript;
}
} // namespace

QString rawValue(Writing writing)
{
    return writing == Writing::latin ? QStringLiteral("latin") : QStringLiteral("native");
}

QString rawValue(Letters letters)
{
    return letters == Letters::latin ? QStringLiteral("latin") : QStringLiteral("native");
}

// The match is exact and case-sensitive, so "Latin" gives nullopt.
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
        // English and Hindi are settled by the lines above, and Hindi in Latin letters is
        // expressed through the scripts map, so none of them may enter here as a heard language.
        // With Hindi on and a heard language that resolves to "ur", the codes become ur, en, hi.
        if (code && *code != u"en" && *code != u"hi" && *code != u"hi-latn" && !s.codes.contains(*code))
            s.codes.prepend(*code);
    }
    if (hindi && writing == Writing::latin)
        s.scripts.insert(QStringLiteral("hi"), QStringLiteral("latin"));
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
    // An empty optional never equals a value, so a missing stored writing falls through to the
    // language list.
    if (migratingWriting == QStringLiteral("native"))
        return true;
    return codes && codes->contains(QStringLiteral("hi"));
}

Letters arabicScript(const std::optional<QMap<QString, QString>> &migrating)
{
    if (migrating
        && (migrating->value(QStringLiteral("ur")) == u"latin" || migrating->value(QStringLiteral("ar")) == u"latin"))
        return Letters::latin;
    return Letters::native;
}

QString legacyName(const Selection &selection)
{
    const Selection tidy = tidied(selection);
    const QString first = tidy.codes.first();
    // Only the first language counts: en, hi with Hindi in Latin letters is named after "en",
    // while hi, en gives the Hinglish name.
    if (first == u"hi" && hinglish(tidy)) {
        const LanguageProfile *profile = profileOf(QStringLiteral("hi-latn"));
        return profile ? profile->displayName : QStringLiteral("Hinglish");
    }
    return LanguageProfile::named(first).displayName;
}

QList<Letters> letterChoices(const QString &code)
{
    const LanguageProfile *profile = profileOf(code);
    // An unknown code is treated like a Latin-script language, with a single choice, so tidied
    // cannot store a letters wish for it.
    if (!profile || profile->script == ScriptFamily::latin)
        return {Letters::latin};
    if (profile->script == ScriptFamily::devanagari || profile->script == ScriptFamily::arabic)
        return {Letters::native, Letters::latin};
    return {Letters::native};
}

bool latinNeedsCloud(const QString &code)
{
    const LanguageProfile *profile = profileOf(code);
    return profile && profile->script == ScriptFamily::arabic;
}

Selection tidied(const Selection &selection)
{
    Selection tidy;
    for (const QString &code : selection.codes) {
        // The limit counts kept codes, so unknown and repeated ones use up no place. If the table
        // knows them all, en, en, hi, ur, ar becomes en, hi, ur.
        if (tidy.codes.size() >= 3)
            break;
        if (profileOf(code) && !tidy.codes.contains(code))
            tidy.codes.push_back(code);
    }
    if (tidy.codes.isEmpty())
        tidy.codes.push_back(QStringLiteral("en"));
    // Only "latin" is stored, and only where there is a real choice; native letters are expressed
    // by having no entry. Tidying a tidy selection changes nothing, so functions here can hand one
    // another tidied selections.
    for (const QString &code : std::as_const(tidy.codes))
        if (selection.scripts.value(code) == latinScript && letterChoices(code).size() >= 2)
            tidy.scripts.insert(code, latinScript);
    return tidy;
}

ScriptGuard::Preferences preferences(const Selection &selection)
{
    using ScriptGuard::Preference;
    const Selection tidy = tidied(selection);
    QHash<QString, Preference> wishes;
    for (const QString &code : std::as_const(tidy.codes))
        wishes.insert(code, tidy.scripts.value(code) == latinScript ? Preference::latin : Preference::native);
    const QString hinglishCode = QStringLiteral("hi-latn");
    // Text in Hinglish is wished in Latin letters even when Hindi is not chosen. The exception is
    // "hi-latn" chosen as a language of its own without Hindi in Latin letters: the wish set by
    // the loop then stands.
    if (hinglish(tidy) || !tidy.codes.contains(hinglishCode))
        wishes.insert(hinglishCode, Preference::latin);

    ScriptGuard::Preferences out;
    for (auto it = wishes.cbegin(); it != wishes.cend(); ++it)
        out.byCode.insert(LanguageProfile::codeFor(it.key()).value_or(it.key()), it.value());
    return out;
}

QString governing(const QString &text, const Selection &selection)
{
    const Selection tidy = tidied(selection);
    const QSet<ScriptFamily> families = ScriptFamilies::in(text);
    const QList<LanguageProfile> profiles = tidy.profiles();
    const auto spoken = [&](const LanguageProfile &p) {
        return p.code == u"hi" && hinglish(tidy) ? QStringLiteral("hi-latn") : p.code;
    };
    // Non-Latin letters are tested before Latin ones, so a mostly English text with one Devanagari
    // word is governed by Hindi when Hindi is chosen, even behind English.
    for (const LanguageProfile &p : profiles)
        if (p.script != ScriptFamily::latin && families.contains(p.script))
            return spoken(p);
    if (families.contains(ScriptFamily::latin)) {
        for (const LanguageProfile &p : profiles) {
            if (p.script == ScriptFamily::latin)
                return p.code;
            // Hindi in Latin letters competes with the Latin-script languages by position: for
            // Latin text, hi, en gives "hi-latn" and en, hi gives "en".
            if (p.code == u"hi" && hinglish(tidy))
                return QStringLiteral("hi-latn");
        }
        return QStringLiteral("en");
    }
    // Nothing of any chosen script and nothing Latin (digits, punctuation,
    // another script): the selection's own language governs.
    return LanguageProfile::codeFor(legacyName(tidy)).value_or(tidy.codes.first());
}

bool lettersNeedCloud(const Selection &selection)
{
    const Selection tidy = tidied(selection);
    return std::any_of(tidy.codes.cbegin(), tidy.codes.cend(), [&](const QString &code) {
        // Hindi in Latin letters does not count here, because latinNeedsCloud holds for Arabic
        // script alone; romanize reports that case.
        return tidy.scripts.value(code) == latinScript && latinNeedsCloud(code);
    });
}

bool romanize(const Selection &selection)
{
    return hinglish(tidied(selection));
}

std::optional<QMap<QString, QString>> wireScripts(const Selection &selection)
{
    const Selection tidy = tidied(selection);
    QMap<QString, QString> letters;
    // Latin-script languages have no native choice and are left out: en, hi in Latin letters and
    // ur in its own give hi "latin" and ur "native".
    for (const QString &code : std::as_const(tidy.codes))
        if (letterChoices(code).contains(Letters::native))
            letters.insert(code, tidy.scripts.value(code) == latinScript ? latinScript : nativeScript);
    if (letters.isEmpty())
        return std::nullopt;
    return letters;
}

} // namespace Velto::DictationLanguages
