// The user's dictionary in the formatter: replacement pairs, terms heard
// close to how they are written, and the terms a text holds.

#include "Features/Dictation/Format/DictationFormatter.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Velto::DictationFormatter {

namespace U = UnicodeText;

namespace {

// A word as one code per character, so similarity compares characters (a
// cluster of several scalars gets a code of its own above the scalar range).
std::u32string codes(const QString &word)
{
    std::u32string out;
    bool simple = true;
    // A carriage return is excluded because, with a following line feed, it forms one character
    // made of two units.
    for (QChar c : word)
        if (c.isSurrogate() || c.unicode() >= 0x0300 || c == u'\r')
            simple = false;
    if (simple) {
        // Latin-1 and the like: one unit is one character unless a combining
        // mark follows, which the check above rules out.
        out.reserve(word.size());
        for (QChar c : word)
            out.push_back(c.unicode());
        return out;
    }
    for (const QString &c : U::characters(word)) {
        const QList<uint> scalars = c.toUcs4();
        if (scalars.size() == 1)
            out.push_back(scalars.front());
        else
            out.push_back(0x110000u + (uint(qHash(c)) % 0xEFFFFFFFu));
    }
    return out;
}

// Returns 0 for nothing in common up to 1 for equal. For "brian" and "brain" the window is 1, all
// 5 characters match and 2 are out of order, so the Jaro part is (1 + 1 + 4/5) / 3 = 0.933. The
// shared "br" then lifts it to 0.933 + 0.2 × 0.067 = 0.947.
double jaroWinklerCodes(const std::u32string &a, const std::u32string &b)
{
    if (a.empty() && b.empty())
        return 1.0;
    if (a.empty() || b.empty())
        return 0.0;
    if (a == b)
        return 1.0;
    const qsizetype la = qsizetype(a.size()), lb = qsizetype(b.size());
    const qsizetype longer = std::max(la, lb);
    // How far apart two equal characters may be and still match. Without the guard, a length of
    // one would give -1.
    const qsizetype window = longer < 2 ? 0 : longer / 2 - 1;
    // Match flags for words of up to 64 characters stay on the stack, and longer ones use the
    // vectors. Both kinds must start as zeros.
    char smallA[64] = {}, smallB[64] = {};
    std::vector<char> bigA, bigB;
    char *ma = smallA, *mb = smallB;
    if (la > 64) {
        bigA.assign(size_t(la), 0);
        ma = bigA.data();
    }
    if (lb > 64) {
        bigB.assign(size_t(lb), 0);
        mb = bigB.data();
    }
    qsizetype m = 0;
    for (qsizetype i = 0; i < la; ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min(lb - 1, i + window);
        for (qsizetype j = from; j <= to; ++j) {
            // Each character of b can be claimed once, so a repeated letter in a does not match
            // the same place twice.
            if (!mb[j] && a[size_t(i)] == b[size_t(j)]) {
                ma[i] = 1;
                mb[j] = 1;
                ++m;
                break;
            }
        }
    }
    // Also keeps the division by m below from dividing by zero.
    if (m == 0)
        return 0.0;
    qsizetype t = 0, j = 0;
    for (qsizetype i = 0; i < la; ++i) {
        if (!ma[i])
            continue;
        // Needs no bounds check: both sides have exactly m flags set, so there is a flagged place
        // in b for each one in a.
        while (!mb[j])
            ++j;
        if (a[size_t(i)] != b[size_t(j)])
            ++t;
        ++j;
    }
    const double md = double(m);
    const double jaro = (md / double(la) + md / double(lb) + (md - double(t) / 2.0) / md) / 3.0;
    // At most four leading characters count, so the bonus takes away at most 0.4 of the distance
    // to 1.
    qsizetype prefix = 0;
    while (prefix < 4 && prefix < la && prefix < lb && a[size_t(prefix)] == b[size_t(prefix)])
        ++prefix;
    return jaro + double(prefix) * 0.1 * (1.0 - jaro);
}

bool contains(const std::u32string &hay, const std::u32string &needle)
{
    return hay.find(needle) != std::u32string::npos;
}

// A word's characters and how many fall in each of 32 buckets. Two words
// can match at most as many characters as their buckets share, which bounds
// their similarity from above without the full comparison.
struct Coded {
    std::u32string chars;
    std::array<std::uint8_t, 32> buckets{};

