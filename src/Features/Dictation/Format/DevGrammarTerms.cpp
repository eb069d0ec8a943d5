// Key terms and inline code: identifiers heard as separate words are put
// back as the dictionary or the screen writes them; on markdown surfaces
// command lines, key terms and file names become inline code.

#include "Features/Dictation/Format/DevGrammar.h"
#include "Features/Dictation/Format/DevGrammarShared.h"

#include "Features/Dictation/Foundation/UnicodeText.h"
#include "Features/Dictation/Format/DictationFormatter.h"

namespace Velto::DevGrammar {

namespace U = Velto::UnicodeText;
using namespace Detail;

namespace {

struct TermCandidate {
    QString term;
    QStringList parts;
    QString squashed;
};

// Jaro-Winkler runs from 0 to 1, with 1 for equal strings. The first and the last word of a window
// must each reach this bar alone, before the joined window is held to the slightly higher one
// below.
constexpr double edgeWordSimilarity = 0.8;
constexpr double wholeSimilarity = 0.82;

// Keeps the terms that a run of separate words could stand for: at least two parts, and more than
// five characters once joined. "userId" gives user and id, six characters, and stays; "myId" has
// four and is dropped, since so short a string is easily close to ordinary words.
QList<TermCandidate> candidates(const QStringList &terms)
{
    QList<TermCandidate> out;
    for (const QString &raw : terms) {
        const QString term = raw.trimmed();
        const QStringList parts = termParts(term);
        const QString squashed = parts.join(QString());
        if (parts.size() >= 2 && U::characters(squashed).size() > 5)
            out.push_back(TermCandidate{term, parts, squashed});
    }
    return out;
}

// Walks left to right and tries, at each token, a window as wide as the candidate has parts. The
// best candidate replaces its whole window and the walk resumes behind it, so windows never
// overlap and a replaced word is not matched again.
QList<Tok> matchLine(const QList<Tok> &toks, const QList<TermCandidate> &cands)
{
    QList<Tok> out;
    const qsizetype n = toks.size();
    // Which tokens are plain words of letters and digits, and their lower case.
    QList<bool> plain(n);
    QStringList lowered;
    for (qsizetype i = 0; i < n; ++i) {
        plain[i] = allLettersOrDigits(toks[i].core);
        lowered.push_back(toks[i].core.toLower());
    }
    for (qsizetype a = 0; a < n;) {
        const TermCandidate *best = nullptr;
        double bestScore = 0;
        for (const TermCandidate &cand : cands) {
            const qsizetype c = cand.parts.size();
            if (a + c > n)
                continue;
            bool ok = true;
            for (qsizetype k = 0; k < c && ok; ++k) {
                const Tok &t = toks[a + k];
                // Punctuation may stand before the first word and after the last one. Inside the
                // window it rules the candidate out, so "use, state" is not fused into one
                // identifier.
                ok = plain[a + k] && (k == c - 1 || t.trail.isEmpty()) && (k == 0 || t.lead.isEmpty());
            }
            if (!ok)
                continue;
            // The edge words first: the cheapest test that rules most windows out.
            if (DictationFormatter::jaroWinkler(lowered[a], cand.parts.front()) < edgeWordSimilarity
                || DictationFormatter::jaroWinkler(lowered[a + c - 1], cand.parts.back()) < edgeWordSimilarity)
                continue;
            QString joined, own;
            for (qsizetype k = 0; k < c; ++k) {
                joined += lowered[a + k];
                own += toks[a + k].core;
            }
            const bool exact = joined == cand.squashed;
            if (exact && own == cand.term)
                continue;
            double score = 1.0;
            if (!exact) {
                score = DictationFormatter::jaroWinkler(joined, cand.squashed);
                if (score < wholeSimilarity)
                    continue;
            }
            // On equal scores the candidate with more parts wins, as it accounts for more of the
            // spoken words. If that ties too, the one listed first stays.
            if (!best || score > bestScore || (score == bestScore && c > best->parts.size())) {
                best = &cand;
                bestScore = score;
            }
        }
        if (best) {
            const qsizetype c = best->parts.size();
            out.push_back(Tok{toks[a].lead, best->term, toks[a + c - 1].trail});
            a += c;
        } else {
            out.push_back(toks[a]);
            ++a;
        }
    }
    return out;
}

// The last dot decides, so "app.test.ts" is tested for ts. A leading dot fails, which leaves
// ".env" out, and so does an ending that is not a known extension, as in "example.com".
bool isFileName(const QString &core)
{
    const qsizetype dot = core.lastIndexOf(u'.');
    if (dot < 0 || !core.contains(u'.') || core.indexOf(u'.') == 0)
        return false;
    if (!knownExtensions().contains(core.mid(dot + 1).toLower()))
        return false;
    for (const QString &c : U::characters(core))
        if (!U::isLetterOrNumber(c) && c != QLatin1String(".") && c != QLatin1String("_") && c != QLatin1String("-")
            && c != QLatin1String("/") && c != QLatin1String("~"))
            return false;
    return true;
}

QString ticked(const QString &s)
{
    return u'`' + s + u'`';
}

// Looks for a command line first, then for a single term or file name. A token that already holds
// a backtick passes through unchanged, and it also ends a command line being collected.
QList<Tok> codeLine(const QList<Tok> &toks, const QSet<QString> &termSet)
{
    QList<Tok> out;
    const qsizetype n = toks.size();
    for (qsizetype t = 0; t < n;) {
        const Tok &tok = toks[t];
        if (tok.text().contains(u'`')) {
            out.push_back(tok);
            ++t;
            continue;
        }
        if (tok.lead.isEmpty() && binaries().contains(lowerCore(toks, t))) {
            QStringList parts{tok.core};
            bool flagSeen = false;
            QString tail = tok.trail;
            qsizetype end = t + 1;
            if (!tok.pauses()) {
                for (; end < n; ++end) {
                    const Tok &x = toks[end];
                    if (x.text().contains(u'`') || spanBreakers().contains(lowerCore(toks, end)))
                        break;
                    parts.push_back(x.lead + x.core);
                    if (x.core.startsWith(u'-') || looksLikeCode(x))
                        flagSeen = true;
                    tail = x.trail;
                    if (x.pauses()) {
                        ++end;
                        break;
                    }
                }
            }
            // A binary's name may also be an ordinary word, so the span is taken as a command only
            // if some argument starts with a dash or looks like code. Otherwise nothing is
            // consumed and the words behind it are looked at one by one.
            if (flagSeen && parts.size() > 1) {
                out.push_back(Tok{tok.lead, ticked(parts.join(u' ')), tail});
                t = end;
                continue;
            }
        }
        Tok r = tok;
        // The core must equal the term exactly, case included, which is the spelling matchTerms
        // writes.
        if (termSet.contains(tok.core) || isFileName(tok.core))
            r.core = ticked(tok.core);
        out.push_back(r);
        ++t;
    }
    return out;
}

} // namespace

// Splits at characters that are neither letter nor digit, and where a capital follows a
// non-capital. "parseHTTPResponse" gives parse and httpresponse, because a run of capitals is not
// split; "utf8_decoder" gives utf8 and decoder. The parts come back in lower case, ready to
// compare with lowered tokens.
QStringList termParts(const QString &term)
{
    QStringList parts;
    QString current;
    bool lastUpper = false;
    for (const QString &c : U::characters(term)) {
        if (!U::isLetterOrNumber(c)) {
            if (!current.isEmpty())
                parts.push_back(current.toLower());
            current.clear();
            lastUpper = false;
            continue;
        }
        const bool upper = U::isLetter(c) && U::isUpper(c);
        if (upper && !current.isEmpty() && !lastUpper) {
            parts.push_back(current.toLower());
            current.clear();
        }
        current += c;
        lastUpper = upper;
    }
    if (!current.isEmpty())
        parts.push_back(current.toLower());
    parts.removeAll(QString());
    return parts;
}

QString matchTerms(const QString &text, const QStringList &terms)
{
    const QList<TermCandidate> cands = candidates(terms);
    if (cands.isEmpty())
        return text;
    return perLine(text, [&cands](const QList<Tok> &toks) { return matchLine(toks, cands); });
}

QString markdownCode(const QString &text, const QStringList &terms)
{
    // Unlike candidates, this takes one-part and short terms too: an exact comparison needs no
    // minimum length.
    QSet<QString> termSet;
    for (const QString &t : terms)
        termSet.insert(t.trimmed());
    return perLine(text, [&termSet](const QList<Tok> &toks) { return codeLine(toks, termSet); });
}

} // namespace Velto::DevGrammar
