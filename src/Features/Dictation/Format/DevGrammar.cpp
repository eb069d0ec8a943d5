/*
 * Carries dictated text through a fixed chain of steps, each taking a whole text and returning a
 * new one, with apply setting the order. The steps defined here, identifiers and words, cut a line
 * into tokens, let a rule build a new token list and join it with single spaces. A rule scans from
 * left to right, tries the longer phrase first and copies what it doesn't recognise. Matching uses
 * the lower-cased core of a token, while its edge punctuation travels separately and is put back
 * around the replacement. The phrase tables, the tokenizer and the symbol lookup also serve the
 * step that writes spoken symbols.
 */
#include "Features/Dictation/Format/DevGrammar.h"

#include "Features/Dictation/Foundation/UnicodeText.h"
#include "Features/Dictation/Format/DevGrammarShared.h"

#include <initializer_list>
#include <utility>

namespace Velto::DevGrammar {

namespace U = Velto::UnicodeText;
using namespace Detail;

namespace {

// Literals are read as UTF-8, which matters for the curly quotes in edgePunctuation. A repeated
// item collapses into one.
QSet<QString> setOf(std::initializer_list<const char *> items)
{
    QSet<QString> s;
    for (const char *i : items)
        s.insert(QString::fromUtf8(i));
    return s;
}

// When a key is listed twice, the later entry replaces the earlier one, because insert overwrites.
QHash<QString, QString> mapOf(std::initializer_list<std::pair<const char *, const char *>> items)
{
    QHash<QString, QString> m;
    for (const auto &[k, v] : items)
        m.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return m;
}

} // namespace

// ---- tables ------------------------------------------------------------------------
// Function-local statics: built once on first use, safe when two threads
// arrive together, never changed afterwards.

const QSet<QString> &edgePunctuation()
{
    // Entries are single characters because tokens compares one character at a time. Signs such as
    // - / _ # @ are absent on purpose of matching: they stay in the core, so «--save» and «#12»
    // are not peeled.
    static const QSet<QString> s = setOf({".", ",", ";", ":", "!", "?", "\"", "'", "(", ")", "[", "]", "{", "}",
                                          "\u201C", "\u201D", "\u2018", "\u2019"});
    return s;
}

const QHash<QString, Sym> &symbolWords()
{
    // The map is filled inside a lambda that runs once, so the finished table can be const and no
    // caller sees it half built.
    static const QHash<QString, Sym> m = [] {
        QHash<QString, Sym> t;
        // The flags l and r become bindLeft and bindRight: true drops the space on that side when
        // symbolLine puts the line together.
        auto add = [&t](std::initializer_list<const char *> keys, const char *text, bool l, bool r) {
            for (const char *k : keys)
                t.insert(QString::fromUtf8(k), Sym{QString::fromUtf8(text), l, r});
        };
        // Free on both sides, so the sign stands between spaces: «a equals b» becomes «a = b».
        add({"equals", "equal"}, "=", false, false);
        add({"double equals"}, "==", false, false);
        add({"triple equals"}, "===", false, false);
        add({"not equals"}, "!=", false, false);
        add({"plus"}, "+", false, false);
        add({"pipe"}, "|", false, false);
        add({"ampersand"}, "&", false, false);
        add({"arrow"}, "->", false, false);
        add({"fat arrow"}, "=>", false, false);
        add({"open brace", "open curly"}, "{", false, false);
        add({"close brace", "close curly"}, "}", false, false);
        add({"less than"}, "<", false, false);
        add({"greater than"}, ">", false, false);
        // Bound on both sides, so the neighbours close up: «user underscore id» becomes «user_id»
        // once the word is taken as a symbol.
        add({"underscore"}, "_", true, true);
        add({"dot"}, ".", true, true);
        add({"slash"}, "/", true, true);
        add({"backslash"}, "\\", true, true);
        add({"star", "asterisk"}, "*", true, true);
        add({"at sign"}, "@", true, true);
        add({"caret"}, "^", true, true);
        // Openers and prefixes hold on to what follows. For ( and [ symbolLine may also bind to
        // the left, when a name stands before them.
        add({"open paren", "open parenthesis"}, "(", false, true);
        add({"open bracket"}, "[", false, true);
        add({"tilde"}, "~", false, true);
        add({"hash"}, "#", false, true);
        add({"bang"}, "!", false, true);
        add({"dollar", "dollar sign"}, "$", false, true);
        // Closers and trailing marks hold on to what precedes and leave a space after: «key colon
        // value» becomes «key: value».
        add({"close paren", "close parenthesis"}, ")", true, false);
        add({"close bracket"}, "]", true, false);
        add({"colon"}, ":", true, false);
        add({"semicolon"}, ";", true, false);
        add({"percent"}, "%", true, false);
        return t;
    }();
    return m;
}

const QHash<QString, QString> &quoteWords()
{
    // No binding is stored here, since the same word opens and closes; symbolLine alternates
    // between the two for each quote character.
    static const auto m = mapOf({{"quote", "\""}, {"single quote", "'"}, {"backtick", "`"}});
    return m;
}

const QSet<QString> &dashWords()
{
    // Kept apart from symbolWords because the text depends on what follows: a flag, a bullet, a
    // joining hyphen or a leading minus.
    static const auto s = setOf({"dash", "hyphen", "minus"});
    return s;
}

const QHash<QString, QString> &caseFormatters()
{
    // Keys must have exactly two words, the span triggerAt looks up. Values must be styles that
    // cased compares against; an unknown one would only join the words with spaces.
    static const auto m = mapOf({{"camel case", "camel"},
                                 {"pascal case", "pascal"},
                                 {"snake case", "snake"},
                                 {"kebab case", "kebab"},
                                 {"constant case", "constant"}});
    return m;
}

const QHash<QString, QString> &devPhrases()
{
    // Keys are two lower-case words, as words() builds its lookup from two tokens. A value must
    // not be empty, because an empty result is read there as no match.
    static const auto m = mapOf({{"get hub", "GitHub"},
                                 {"node js", "Node.js"},
                                 {"no js", "Node.js"},
                                 {"next js", "Next.js"},
                                 {"post gres", "Postgres"},
                                 {"pie test", "pytest"},
                                 {"cube cuddle", "kubectl"},
                                 {"engine x", "nginx"},
                                 {"type script", "TypeScript"},
                                 {"java script", "JavaScript"},
                                 {"my sequel", "MySQL"},
                                 {"web pack", "webpack"},
                                 {"tail wind", "Tailwind"},
                                 {"red is", "Redis"}});
    return m;
}

const QHash<QString, QString> &codeOnlyPhrases()
{
    // «a sink» is also ordinary English, so this reading applies on code surfaces and prose keeps
    // the words.
    static const auto m = mapOf({{"a sink", "async"}});
    return m;
}

const QHash<QString, QString> &devSingles()
{
    // Keys are lower-case and letters only, since words() skips tokens holding anything else. An
    // entry that maps to itself still has an effect: «Kubectl» comes back as «kubectl».
    static const auto m = mapOf({{"jason", "JSON"},
                                 {"github", "GitHub"},
                                 {"postgres", "Postgres"},
                                 {"nodejs", "Node.js"},
                                 {"nextjs", "Next.js"},
                                 {"kubectl", "kubectl"},
                                 {"nginx", "nginx"},
                                 {"pytest", "pytest"},
                                 {"todo", "TODO"}});
    return m;
}

const QHash<QString, QString> &codeOnlySingles()
{
    // «my sequel» never gets here while its two words stand unpunctuated side by side: devPhrases
    // takes the pair first and gives MySQL.
    static const auto m = mapOf({{"sequel", "SQL"}});
    return m;
}

const QHash<QString, QString> &proseSingles()
{
    static const auto m = mapOf({{"react", "React"}});
    return m;
}

const QHash<QString, QString> &acronyms()
{
    // Consulted last, on prose surfaces, and not for a word next to a spoken symbol.
    static const auto m = mapOf({{"api", "API"},
                                 {"cli", "CLI"},
                                 {"oauth", "OAuth"},
                                 {"json", "JSON"},
                                 {"http", "HTTP"},
                                 {"https", "HTTPS"},
                                 {"url", "URL"},
                                 {"uuid", "UUID"},
                                 {"sql", "SQL"},
                                 {"html", "HTML"},
                                 {"css", "CSS"},
                                 {"sdk", "SDK"},
                                 {"jwt", "JWT"}});
    return m;
}

const QSet<QString> &binaries()
{
    // A word from this set opens a command span in evidence, within which symbol words count as
    // symbols even in prose.
    static const auto s = setOf({"git", "npm", "pnpm", "yarn", "docker", "kubectl", "cd", "curl", "brew", "pip",
                                 "cargo", "swift", "make", "ssh", "grep", "python", "node"});
    return s;
}

const QSet<QString> &spanBreakers()
{
    // Joining words that end a command span: in «git commit dash m and then dash off», the span
    // stops before «and».
    static const auto s = setOf({"and",  "or",  "but",  "then", "before", "after",  "so",    "because", "which", "that",
                                 "when", "if",  "to",   "for",  "with",   "please", "can",   "you",     "it",    "this",
                                 "the",  "a",   "an",   "in",   "on",     "of",     "from",  "into",    "at",    "is",
                                 "are",  "was", "were", "i",    "we",     "they",   "there", "here",    "about"});
    return s;
}

const QSet<QString> &callKeywords()
{
    // Words after which an opening bracket keeps its space, so «if open paren» gives «if (» while
    // a function name gives «name(».
    static const auto s = setOf({"if", "for", "while", "switch", "catch", "return", "in", "and", "or", "not", "else",
                                 "elif", "with", "await", "yield", "guard", "case", "do"});
    return s;
}

const QSet<QString> &longFlagPairs()
{
    // `dash` checks the last word of the flag with the next one: after «dash dash no», the word
    // «verify» extends the flag to «--no-verify», while a word outside the set ends it.
    static const auto s =
        setOf({"save dev", "save exact", "save optional", "save peer", "no verify", "no cache", "no edit", "no ff",
               "no color", "no install", "dry run", "ignore workspace", "frozen lockfile", "force with lease"});
    return s;
}

// ---- helpers ------------------------------------------------------------------------

namespace Detail {

// Splitting and joining on the same newline keeps the number of lines. A line with words is
// rebuilt from its tokens, so its indentation and runs of spaces are reduced to single spaces
// between words.
QString perLine(const QString &text, const std::function<QList<Tok>(const QList<Tok> &)> &rule)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        const QList<Tok> toks = tokens(line);
        if (toks.isEmpty())
            continue;
        line = join(rule(toks));
    }
    return lines.join(u'\n');
}

