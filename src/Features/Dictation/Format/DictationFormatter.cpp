// The pipeline's order of steps and the last two of them, which fit the text
// to the caret and to the style learned for the application.

#include "Features/Dictation/Format/DictationFormatter.h"

#include "Features/Dictation/Focus/ScreenContext.h"
#include "Features/Dictation/Focus/SurfaceChoice.h"
#include "Features/Dictation/Format/CommitText.h"
#include "Features/Dictation/Format/DevGrammar.h"
#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/EmojiSpeech.h"
#include "Features/Dictation/Foundation/Romanizer.h"
#include "Features/Dictation/Foundation/UnicodeText.h"
#include "Models/Dictation/DictationLanguages.h"

namespace Velto::DictationFormatter {

namespace U = UnicodeText;

namespace {

QSet<QString> characterSet(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *c : list)
        set.insert(QString::fromUtf8(c));
    return set;
}

// A CR LF pair is a single grapheme cluster, so it is compared as one character; a lone CR does
// not count.
bool isLineBreak(const QString &c)
{
    return c == QLatin1String("\n") || c == QLatin1String("\r\n");
}

// The mark ends the text, is no "..", and a letter or number stands before it.
bool endsInDroppableMark(const QStringList &chars, const QString &mark)
{
    const qsizetype n = chars.size();
    if (n < 2 || chars[n - 1] != mark)
        return false;
    if (chars[n - 1] == QLatin1String(".") && chars[n - 2] == QLatin1String("."))
        return false;
    // "Done." qualifies, while "(done)." does not, because a bracket stands before the mark.
    return U::isLetterOrNumber(chars[n - 2]);
}

} // namespace

// format() asks this for two steps: how spokenPunctuation() reads the text and whether DevGrammar
// runs. A surface added to the list changes both.
bool isDeveloperSurface(DictationSurface surface)
{
    using S = DictationSurface;
    switch (surface) {
    case S::agentPrompt:
    case S::commit:
    case S::prMarkdown:
    case S::codeComment:
    case S::terminal:
    case S::editorCode: return true;
    default: return false;
    }
}

// Each step works on the text the step before it left, so moving one changes what the later ones
// see. The mode's rules switch single steps on or off, and the result also collects what the
// commands, terms and emoji steps report.
FormatResult format(const QString &input, const FormatContext &given)
{
    FormatResult result;
    // A copy, because a selection may change the language below while the caller's context stays
    // as it is.
    FormatContext context = given;
    const ModeRules &rules = given.mode.rules;
    // Text compares as canonically equivalent: a decomposed accent from the
    // recogniser still matches the user's terms and phrases.
    QString text = input.normalized(QString::NormalizationForm_C);

    // With text selected, the language is settled from the spoken text and the selection. This has
    // to come before the profile is taken, since the later steps follow that profile.
    if (context.selection)
        context.language = DictationLanguages::governing(text, *context.selection);
    const LanguageProfile profile = context.profile();

    // Commands are taken out first, so that a command phrase is not rewritten by the dictionary,
    // filler or casing steps before it can be matched.
    if (rules.commands) {
        const DictationCommands::CommandResult commands =
            DictationCommands::apply(text, context.commands, profile, context.keepScratch);
        text = commands.text;
        result.directives = commands.directives;
        result.actions = commands.actions;
        result.undoAll = commands.undoAll;
        result.usedCommands = commands.usedCommands;
    }

    text = applyPairs(text, context.pairs);
    // Only the draft pass puts dictionary terms in; on another pass the terms are merely looked up
    // at the end.
    if (context.pass == FormatPass::draft)
        text = applyDictionary(text, context.terms, result.usedTerms);

    // "asis" holds back filler removal, address formatting and sentence casing. Spoken punctuation
    // and inferred full stops have a rule of their own and still run if it asks for them.
    const bool asIs = rules.textCase == QLatin1String("asis");
    if (rules.fillers == QLatin1String("remove") && !asIs)
        text = removeFillers(text, profile);

    if (rules.punctuation == QLatin1String("spoken"))
        text = spokenPunctuation(text, isDeveloperSurface(context.surface));
    else if (!asIs)
        text = formatAddresses(text);

    // Runs before EmojiSpeech, so emoji already in the text go while those asked for by name are
    // still put in.
    if (!rules.emoji)
        text = stripEmoji(text);

    // An unset limit, or one below 1, leaves the paragraphs alone.
    if (rules.maxParagraphs && *rules.maxParagraphs >= 1)
        text = limitParagraphs(text, *rules.maxParagraphs);

    if (rules.textCase == QLatin1String("lower"))
        text = text.toLower();
    else if (!asIs)
        text = sentenceCase(text, profile);

    if (rules.punctuation == QLatin1String("infer"))
        text = terminalPeriods(text, profile);

    // Surfaces that isOneLine() accepts keep the spoken words instead of getting an emoji.
    const EmojiSpeech::Applied emoji = EmojiSpeech::apply(text, !isOneLine(context.surface));
    text = emoji.text;
    result.usedEmoji = emoji.used;

    if (isDeveloperSurface(context.surface)) {
        const QStringList keyterms = ScreenContext::keyterms(context.terms, context.screenTerms, 100, 50);
        text = DevGrammar::apply(text, context.surface, keyterms);
        if (context.surface == DictationSurface::commit)
            text = CommitText::format(text);
    }

    // Letters are changed only for a language with a code whose preference is Latin, and only if
    // the text holds Devanagari. A language without a stored preference counts as "any" and keeps
    // its script.
    if (const std::optional<QString> code = LanguageProfile::codeFor(context.language)) {
        const auto &wanted = context.preferences.byCode;
        if (!wanted.isEmpty() && wanted.value(*code, ScriptGuard::Preference::any) == ScriptGuard::Preference::latin
            && U::hasDevanagari(text))
            text = Romanizer::toLatin(text, context.spellings);
    }

    // The fit to the caret comes after the steps that can change the first or last character,
    // because it decides spaces and casing from those.
    text = join(text, context);
    text = applyRegister(text, context.register_, profile, context.fieldEmpty);
    result.text = text;
    result.words = profile.countWords(text);
    // The finished text is searched, so terms the recogniser got right by itself count too. Those
    // applyDictionary() has already listed are not repeated.
    for (const QString &term : matchedTerms(text, context.terms))
        if (!result.usedTerms.contains(term))
            result.usedTerms.push_back(term);
    return result;
}

