// Written forms: issue references, versions, dotfiles, file names, ports and
// numbers on code surfaces; and the number words the symbol step shares.

#include "Features/Dictation/Format/DevGrammar.h"
#include "Features/Dictation/Format/DevGrammarShared.h"

#include <initializer_list>
#include <utility>

namespace Velto::DevGrammar {

using namespace Detail;

namespace {

// Keys must be given in lower case, because look-ups use lowered words.
QHash<QString, qint64> numbers(std::initializer_list<std::pair<const char *, qint64>> items)
{
    QHash<QString, qint64> m;
    for (const auto &[k, v] : items)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

QSet<QString> words(std::initializer_list<const char *> items)
{
    QSet<QString> s;
    for (const char *i : items)
        s.insert(QString::fromLatin1(i));
    return s;
}

/// A ones word of one to nine.
bool isSingleOnes(const QString &w)
{
    // Zero is left out, so in "twenty zero" the second word is not taken as the ones digit of the
    // first.
    const auto it = ones().constFind(w);
    return it != ones().constEnd() && *it >= 1 && *it <= 9;
}

} // namespace

// Holds zero to nineteen, not just single digits, so callers that need one digit or a teen must
// check the value as well. The table is built on the first call and the same object is returned
// from then on; the tables below work alike.
const QHash<QString, qint64> &ones()
{
    static const auto m =
        numbers({{"zero", 0},     {"one", 1},      {"two", 2},        {"three", 3},     {"four", 4},
                 {"five", 5},     {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},
                 {"ten", 10},     {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
                 {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}});
    return m;
}

const QHash<QString, qint64> &tens()
{
    static const auto m = numbers({{"twenty", 20},
                                   {"thirty", 30},
                                   {"forty", 40},
                                   {"fifty", 50},
                                   {"sixty", 60},
                                   {"seventy", 70},
                                   {"eighty", 80},
                                   {"ninety", 90}});
    return m;
}

// numberValue keeps hundred inside the current group and lets 1000 and above close it. A new scale
// word has to fit that split.
const QHash<QString, qint64> &scales()
{
    static const auto m = numbers({{"hundred", 100}, {"thousand", 1000}, {"million", 1000000}});
    return m;
}

// Both spoken forms lead to one written keyword: "fix" and "fixes" give "Fixes".
const QHash<QString, QString> &issueVerbs()
{
    static const QHash<QString, QString> m = {{QStringLiteral("closes"), QStringLiteral("Closes")},
                                              {QStringLiteral("close"), QStringLiteral("Closes")},
                                              {QStringLiteral("fixes"), QStringLiteral("Fixes")},
                                              {QStringLiteral("fix"), QStringLiteral("Fixes")},
                                              {QStringLiteral("resolves"), QStringLiteral("Resolves")},
                                              {QStringLiteral("resolve"), QStringLiteral("Resolves")},
                                              {QStringLiteral("refs"), QStringLiteral("Refs")},
                                              {QStringLiteral("ref"), QStringLiteral("Refs")}};
    return m;
}

// Maps the word as heard to the extension to write. Most entries map to themselves; "pie" gives py
// and "jason" gives json.
const QHash<QString, QString> &extensionAliases()
{
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> t;
        for (const char *e :
             {"ts",   "tsx",  "js",  "jsx",   "py",  "rb",   "go",   "rs",   "swift", "json", "md",  "yml",
              "yaml", "toml", "sh",  "zsh",   "css", "scss", "html", "lock", "txt",   "sql",  "xml", "cpp",
              "java", "kt",   "php", "proto", "csv", "svg",  "png",  "log",  "env",   "plist"})
            t.insert(QString::fromLatin1(e), QString::fromLatin1(e));
        t.insert(QStringLiteral("pie"), QStringLiteral("py"));
        t.insert(QStringLiteral("jason"), QStringLiteral("json"));
        return t;
    }();
    return m;
}

// Iterating a QHash yields its values, so this set holds the written extensions and not the heard
// ones: "main dot pie" can become main.py, but "main.pie" does not count as a file name. An
// extension added to extensionAliases is known here as well.
const QSet<QString> &knownExtensions()
{
    static const QSet<QString> s = [] {
        QSet<QString> t;
        for (const QString &v : extensionAliases())
            t.insert(v);
        return t;
    }();
    return s;
}

// Words that may not be joined to a "dot" and extension behind them: "it dot py" stays three
// words. Both the file name rule and the lone extension rule consult this set.
const QSet<QString> &notStems()
{
    static const auto s = words({"the", "a",    "an",  "this", "that", "it",  "and",  "or", "but", "of",  "to",
                                 "in",  "on",   "at",  "is",   "are",  "was", "were", "we", "i",   "you", "he",
                                 "she", "they", "com", "co",   "net",  "org", "io",   "ai", "www", "my",  "our"});
    return s;
}

// Stored without the leading dot, which writtenLine puts in front.
const QSet<QString> &dotfiles()
{
    static const auto s = words({"env", "gitignore", "zshrc", "bashrc", "npmrc", "eslintrc", "prettierrc", "gitconfig",
                                 "dockerignore", "nvmrc", "editorconfig"});
    return s;
}

bool isNumberWord(const QString &w)
{
    return ones().contains(w) || tens().contains(w) || scales().contains(w);
}

// Adds one entry per token, so callers can work out the index of the run's last token from its
// size. A pausing token is still taken but ends the run, and leading punctuation ends it before
// the token. "one hundred and five" stops at "and" and gives just one and hundred. A start outside
// the list gives an empty run.
QStringList numberRun(const QList<Tok> &toks, qsizetype from)
{
    QStringList run;
    for (qsizetype i = from; i >= 0 && i < toks.size(); ++i) {
        const QString w = toks[i].core.toLower();
        if (!toks[i].lead.isEmpty() || !isNumberWord(w))
            break;
        run.push_back(w);
        if (toks[i].pauses())
            break;
    }
    return run;
}

// Ones and tens add to a group, and scale words multiply it. In "two million three hundred
// thousand five" the 2 becomes 2000000 and moves to the total, the 3 becomes 300 and then 300000,
// the total is 2300000, and the last 5 makes 2300005. Word order is not checked, so "eighty
// eighty" adds up to 160. An empty run or an unknown word gives no value.
std::optional<qint64> numberValue(const QStringList &run)
{
    if (run.isEmpty())
        return std::nullopt;
    qint64 total = 0, group = 0;
    for (const QString &w : run) {
        if (auto o = ones().constFind(w); o != ones().constEnd()) {
            group += *o;
        } else if (auto t = tens().constFind(w); t != tens().constEnd()) {
            group += *t;
        } else if (auto s = scales().constFind(w); s != scales().constEnd()) {
            // A long run of scale words must not wrap around: no value then.
            if (__builtin_mul_overflow(*s, group <= 1 ? qint64(1) : group, &group))
                return std::nullopt;
            // Hundred leaves the group open, so that a thousand after it can still multiply the
            // group. A scale word with no count before it counts as one: "thousand" alone is 1000,
            // not 0.
            if (*s >= 1000) {
                if (__builtin_add_overflow(total, group, &total))
                    return std::nullopt;
                group = 0;
            }
        } else {
            return std::nullopt;
        }
    }
    qint64 value = 0;
    if (__builtin_add_overflow(total, group, &value))
        return std::nullopt;
    return value;
}

// Returns text and not a number, so leading zeros survive: "zero zero seven" gives "007". One
// teen, tens or scale word rejects the whole run.
std::optional<QString> digitRun(const QStringList &run)
{
    // Only single digits are written side by side: «forty two» is 42, not 402.
    if (run.isEmpty())
        return std::nullopt;
    QString out;
    for (const QString &w : run) {
        const auto it = ones().constFind(w);
        if (it == ones().constEnd() || *it > 9)
            return std::nullopt;
        out += QString::number(*it);
    }
    return out;
}

// Writes two-digit groups side by side: "fifty one seventy three" gives 51 and 73, so "5173". A
// digit that does not follow a tens word rejects the run, and so does a scale word. A single group
// is refused too, which leaves "forty two" to numberValue.
std::optional<QString> pairRun(const QStringList &run)
{
    QStringList groups;
    for (qsizetype k = 0; k < run.size();) {
        if (auto t = tens().constFind(run[k]); t != tens().constEnd()) {
            qint64 g = *t;
            if (k + 1 < run.size() && isSingleOnes(run[k + 1])) {
                g += ones().value(run[k + 1]);
                k += 2;
            } else {
                k += 1;
            }
            groups.push_back(QString::number(g));
        } else if (auto o = ones().constFind(run[k]); o != ones().constEnd() && *o >= 10) {
            groups.push_back(QString::number(*o));
            k += 1;
        } else {
            return std::nullopt;
        }
    }
    if (groups.size() < 2)
        return std::nullopt;
    return groups.join(QString());
}

namespace {

// At each token the rules are tried in order. One that fits writes its result, moves c past the
// tokens it used and starts over; one that fails leaves c and the output alone, so the next can
// try. If none fits, the token is copied. The file name rule fires at the stem, so "main dot py"
// is joined before the dot rule would meet "dot".
QList<Tok> writtenLine(const QList<Tok> &toks, bool code)
{
    QList<Tok> out;
    const qsizetype n = toks.size();
    qsizetype c = 0;
    while (c < n) {
        const Tok &tok = toks[c];
        const QString w = tok.core.toLower();

        // 1. Issue reference: «fixes hash forty two» → «Fixes #42».
        if (auto verb = issueVerbs().constFind(w);
            verb != issueVerbs().constEnd() && c + 2 < n && lowerCore(toks, c + 1) == QLatin1String("hash")) {
            const QStringList run = numberRun(toks, c + 2);
            // Digits are tried first: "four one seven" is 417, while numberValue would add it up
            // to 12.
            std::optional<QString> number = digitRun(run);
            if (!number)
                if (const auto v = numberValue(run))
                    number = QString::number(*v);
            if (number) {
                const qsizetype last = c + 2 + run.size() - 1;
                out.push_back(Tok{tok.lead, *verb, QString()});
                out.push_back(Tok{QString(), u'#' + *number, toks[last].trail});
                c = last + 1;
                continue;
            }
        }

        // 2. Version: «v one point two» → «v1.2».
        if (w == QLatin1String("v") && tok.lead.isEmpty() && c + 1 < n && isNumberWord(lowerCore(toks, c + 1))) {
            QString g = QStringLiteral("v");
            QString trail;
            qsizetype i = c + 1;
            while (i < n) {
                const QString x = lowerCore(toks, i);
                const bool isOnes = ones().contains(x), isTens = tens().contains(x);
                if (isOnes || isTens) {
                    qint64 value = isOnes ? ones().value(x) : tens().value(x);
                    // «two point forty two» is 2.42: a tens word takes the ones word after it.
                    if (isTens && !toks[i].pauses() && i + 1 < n && toks[i + 1].lead.isEmpty()
                        && isSingleOnes(lowerCore(toks, i + 1))) {
                        ++i;
                        value += ones().value(lowerCore(toks, i));
                    }
                    g += QString::number(value);
                    trail = toks[i].trail;
                    ++i;
                    // A pause closes the version, so "v one, two" gives "v1," and leaves "two" for
                    // the next round. The index has already moved on, hence the look back.
                    if (toks[i - 1].pauses())
                        break;
                } else if (x == QLatin1String("point") && i + 1 < n && isNumberWord(lowerCore(toks, i + 1))) {
                    // "point" becomes a dot just before a number word. In "v one point taken" the
                    // version ends as "v1" and "point" stays in the text.
                    g += u'.';
                    ++i;
                } else {
                    break;
                }
            }
            out.push_back(Tok{tok.lead, g, trail});
            c = i;
            continue;
        }

        // 3. Dot words: dotfiles, and an extension standing alone.
        if (w == QLatin1String("dot") && c + 1 < n) {
            const QString d = lowerCore(toks, c + 1);
            // Dotfiles come before extensions because "env" is in both tables and this branch
            // ignores the word before it: "the dot env" still gives "the .env".
            if (dotfiles().contains(d)) {
                out.push_back(Tok{tok.lead, u'.' + d, toks[c + 1].trail});
                c += 2;
                continue;
            }
            // Covers a name heard as two words: "dot git ignore" joins to gitignore and uses three
            // tokens.
            if (c + 2 < n && dotfiles().contains(d + lowerCore(toks, c + 2))) {
                out.push_back(Tok{tok.lead, u'.' + d + lowerCore(toks, c + 2), toks[c + 2].trail});
                c += 3;
                continue;
            }
            if (auto ext = extensionAliases().constFind(d);
                ext != extensionAliases().constEnd() && (c == 0 || !notStems().contains(lowerCore(toks, c - 1)))) {
                out.push_back(Tok{tok.lead, u'.' + *ext, toks[c + 1].trail});
                c += 2;
                continue;
            }
        }

        // 4. File name: «main dot py» → «main.py».
        if (c + 2 < n && lowerCore(toks, c + 1) == QLatin1String("dot") && !notStems().contains(w)
            && hasLetterOrDigit(tok.core) && tok.trail.isEmpty() && toks[c + 1].trail.isEmpty()) {
            // A stem with punctuation behind it does not get here. "main, dot py" is left to the
            // lone extension rule, which gives "main, .py".
            if (auto ext = extensionAliases().constFind(lowerCore(toks, c + 2)); ext != extensionAliases().constEnd()) {
                // The stem is written in lower case and the extension in its mapped spelling, so
                // "Main dot jason" gives "main.json".
                out.push_back(Tok{tok.lead, w + u'.' + *ext, toks[c + 2].trail});
                c += 3;
                continue;
            }
        }

        // 5. node modules.
        if (w == QLatin1String("node") && lowerCore(toks, c + 1) == QLatin1String("modules")) {
            out.push_back(Tok{tok.lead, QStringLiteral("node_modules"), toks[c + 1].trail});
            c += 2;
            continue;
        }

        // 6. Port: «port eighty eighty» → «port 8080», «port eight thousand eighty» → «port 8080».
        if (w == QLatin1String("port") && c + 1 < n) {
            const QStringList run = numberRun(toks, c + 1);
            // Three readings are tried in turn: single digits as in "eight zero eight zero",
            // two-digit groups as in "eighty eighty", then the summed value. Groups must come
            // before the sum, which would make 160 of the second. An empty run fails all three,
            // and "port" is copied as an ordinary word.
            std::optional<QString> number;
            if (run.size() > 1)
                number = digitRun(run);
            if (!number)
                number = pairRun(run);
            if (!number)
                if (const auto v = numberValue(run))
                    number = QString::number(*v);
            if (number) {
                // The run starts at c + 1, so its last token is at c plus its size, not one less
                // as in the number rule below.
                const qsizetype last = c + run.size();
                out.push_back(tok);
                out.push_back(Tok{QString(), *number, toks[last].trail});
                c = last + 1;
                continue;
            }
        }

        // 7. Numbers as digits where text is code.
        if (code && tok.lead.isEmpty() && isNumberWord(w)) {
            const QStringList run = numberRun(toks, c);
            std::optional<QString> number = run.size() > 1 ? digitRun(run) : std::nullopt;
            if (!number)
                if (const auto v = numberValue(run))
                    number = QString::number(*v);
            // If the run has no value, as when it overflows, its first word is copied and the next
            // round tries the shorter run behind it.
            if (number) {
                const qsizetype last = c + run.size() - 1;
                out.push_back(Tok{tok.lead, *number, toks[last].trail});
                c = last + 1;
                continue;
            }
        }

        out.push_back(tok);
        ++c;
    }
    return out;
}

} // namespace

// Rules 1 to 6 apply on any grammar surface, and rule 7 needs a code surface. On other surfaces
// the text comes back unchanged.
QString written(const QString &text, DictationSurface surface)
{
    if (!isGrammarSurface(surface))
        return text;
    const bool code = isCodeSurface(surface);
    return perLine(text, [code](const QList<Tok> &toks) { return writtenLine(toks, code); });
}

} // namespace Velto::DevGrammar