QString lower(const QString &s)
{
    return s.toLower();
}

QString lowerCore(const QList<Tok> &toks, qsizetype i)
{
    // The range check lets callers look ahead or behind without one of their own; the empty result
    // matches no table entry.
    return i >= 0 && i < toks.size() ? toks[i].core.toLower() : QString();
}

bool allLetters(const QString &s)
{
    const QStringList chars = U::characters(s);
    // An empty string is refused explicitly, as the loop below would otherwise accept it without
    // having seen a letter.
    if (chars.isEmpty())
        return false;
    for (const QString &c : chars)
        if (!U::isLetter(c))
            return false;
    return true;
}

bool allLettersOrDigits(const QString &s)
{
    const QStringList chars = U::characters(s);
    // Empty input is false here too, for the same reason as in allLetters.
    if (chars.isEmpty())
        return false;
    for (const QString &c : chars)
        if (!U::isLetterOrNumber(c))
            return false;
    return true;
}

bool hasLetterOrDigit(const QString &s)
{
    for (const QString &c : U::characters(s))
        if (U::isLetterOrNumber(c))
            return true;
    return false;
}

bool isOneLetter(const QString &s)
{
    const QStringList chars = U::characters(s);
    return chars.size() == 1 && U::isLetter(chars.front());
}