    explicit Coded(const std::u32string &c) : chars(c)
    {
        for (char32_t ch : chars)
            if (buckets[ch % 32] < 255)
                ++buckets[ch % 32];
    }
};

// Whether Jaro-Winkler could reach `threshold`, from the shared buckets and
// the common prefix; never false for a pair that reaches it.
bool mayReach(const Coded &a, const Coded &b, double threshold)
{
    int shared = 0;
    for (size_t k = 0; k < 32; ++k)
        shared += std::min(a.buckets[k], b.buckets[k]);
    const double la = double(a.chars.size()), lb = double(b.chars.size());
    const double m = std::min({double(shared), la, lb});
    if (m <= 0)
        return false;
    // The last term is 1.0, as if nothing were out of order, which keeps this an upper bound.
    // "react" and "redux" share 2 characters: (0.4 + 0.4 + 1) / 3 = 0.6, and the prefix "re"
    // raises it to 0.68, so a threshold of 0.85 is out of reach.
    const double jaro = (m / la + m / lb + 1.0) / 3.0;
    size_t prefix = 0;
    while (prefix < 4 && prefix < a.chars.size() && prefix < b.chars.size() && a.chars[prefix] == b.chars[prefix])
        ++prefix;
    // A little slack so rounding never turns a reachable pair away.
    return jaro + double(prefix) * 0.1 * (1.0 - jaro) >= threshold - 1e-9;
}

// tokenCodes runs parallel to entry.tokens. It is filled once per call of applyDictionary, so
// terms are not encoded again at each place in the text.
struct Prepared {
    TermEntry entry;
    std::vector<Coded> tokenCodes;
};

// Escaping makes a dot in the term match only a dot.
QString wordBoundPattern(const QString &literal)
{
    return QStringLiteral("\\b") + U::escaped(literal) + QStringLiteral("\\b");
}

} // namespace

// Each entry must be a single character, since stripBoundary compares one character at a time.
// Hyphens and plus signs are not here, so they stay part of a word.
const QSet<QString> &boundaryPunctuation()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *c : {".", ",", "!", "?", ";", ":", "\"", "'", "(", ")", "[", "]", "{", "}", "\u201C", "\u201D",
                              "\u2018", "\u2019"})
            s.insert(QString::fromUtf8(c));
        return s;
    }();
    return set;
}

// Prefix, core and suffix joined together give the word back. An apostrophe inside, as in "don't",
// stays in the core. A word of punctuation alone ends up wholly in the prefix, with an empty core.
Stripped stripBoundary(const QString &word)
{
    const QStringList chars = U::characters(word);
    qsizetype start = 0, end = chars.size();
    while (start < end && boundaryPunctuation().contains(chars[start]))
        ++start;
    while (end > start && boundaryPunctuation().contains(chars[end - 1]))
        --end;
    Stripped s;
    s.prefix = chars.mid(0, start).join(QString());
    s.core = chars.mid(start, end - start).join(QString());
    s.suffix = chars.mid(end).join(QString());
    return s;
}

// Nothing is dropped, so joining all the tokens restores the text. "hi,  you" gives "hi" with
// suffix "," and two spaces as separator, then "you" with no separator. Leading white space
// becomes the separator of a token with no word.
QList<Token> tokenize(const QString &text)
{
    QList<Token> tokens;
    QString word, space;
    auto close = [&] {
        const Stripped s = stripBoundary(word);
        tokens.push_back(Token{s.prefix, s.core, s.suffix, space});
        word.clear();
        space.clear();
    };
    for (const QString &c : U::characters(text)) {
        if (U::isWhitespace(c)) {
            space += c;
            continue;
        }
        // The first character after white space closes the previous token, so each token carries
        // the space that follows it.
        if (!space.isEmpty())
            close();
        word += c;
    }
    if (!word.isEmpty() || !space.isEmpty())
        close();
    return tokens;
}

