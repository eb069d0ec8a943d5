// Spoken symbols: symbol words become characters bound to their neighbours
// the way code is written. Code surfaces take every symbol word; prose
// surfaces only those the words around them show to be code.

#include "Features/Dictation/Format/DevGrammar.h"
#include "Features/Dictation/Format/DevGrammarShared.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

namespace Velto::DevGrammar {

namespace U = Velto::UnicodeText;
using namespace Detail;

namespace {

// False for an index outside the line, because lowerCore then returns an empty string.
bool isDashWord(const QList<Tok> &toks, qsizetype i)
{
    return dashWords().contains(lowerCore(toks, i));
}

// A symbol phrase found by evidence: it starts at token pos, and pos + len is the first token
// after it.
struct Candidate {
    qsizetype pos = 0;
    int len = 0;
    QString key;
};

// Tells whether an opening bracket or a hyphen may attach to the last piece written. Pieces that
// carry a symbol are refused, so a closing bracket or quote counts just when it came inside a
// plain token.
bool lastIsIdentifier(const QList<Piece> &pieces)
{
    if (pieces.isEmpty() || pieces.back().symbol)
        return false;
    const QStringList chars = U::characters(pieces.back().text);
    if (chars.isEmpty())
        return false;
    const QString &c = chars.back();
    return U::isLetterOrNumber(c) || c == QLatin1String("_") || c == QLatin1String(")") || c == QLatin1String("]")
           || c == QLatin1String("\"");
}

} // namespace

std::optional<Marker> lineMarker(const QList<Tok> &toks, qsizetype at, const QString &key, DictationSurface surface)
{
    // Markers exist at the start of a line alone. evidence and symbolLine both ask here, so the
    // test and the writing follow the same rule.
    if (at != 0 || toks.isEmpty())
        return std::nullopt;
    if (surface == DictationSurface::editorCode || surface == DictationSurface::codeComment) {
        if (key == QLatin1String("slash") && toks.size() >= 3 && lowerCore(toks, 1) == QLatin1String("slash"))
            return Marker{QStringLiteral("//"), 2, false};
        // With a number word next, «hash» is no comment marker; it falls through to the symbol
        // table, where # binds to what follows.
        if (key == QLatin1String("hash") && toks.size() >= 2 && !symbolKey(toks, 1) && numberRun(toks, 1).isEmpty())
            return Marker{QStringLiteral("#"), 1, false};
    }
    if (takesMarkdown(surface)) {
        if (key == QLatin1String("hash")) {
            // The number of spoken hashes is the heading level: «hash hash summary» uses two
            // tokens and becomes «## Summary». Hashes with nothing after them, or with another
            // symbol word, are no heading.
            qsizetype count = 0;
            while (count < toks.size() && lowerCore(toks, count) == QLatin1String("hash"))
                ++count;
            if (count == toks.size() || symbolKey(toks, count))
                return std::nullopt;
            return Marker{QString(count, u'#'), int(count), true};
        }
        // A bullet needs at least two words after it, the first longer than one character, since a
        // single letter reads as a flag: «dash fix login» becomes «- fix login», but «dash l» does
        // not match.
        if (dashWords().contains(key) && toks.size() >= 3 && U::characters(toks[1].core).size() > 1
            && !symbolKey(toks, 1) && !symbolKey(toks, 2))
            return Marker{QStringLiteral("-"), 1, false};
    }
    return std::nullopt;
}

Dash dash(const QList<Tok> &toks, qsizetype i, bool lastIsIdent)
{
    const qsizetype n = toks.size();
    // Long flag: «dash dash dry run» → «--dry-run».
    if (i + 2 < n && isDashWord(toks, i + 1) && !symbolKey(toks, i + 2)) {
        // The first three tokens are the two dashes and a word. The loop then extends the flag
        // while a spoken dash or a known continuation follows, and prev holds the last word added
        // for those lookups.
        QString text = QStringLiteral("--") + lowerCore(toks, i + 2);
        int used = 3;
        QString prev = lowerCore(toks, i + 2);
        while (i + used < n) {
            const qsizetype f = i + used;
            // A spoken dash inside the flag joins any word that is not a symbol: «dash dash dry
            // dash run» gives «--dry-run».
            if (isDashWord(toks, f) && f + 1 < n && !symbolKey(toks, f + 1)) {
                prev = lowerCore(toks, f + 1);
                text += u'-' + prev;
                used += 2;
            } else if (symbolKey(toks, f)) {
                break;
            } else if (longFlagPairs().contains(prev + u' ' + lowerCore(toks, f))) {
                prev = lowerCore(toks, f);
                text += u'-' + prev;
                used += 1;
            } else if (f + 1 < n && !symbolKey(toks, f + 1)
                       && longFlagPairs().contains(prev + u' ' + lowerCore(toks, f) + u' ' + lowerCore(toks, f + 1))) {
                // Three-word continuations («force with lease») go on as one.
                text += u'-' + lowerCore(toks, f) + u'-' + lowerCore(toks, f + 1);
                prev = lowerCore(toks, f + 1);
                used += 2;
            } else {
                break;
            }
        }
        return Dash{text, false, false, used};
    }
    // Short flags: «dash l a» → «-la».
    if (i + 1 < n && isOneLetter(toks[i + 1].core)) {
        QString text = u'-' + toks[i + 1].core.toLower();
        int used = 2;
        // Cores alone are copied, so a further letter that carries punctuation stays outside the
        // flag and keeps it.
        while (i + used < n && isOneLetter(toks[i + used].core) && toks[i + used].lead.isEmpty()
               && toks[i + used].trail.isEmpty()) {
            text += toks[i + used].core.toLower();
            ++used;
        }
        return Dash{text, false, false, used};
    }
    // After a name the hyphen closes up on both sides, as in «well-known». Otherwise it binds to
    // the right alone, so «x equals minus count» becomes «x = -count».
    if (lastIsIdent && i + 1 < n && !symbolKey(toks, i + 1))
        return Dash{QStringLiteral("-"), true, true, 1};
    return Dash{QStringLiteral("-"), false, true, 1};
}

QList<bool> evidence(const QList<Tok> &toks, const QList<bool> &literal, DictationSurface surface)
{
    const qsizetype n = toks.size();
    // Holds true at the first token of an accepted phrase; its second word stays false, as
    // symbolLine steps over it.
    QList<bool> out(n, false);
    QList<Candidate> cands;
    for (qsizetype i = 0; i < n;) {
        // Words kept by an escape are no candidates, and so can't support a neighbouring symbol
        // either.
        if (i < literal.size() && literal[i]) {
            ++i;
            continue;
        }
        if (const auto k = symbolKey(toks, i)) {
            cands.push_back(Candidate{i, k->len, k->key});
            i += k->len;
        } else {
            ++i;
        }
    }
    if (cands.isEmpty())
        return out;
    // On code surfaces a symbol word needs no support from its surroundings.
    if (isCodeSurface(surface)) {
        for (const Candidate &c : cands)
            out[c.pos] = true;
        return out;
    }

    // Command spans: a binary's words up to an ordinary joining word or a pause.
    QList<bool> inSpan(n, false);
    for (qsizetype j = 0; j < n;) {
        if (!toks[j].lead.isEmpty() || !binaries().contains(lowerCore(toks, j))) {
            ++j;
            continue;
        }
        qsizetype end = n;
        for (qsizetype k = j; k < n; ++k) {
            // A symbol phrase is tested first, because «at sign» begins with «at», which would
            // otherwise end the span.
            if (k > j && !symbolKey(toks, k) && spanBreakers().contains(lowerCore(toks, k))) {
                end = k;
                break;
            }
            // The pausing word is still inside the span, which ends after it.
            inSpan[k] = true;
            if (toks[k].pauses()) {
                end = k + 1;
                break;
            }
        }
        j = std::max(j + 1, end);
    }

    for (qsizetype ci = 0; ci < cands.size(); ++ci) {
        const Candidate &c = cands[ci];
        const qsizetype pos = c.pos, after = pos + c.len;
        const bool symbol = [&]() -> bool {
            if (inSpan[pos])
                return true;
            // Two symbol phrases with at most one word between them support each other: in «open
            // paren x close paren» the gap is one, so both count.
            if (ci > 0 && pos - (cands[ci - 1].pos + cands[ci - 1].len) <= 1)
                return true;
            if (ci + 1 < cands.size() && cands[ci + 1].pos - after <= 1)
                return true;
            bool skipToE = false;
            if (dashWords().contains(c.key)) {
                // Another dash word or a single letter next to the dash points to a flag, as in
                // «dash dash» or «dash m».
                const bool next = pos + 1 < n && (isDashWord(toks, pos + 1) || isOneLetter(toks[pos + 1].core));
                if (pos == 0) {
                    if (next)
                        return true;
                    // A dash that opens the line has no token before it, but it may still count
                    // through code after it or as a bullet.
                    skipToE = true;
                } else if (next || isDashWord(toks, pos - 1)) {
                    return true;
                }
            }
            if (!skipToE && pos != 0 && looksLikeCode(toks[pos - 1]))
                return true;
            if (after < n && looksLikeCode(toks[after]))
                return true;
            // A colon with no other support counts as the second token, after a plain word: «fix
            // colon handle nulls» gives «fix: handle nulls». Further along it stays a word.
            if (c.key == QLatin1String("colon") && pos != 0)
                return pos == 1 && !symbolKey(toks, 0);
            if (pos == 0)
                return lineMarker(toks, 0, c.key, surface).has_value();
            return false;
        }();
        out[pos] = symbol;
    }
    return out;
}

QList<Tok> symbolLine(const QList<Tok> &given, DictationSurface surface)
{
    // Escapes: «literally dot», «the word dot» keep the symbol word as a word.
    // Only before a symbol word, so ordinary prose keeps every word.
    QList<Tok> toks;
    // Runs parallel to toks: one entry for each token kept, true where an escape was removed.
    QList<bool> literal;
    for (qsizetype i = 0; i < given.size();) {
        const QString w = lowerCore(given, i);
        if (w == QLatin1String("the") && lowerCore(given, i + 1) == QLatin1String("word") && i + 2 < given.size()
            && symbolKey(given, i + 2)) {
            // The escape's own words disappear, but punctuation before «the» and after the symbol
            // word is kept.
            toks.push_back(Tok{given[i].lead, given[i + 2].core, given[i + 2].trail});
            literal.push_back(true);
            i += 3;
        } else if (w == QLatin1String("literally") && i + 1 < given.size() && symbolKey(given, i + 1)) {
            toks.push_back(given[i + 1]);
            literal.push_back(true);
            i += 2;
        } else {
            toks.push_back(given[i]);
            literal.push_back(false);
            i += 1;
        }
    }

    const QList<bool> isSymbol = evidence(toks, literal, surface);
    // Returns toks rather than given, so the escape words are gone even when no symbol is written.
    if (!isSymbol.contains(true))
        return toks;

    QList<Piece> pieces;
    // Keyed by quote character, so a single quote can open inside a double one. The state starts
    // anew on each line.
    QHash<QString, bool> quoteOpen;
    for (qsizetype f = 0; f < toks.size();) {
        const std::optional<SymbolKey> k = isSymbol[f] ? symbolKey(toks, f) : std::nullopt;
        if (!k) {
            pieces.push_back(Piece{toks[f].text(), false, false, std::nullopt});
            ++f;
            continue;
        }
        if (pieces.isEmpty()) {
            if (const auto m = lineMarker(toks, f, k->key, surface)) {
                pieces.push_back(Piece{m->text, false, false, m->text});
                f += m->used;
                // The next token is changed before it is written, which is how a heading gets its
                // capital.
                if (m->capitalise && f < toks.size())
                    toks[f].core = upperFirst(toks[f].core);
                continue;
            }
        }
        if (dashWords().contains(k->key)) {
            const Dash d = dash(toks, f, lastIsIdentifier(pieces));
            pieces.push_back(Piece{d.text, d.bindLeft, d.bindRight, d.text});
            // A flag may take in plain words that evidence did not mark, so the step follows the
            // tokens used, not the length of the symbol phrase.
            f += d.used;
            continue;
        }
        if (const auto q = quoteWords().constFind(k->key); q != quoteWords().constEnd()) {
            // The first quote binds to the right and the next one to the left, so «quote hello
            // quote» encloses the word without inner spaces.
            const bool open = quoteOpen.value(*q, false);
            quoteOpen.insert(*q, !open);
            pieces.push_back(Piece{*q, open, !open, *q});
            f += k->len;
            continue;
        }
        const Sym sym = symbolWords().value(k->key);
        const QString &ch = sym.text;
        // Repeated signs grow the last piece instead of adding one, so «ampersand ampersand» gives
        // «&&» and not «& &». A piece that already holds two takes one more.
        if ((ch == QLatin1String("&") || ch == QLatin1String("|")) && !pieces.isEmpty()
            && (pieces.back().symbol == ch || pieces.back().symbol == ch + ch)) {
            pieces.back().text += ch;
            pieces.back().symbol = pieces.back().text;
            f += k->len;
            continue;
        }
        bool bindLeft = sym.bindLeft;
        // An opening bracket closes up to a name, as in «foo(», but keeps its space after a
        // keyword, as in «if (».
        if ((ch == QLatin1String("(") || ch == QLatin1String("[")) && lastIsIdentifier(pieces)
            && !callKeywords().contains(lowerCore(toks, f == 0 ? 0 : f - 1)))
            bindLeft = true;
        pieces.push_back(Piece{ch, bindLeft, sym.bindRight, ch});
        f += k->len;
    }

    QString line = pieces.front().text;
    for (qsizetype p = 1; p < pieces.size(); ++p) {
        // A space is written when neither side binds; one binding side is enough to remove it.
        if (!pieces[p - 1].bindRight && !pieces[p].bindLeft)
            line += u' ';
        line += pieces[p].text;
    }
    // The line is split again because bound pieces have merged: «user», «_» and «id» must come
    // back as one token, with lead and trail worked out anew.
    return tokens(line);
}

QString symbols(const QString &text, DictationSurface surface)
{
    return perLine(text, [surface](const QList<Tok> &toks) { return symbolLine(toks, surface); });
}

} // namespace Velto::DevGrammar