// The rest of the string is left as it is, so «userName» becomes «UserName». The result can be
// longer than the input, as «ß» upper-cases to «SS».
QString upperFirst(const QString &s)
{
    QStringList chars = U::characters(s);
    if (chars.isEmpty())
        return s;
    chars[0] = chars[0].toUpper();
    return chars.join(QString());
}

// Code and prose surfaces don't overlap. words() picks its tables by this split and returns the
// text untouched for a surface in neither group.
bool isCodeSurface(DictationSurface s)
{
    return s == DictationSurface::terminal || s == DictationSurface::editorCode;
}

bool isProseSurface(DictationSurface s)
{
    return s == DictationSurface::agentPrompt || s == DictationSurface::commit || s == DictationSurface::prMarkdown
           || s == DictationSurface::codeComment;
}

bool isGrammarSurface(DictationSurface s)
{
    return isCodeSurface(s) || isProseSurface(s);
}

} // namespace Detail

// ---- the token model ------------------------------------------------------------------

bool Tok::pauses() const
{
    // Just the trail is searched, so a comma or dot inside the core, as in «1,000» or «v1.2», is
    // no pause.
    for (const QChar c : trail)
        if (c == u',' || c == u'.' || c == u';' || c == u'!' || c == u'?')
            return true;
    return false;
}