// The mode must be set in the context before this call, as codeLike also depends on its key.
void fitToTarget(FormatContext &context, const FocusTarget &target)
{
    // Without a character before the caret, join() treats the text as the start of a sentence;
    // without one after it, as the end of the field's text.
    context.charBefore = target.secure ? std::nullopt : target.charBefore;
    context.charAfter = target.secure ? std::nullopt : target.charAfter;
    context.fieldEmpty = target.fieldEmpty;
    context.surface = Surfaces::surfaceOf(target);
    context.codeLike = target.appClass.isCodeLike() || context.mode.key == QLatin1String("code");
}

// ---- fitting to the caret ------------------------------------------------------------

const QSet<QString> &midSentence()
{
    // After one of these join() may lower the first letter, as it may after a letter or number.
    static const QSet<QString> set = characterSet({",", ";", ":", "(", "[", "{", "/", "-", "\u2013", "\u2014"});
    return set;
}

const QSet<QString> &closingPunctuation()
{
    static const QSet<QString> set = characterSet({"\"", "'", ")", "]", "}", "\u201D", "\u2019"});
    return set;
}

bool isCJK(const QString &character)
{
    return U::isCJK(character);
}

bool isSentenceTerminal(const QString &character)
{
    return U::isSentenceTerminal(character);
}

// A number or line break before the first letter ends the search, so "(hello" gives 1 but "3
// apples" gives nothing and join() leaves its casing alone.
std::optional<qsizetype> firstLetterIndex(const QStringList &characters)
{
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (U::isLetter(characters[i]))
            return i;
        if (U::isNumber(characters[i]) || isLineBreak(characters[i]))
            return std::nullopt;
    }
    return std::nullopt;
}

bool shouldLowercase(const QString &word, const QStringList &terms)
{
    const QString core = stripBoundary(word).core;
    const QStringList chars = U::characters(core);
    if (chars.isEmpty() || !U::isUpper(chars.front()))
        return false;
    if (core == QLatin1String("I") || core.startsWith(QLatin1String("I'")))
        return false;
    // A second capital marks an acronym or a name such as "McDonald".
    for (qsizetype i = 1; i < chars.size(); ++i)
        if (U::isUpper(chars[i]))
            return false;
    const QString lower = core.toLower();
    for (const QString &term : terms) {
        const QString t = term.toLower();
        // The first word of a longer term counts as well: with the term "New York", "New" keeps
        // its capital.
        if (lower == t || lower == t.section(u' ', 0, 0))
            return false;
    }
    return true;
}

QString droppingTerminalMark(const QString &text, const LanguageProfile &profile)
{
    const QStringList chars = U::characters(text);
    if (endsInDroppableMark(chars, profile.terminalMark))
        return chars.mid(0, chars.size() - 1).join(QString());
    return text;
}