// Keeps the term as written for output, and lower-case words without edge punctuation for
// matching: "Pull Request" gives the phrase "pull request".
std::optional<TermEntry> TermEntry::make(const QString &term)
{
    TermEntry e;
    e.term = term.trimmed();
    const QString canonical = e.term.normalized(QString::NormalizationForm_C);
    static const QRegularExpression spaces = U::regex(QStringLiteral("\\s+"));
    for (const QString &piece : canonical.split(spaces, Qt::SkipEmptyParts)) {
        const QString core = stripBoundary(piece).core.toLower();
        if (!core.isEmpty())
            e.tokens.push_back(core);
    }
    // The limit of three is tied to applyDictionary, whose arrays have four places and whose
    // search starts at three words. Change them together.
    if (e.tokens.isEmpty() || e.tokens.size() > 3)
        return std::nullopt;
    e.phrase = e.tokens.join(u' ');
    return e;
}

// Pairs run in list order, each on the result of those before it, so an earlier replacement can be
// changed by a later pair. A pair with either side blank is skipped, so a pair cannot be used to
// delete text.
QString applyPairs(const QString &text, const QList<ReplacementPair> &pairs)
{
    QString out = text;
    for (const ReplacementPair &pair : pairs) {
        const QString from = U::trimBlanks(pair.from).normalized(QString::NormalizationForm_C);
        const QString to = U::trimBlanks(pair.to).normalized(QString::NormalizationForm_C);
        if (from.isEmpty() || to.isEmpty())
            continue;
        const QStringList fromChars = U::characters(from);
        QString source = U::escaped(from);
        // A boundary is asked for only next to a letter or number. After "c++" it would demand a
        // word character straight after the plus sign, and the phrase would not match before a
        // space.
        if (U::isLetterOrNumber(fromChars.front()))
            source.prepend(QStringLiteral("\\b"));
        if (U::isLetterOrNumber(fromChars.back()))
            source.append(QStringLiteral("\\b"));
        // The target comes first so that text already in its final form is matched whole and
        // replaced by itself. With "York" to "New York", an existing "New York" would otherwise
        // become "New New York".
        const QRegularExpression re = U::regex(QStringLiteral("(?:") + U::escaped(to) + u'|' + source + u')', true);
        if (!re.isValid())
            continue;
        out = U::replaceLiteral(out, re, to);
    }
    return out;
}

// Compares the words as given, without folding case. applyDictionary gets case-blind matching by
// lowering both sides first.
double jaroWinkler(const QString &a, const QString &b)
{
    return jaroWinklerCodes(codes(a), codes(b));
}