QList<Tok> tokens(const QString &line)
{
    QList<Tok> out;
    const QSet<QString> &edge = edgePunctuation();
    for (const QString &piece : line.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList chars = U::characters(piece);
        qsizetype from = 0, to = chars.size();
        Tok t;
        // The limit of one remaining character keeps the core from being empty: «...» gives lead
        // «..» and core «.». An ordinary «(foo),» gives «(», «foo» and «),».
        while (to - from > 1 && edge.contains(chars[from]))
            t.lead += chars[from++];
        QString trail;
        // Characters come off from the right, so each is put in front to keep their spoken order.
        while (to - from > 1 && edge.contains(chars[to - 1]))
            trail.prepend(chars[--to]);
        t.trail = trail;
        for (qsizetype i = from; i < to; ++i)
            t.core += chars[i];
        out.push_back(t);
    }
    return out;
}

QString join(const QList<Tok> &toks)
{
    QStringList parts;
    parts.reserve(toks.size());
    for (const Tok &t : toks)
        parts.push_back(t.text());
    return parts.join(u' ');
}

bool looksLikeCode(const Tok &tok)
{
    // The lead is included because tokens peels the dot off «.env». The trail is left out, or the
    // full stop of «done.» would make an ordinary word look like code.
    const QString s = tok.lead + tok.core;
    // Bare punctuation such as «-» or «/» is not evidence of code.
    if (!hasLetterOrDigit(s))
        return false;
    if (s.startsWith(u'-'))
        return true;
    for (const QChar c : s)
        if (c == u'.' || c == u'/' || c == u'_' || c == u'~' || c == u'#' || c == u'@' || c == u'\\')
            return true;
    return false;
}

std::optional<SymbolKey> symbolKey(const QList<Tok> &toks, qsizetype i)
{
    if (i < 0 || i >= toks.size())
        return std::nullopt;
    const QString one = toks[i].core.toLower();
    // Two words are tried before one; otherwise «dollar sign» would match as «dollar» and leave
    // «sign» behind. The returned len tells the caller how many tokens to step over.
    if (i + 1 < toks.size()) {
        const QString two = one + u' ' + toks[i + 1].core.toLower();
        if (symbolWords().contains(two) || quoteWords().contains(two))
            return SymbolKey{two, 2};
    }
    if (symbolWords().contains(one) || quoteWords().contains(one) || dashWords().contains(one))
        return SymbolKey{one, 1};
    return std::nullopt;
}

// ---- identifiers -----------------------------------------------------------------------

namespace {

std::optional<QString> triggerAt(const QList<Tok> &toks, qsizetype i)
{
    // A pause right after the phrase, as in «use camel case, please», means that no words to
    // format follow it, so it is not a trigger.
    if (i < 0 || i + 1 >= toks.size() || toks[i + 1].pauses())
        return std::nullopt;
    const auto it = caseFormatters().constFind(lowerCore(toks, i) + u' ' + lowerCore(toks, i + 1));
    if (it == caseFormatters().constEnd())
        return std::nullopt;
    return *it;
}

QList<Tok> identifierLine(const QList<Tok> &toks)
{
    QList<Tok> out;
    qsizetype i = 0;
    while (i < toks.size()) {
        const std::optional<QString> style = triggerAt(toks, i);
        if (!style) {
            out.push_back(toks[i++]);
            continue;
        }
        // Words are collected until an opening mark, a symbol word, another case phrase, a pause
        // or the end of the line. «camel case user name equals five» takes «user» and «name» and
        // leaves «equals five» for later steps.
        QStringList taken;
        QString pausing;
        qsizetype j = i + 2;
        for (; j < toks.size(); ++j) {
            const Tok &t = toks[j];
            if (!t.lead.isEmpty() || symbolKey(toks, j) || triggerAt(toks, j))
                break;
            taken.push_back(t.core);
            // The pausing word still belongs to the name, and its trail moves to the finished
            // identifier: «camel case user name, then» becomes «userName, then».
            if (t.pauses()) {
                pausing = t.trail;
                ++j;
                break;
            }
        }
        // With nothing to format, both trigger words are copied and stepped over together, which
        // also keeps the loop moving.
        if (taken.isEmpty()) {
            out.push_back(toks[i]);
            out.push_back(toks[i + 1]);
            i += 2;
            continue;
        }
        out.push_back(Tok{toks[i].lead, cased(taken, *style), pausing});
        i = j;
    }
    return out;
}

} // namespace