bool wantsTrailingSpace(const QString &text)
{
    QStringList chars = U::characters(text);
    if (chars.isEmpty() || U::isWhitespace(chars.back()))
        return false;
    // Looks behind closing quotes and brackets, so that a text ending in ."  is judged by its full
    // stop.
    while (!chars.isEmpty() && closingPunctuation().contains(chars.back()))
        chars.pop_back();
    if (chars.isEmpty())
        return false;
    const QString last = chars.back();
    if (last != QStringLiteral("\u2026") && !U::isSentenceTerminal(last))
        return false;
    // The nearest letter or number before the end mark decides: a CJK one wants no space, and a
    // text of marks alone gets none either.
    for (qsizetype i = chars.size() - 2; i >= 0; --i)
        if (U::isLetterOrNumber(chars[i]))
            return !U::isCJK(chars[i]);
    return false;
}

// Fits the text in three steps: a space in front, the case of the first letter, then the end mark
// and a space behind. The character before the caret governs the first two, the one after it the
// third.
QString join(const QString &text, const FormatContext &context)
{
    // Line breaks are kept, as a spoken "new line" may be the whole text.
    const QString trimmed = U::trimSpacesAndTabs(text);
    if (trimmed.isEmpty())
        return QString();
    QStringList t = U::characters(trimmed);
    // An empty field overrules a character that may still be recorded.
    const std::optional<QString> before = context.fieldEmpty ? std::nullopt : context.charBefore;
    const LanguageProfile profile = context.profile();

    const bool leadingSpace = profile.joinSpace(before, t.front());

    if (context.mode.rules.textCase == QLatin1String("sentence") && context.surface != DictationSurface::commit) {
        if (const std::optional<qsizetype> at = firstLetterIndex(t)) {
            const QString word = wordStarting(*at, t);
            if (!looksLikeAddress(word)) {
                // After a plain space neither branch applies and the letter stays as it came.
                if (!before || profile.sentenceEnders.contains(*before) || isLineBreak(*before)) {
                    t[*at] = t[*at].toUpper();
                } else if ((U::isLetterOrNumber(*before) || midSentence().contains(*before))
                           && shouldLowercase(word, context.terms)) {
                    t[*at] = t[*at].toLower();
                }
            }
        }
    }

    QString out = t.join(QString());
    // Code gets neither a dropped end mark nor a space behind.
    if (!context.codeLike && context.mode.key != QLatin1String("code")) {
        if (context.charAfter && !context.charAfter->isEmpty()) {
            const QString &after = *context.charAfter;
            // The sentence goes on after the caret, so the end mark would split it: "very good."
            // before "idea" becomes "very good", and the next test adds the space.
            if (U::isPunctuation(after) || U::isLower(after))
                out = droppingTerminalMark(out, profile);
            if (U::isLetterOrNumber(after) && profile.usesSpaces && !out.isEmpty() && !out.back().isSpace())
                out += u' ';
        } else if (!out.endsWith(u'\n')) {
            if (profile.usesSpaces && wantsTrailingSpace(out))
                out += u' ';
        }
    }
    return leadingSpace ? u' ' + out : out;
}

QString applyRegister(const QString &text, const StyleMemory::Preference &preference, const LanguageProfile &profile,
                      bool fieldEmpty)
{
    // Tests whether a preference is set, not whether it is true; the value_or() calls below treat
    // unset and false alike.
    if ((!preference.dropsTrailingPeriod && !preference.startsLowerCase && !preference.avoidsExclamation)
        || text.isEmpty())
        return text;
    QString out = text;
    if (preference.dropsTrailingPeriod.value_or(false)) {
        // join() may have put a space after the mark, so the spaces are set aside and put back:
        // "Done. " becomes "Done ".
        qsizetype end = out.size();
        while (end > 0 && out[end - 1] == u' ')
            --end;
        const QString spaces = out.mid(end);
        const QStringList chars = U::characters(out.left(end));
        if (endsInDroppableMark(chars, profile.terminalMark))
            out = chars.mid(0, chars.size() - 1).join(QString()) + spaces;
    }
    // Only in an empty field is the text's first letter known to begin the whole message.
    if (preference.startsLowerCase.value_or(false) && fieldEmpty) {
        QStringList chars = U::characters(out);
        // Stops after the first letter, whatever its case. Numbers are passed over, unlike in
        // firstLetterIndex(), so "3 Apples" becomes "3 apples".
        for (QString &c : chars) {
            if (!U::isLetter(c))
                continue;
            if (U::isUpper(c))
                c = c.toLower();
            break;
        }
        out = chars.join(QString());
    }
    return out;
}

} // namespace Velto::DictationFormatter