// Replaces runs of one to three words by dictionary terms, first by exact phrase and then by
// closeness. Terms put in are added to used without clearing what the caller already has there.
QString applyDictionary(const QString &text, const QStringList &terms, QStringList &used)
{
    // Indexed by the number of words in the term, so place 0 stays empty.
    QList<Prepared> groups[4];
    QSet<QString> singleWords, phrases;
    QHash<QString, qsizetype> firstExact[4];
    for (const QString &term : terms) {
        std::optional<TermEntry> e = TermEntry::make(term);
        if (!e)
            continue;
        const qsizetype n = e->tokens.size();
        Prepared p{*e, {}};
        for (const QString &t : e->tokens)
            p.tokenCodes.emplace_back(codes(t));
        if (n == 1)
            singleWords.insert(e->phrase);
        phrases.insert(e->phrase);
        // The index is taken before the term is added, so it is the place the term will get. For
        // terms with the same phrase, the first in the list wins.
        if (!firstExact[n].contains(e->phrase))
            firstExact[n].insert(e->phrase, groups[n].size());
        groups[n].push_back(std::move(p));
    }
    if (text.isEmpty() || phrases.isEmpty())
        return text;

    QList<Token> tokens = tokenize(text.normalized(QString::NormalizationForm_C));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // Longer runs are tried first, so a three-word term is preferred over a shorter one
        // starting at the same word.
        for (qsizetype n = 3; n >= 1; --n) {
            if (i + n > tokens.size() || groups[n].isEmpty())
                continue;
            // A run of several words must have single spaces and no punctuation between them,
            // because merging keeps only the outer parts. "pull, request" is therefore not joined,
            // and neither are words on two lines.
            bool clean = true;
            for (qsizetype k = 0; k < n && clean; ++k) {
                const Token &t = tokens[i + k];
                if (t.core.isEmpty())
                    clean = false;
                else if (n > 1
                         && ((k < n - 1 && !t.suffix.isEmpty()) || (k > 0 && !t.prefix.isEmpty())
                             || (k < n - 1 && t.sep != QLatin1String(" "))))
                    clean = false;
            }
            if (!clean)
                continue;
            QStringList words;
            for (qsizetype k = 0; k < n; ++k)
                words.push_back(tokens[i + k].core.toLower());
            const QString spoken = words.join(u' ');

            const Prepared *found = nullptr;
            if (auto it = firstExact[n].constFind(spoken); it != firstExact[n].constEnd()) {
                found = &groups[n][*it];
            } else {
                // A word that is itself a term is not drawn into a near match. With terms "brain"
                // and "brian test", the text "brain test" is refused at two words and then matches
                // "brain" exactly at one.
                bool blocked = phrases.contains(spoken);
                for (const QString &w : words)
                    blocked = blocked || singleWords.contains(w);
                if (blocked)
                    continue;
                std::vector<Coded> spokenCodes;
                for (const QString &w : words)
                    spokenCodes.emplace_back(codes(w));
                double best = -1;
                for (const Prepared &p : groups[n]) {
                    double total = 0;
                    bool rejected = false;
                    for (qsizetype k = 0; k < n && !rejected; ++k) {
                        const Coded &ca = spokenCodes[size_t(k)];
                        const Coded &cb = p.tokenCodes[size_t(k)];
                        const std::u32string &a = ca.chars;
                        const std::u32string &b = cb.chars;
                        if (a == b) {
                            total += 1.0;
                            continue;
                        }
                        // Words under four characters must be equal, since one changed letter
                        // there often makes another real word.
                        if (a.size() < 4 || b.size() < 4) {
                            rejected = true;
                            continue;
                        }
                        // The cheap bound turns away hopeless pairs before the full comparison.
                        if (!mayReach(ca, cb, 0.85)) {
                            rejected = true;
                            continue;
                        }
                        const qsizetype diff = qAbs(qsizetype(a.size()) - qsizetype(b.size()));
                        // A word that holds the other and is at least two characters longer is
                        // taken as a different word. "form" and "format" would score 0.93 and pass
                        // otherwise, while "term" and "terms" differ by one and are still
                        // compared.
                        if (diff >= 2 && (contains(a, b) || contains(b, a))) {
                            rejected = true;
                            continue;
                        }
                        const double score = jaroWinklerCodes(a, b);
                        // Each word must reach 0.85 by itself, so a strong word cannot make up for
                        // a weak one in the same phrase.
                        if (score < 0.85)
                            rejected = true;
                        else
                            total += score;
                    }
                    if (rejected)
                        continue;
                    const double mean = total / double(n);
                    // The strict comparison means that, on a tie, the earlier term in the list is
                    // kept.
                    if (mean > best) {
                        best = mean;
                        found = &p;
                    }
                }
            }
            if (!found)
                continue;
            if (!used.contains(found->entry.term))
                used.push_back(found->entry.term);
            // With the term "Pull Request", "(pull reqest), now" becomes "(Pull Request), now":
            // the prefix comes from the first word, the suffix and separator from the last.
            Token merged{tokens[i].prefix, found->entry.term, tokens[i + n - 1].suffix, tokens[i + n - 1].sep};
            tokens.remove(i, n);
            tokens.insert(i, merged);
            // The merged token now sits at i, and the outer loop moves past it, so a term just put
            // in is not matched again.
            break;
        }
    }
    QString out;
    out.reserve(text.size());
    for (const Token &t : std::as_const(tokens))
        out += t.prefix + t.core + t.suffix + t.sep;
    return out;
}

// Returns the terms as the caller wrote them, in list order, and stops at 100. The trimmed,
// composed form is used only for searching.
QStringList matchedTerms(const QString &text, const QStringList &terms)
{
    QStringList found;
    for (const QString &term : terms) {
        if (found.size() >= 100)
            break;
        const QString trimmed = U::trimBlanks(term).normalized(QString::NormalizationForm_C);
        if (trimmed.isEmpty())
            continue;
        const QRegularExpression re = U::regex(wordBoundPattern(trimmed), true);
        if (re.isValid() && re.match(text).hasMatch())
            found.push_back(term);
    }
    return found;
}

} // namespace Velto::DictationFormatter