QString identifiers(const QString &text)
{
    return perLine(text, identifierLine);
}

QString cased(const QStringList &words, const QString &style)
{
    QStringList w;
    // Lower-casing first makes the result independent of how the words were capitalised: «User
    // NAME» in camel style gives «userName».
    for (const QString &word : words)
        w.push_back(word.toLower());
    if (style == QLatin1String("camel")) {
        for (qsizetype i = 1; i < w.size(); ++i)
            w[i] = upperFirst(w[i]);
        return w.join(QString());
    }
    if (style == QLatin1String("pascal")) {
        for (QString &x : w)
            x = upperFirst(x);
        return w.join(QString());
    }
    if (style == QLatin1String("snake"))
        return w.join(u'_');
    if (style == QLatin1String("kebab"))
        return w.join(u'-');
    if (style == QLatin1String("constant"))
        return words.join(u'_').toUpper();
    // An unknown style keeps the words and their capitals, one space apart.
    return words.join(u' ');
}

// ---- developer vocabulary -------------------------------------------------------------

QString words(const QString &text, DictationSurface surface)
{
    if (!isGrammarSurface(surface))
        return text;
    const bool code = isCodeSurface(surface);
    return perLine(text, [code](const QList<Tok> &toks) {
        QList<Tok> out;
        qsizetype i = 0;
        while (i < toks.size()) {
            const Tok &t = toks[i];
            // A pair counts as a phrase just when no pause or opening mark separates it, so «node,
            // js» stays two words.
            if (i + 1 < toks.size() && toks[i + 1].lead.isEmpty() && !t.pauses()) {
                const QString phrase = lowerCore(toks, i) + u' ' + lowerCore(toks, i + 1);
                QString form = devPhrases().value(phrase);
                if (form.isEmpty() && code)
                    form = codeOnlyPhrases().value(phrase);
                if (!form.isEmpty()) {
                    // The outer punctuation survives the merge: «(node js),» becomes «(Node.js),».
                    out.push_back(Tok{t.lead, form, toks[i + 1].trail});
                    i += 2;
                    continue;
                }
                if (phrase == QLatin1String("to do") && lowerCore(toks, i + 2) == QLatin1String("colon")) {
                    out.push_back(Tok{t.lead, QStringLiteral("TODO"), toks[i + 1].trail});
                    i += 2;
                    continue;
                }
            }
            Tok r = t;
            if (allLetters(t.core)) {
                const QString w = t.core.toLower();
                // The first match wins. Names in these three tables are replaced whatever stands
                // beside them; the check for symbol neighbours comes after them and guards the
                // acronyms alone.
                if (auto s = devSingles().constFind(w); s != devSingles().constEnd()) {
                    r.core = *s;
                } else if (auto c = codeOnlySingles().constFind(w); code && c != codeOnlySingles().constEnd()) {
                    r.core = *c;
                } else if (auto p = proseSingles().constFind(w); !code && p != proseSingles().constEnd()) {
                    r.core = *p;
                } else if ((i > 0 && symbolKey(toks, i - 1)) || symbolKey(toks, i + 1)) {
                    // «api slash users» is a path: the word stays as said.
                } else if (auto a = acronyms().constFind(w); !code && a != acronyms().constEnd()) {
                    r.core = *a;
                }
            }
            out.push_back(r);
            ++i;
        }
        return out;
    });
}

// ---- entry point ------------------------------------------------------------------------

QString apply(const QString &text, DictationSurface surface, const QStringList &terms)
{
    if (text.trimmed().isEmpty())
        return text;
    // The order matters. identifiers and words recognise symbols by their spoken names, so both
    // must run before symbols turns those names into characters. Markdown comes last, when the
    // earlier steps have settled the spelling.
    QString out = written(text, surface);
    out = identifiers(out);
    out = words(out, surface);
    out = symbols(out, surface);
    out = matchTerms(out, terms);
    if (takesMarkdown(surface))
        out = markdownCode(out, terms);
    return out;
}

} // namespace Velto::DevGrammar
