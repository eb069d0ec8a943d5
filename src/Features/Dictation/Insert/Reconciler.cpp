/*
 * Works out the smallest whole-word edit that turns a draft already in a field into its final
 * text. `decide` first runs through the reasons to leave the draft alone, then compares both texts
 * grapheme by grapheme from each end and returns the differing middle as a TailReplacement. The
 * characters are also checked for being plain, since an edit by key presses depends on it. The
 * functions keep no state.
 */
#include "Features/Dictation/Insert/Reconciler.h"

#include "Features/Dictation/Insert/FormatDoc.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace Velto {

namespace {

// Returns the first scalar, or 0 for an empty string; `single` is true only for exactly one
// scalar, so a letter with a separate combining mark is not single.
char32_t scalarOf(const QString &character, bool *single = nullptr)
{
    const QList<uint> scalars = character.toUcs4();
    if (single)
        *single = scalars.size() == 1;
    return scalars.isEmpty() ? 0 : char32_t(scalars.constFirst());
}

bool letterOrNumber(const QString &character)
{
    return QChar::isLetterOrNumber(scalarOf(character));
}

// Also trims both ends, because empty parts are skipped.
QString collapsed(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
}

// Common prefix, then the common suffix within what the prefix leaves.
std::pair<qsizetype, qsizetype> commonEnds(const QStringList &a, const QStringList &b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype p = 0;
    while (p < shorter && a[p] == b[p])
        ++p;
    // The bound keeps the two ends from overlapping: "aa" against "aaa" gives p = 2 and s = 0, one
    // added character, and not two matches of the same letters.
    qsizetype s = 0;
    while (s < shorter - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    return {p, s};
}

// Forgives one space at the end on either side, so a draft "hello " still matches a field that
// ends in "hello".
bool fieldEndsWithDraft(const QString &before, const QString &draft)
{
    const QString field = Reconciler::normalise(before);
    const QString d = Reconciler::normalise(draft);
    if (field.endsWith(d))
        return true;
    if (field.endsWith(u' ') && field.chopped(1).endsWith(d))
        return true;
    return d.endsWith(u' ') && field.endsWith(d.chopped(1));
}

} // namespace

// A character of several scalars is never plain, which also rules out "\r\n"; a lone carriage
// return is outside the ranges.
bool isPlainCharacter(const QString &character)
{
    bool single = false;
    const char32_t c = scalarOf(character, &single);
    if (!single)
        return false;
    return (c >= 0x09 && c <= 0x0A) || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F)
           || (c >= 0x370 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1FFF) || (c >= 0x2010 && c <= 0x2027)
           || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20CF);
}

bool isPlainText(const QString &text)
{
    const QStringList chars = graphemes(text);
    return std::all_of(chars.cbegin(), chars.cend(), [](const QString &c) { return isPlainCharacter(c); });
}

namespace Reconciler {

// For comparison only. After composition each replacement is one unit for one unit, so the folding
// itself does not shift offsets, though composing may.
QString normalise(const QString &text)
{
    QString out = text.normalized(QString::NormalizationForm_C);
    for (QChar &c : out) {
        switch (c.unicode()) {
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F: c = u'"'; break;
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B: c = u'\''; break;
        case 0x00A0:
        case 0x202F:
        case 0x2007: c = u' '; break;
        default: break;
        }
    }
    return out;
}

// The larger side of the differing middle: "cat" to "cart" shares "ca" and "t", leaving 0 against
// 1, so the result is 1.
int changedChars(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    const QStringList ca = graphemes(a), cb = graphemes(b);
    const auto [i, j] = commonEnds(ca, cb);
    return int(std::max(ca.size() - i - j, cb.size() - i - j));
}

Decision decide(const QString &draft, const QString &final, qint64 elapsedMs, const std::optional<FieldRead> &field,
                bool touched, bool sameTarget)
{
    const QString d = collapsed(draft);
    if (d.isEmpty())
        return Skip{QStringLiteral("no-draft")};
    const QString f = collapsed(final);
    if (f.isEmpty())
        return Skip{QStringLiteral("empty-final")};
    // Whitespace is collapsed on both sides, so a final text that differs only in spacing or line
    // breaks is not applied.
    if (d == f)
        return Skip{QStringLiteral("identical")};
    if (touched)
        return Skip{QStringLiteral("typed")};
    if (!sameTarget)
        return Skip{QStringLiteral("moved")};
    if (elapsedMs > maxAgeMs)
        return Skip{QStringLiteral("expired")};
    // Cheap bound first: a draft of more units can still be short in characters.
    if (draft.size() > maxDraftChars && graphemes(draft).size() > maxDraftChars)
        return Skip{QStringLiteral("too-long")};
    const qsizetype dCount = graphemes(d).size();
    // A final text far shorter than a long enough draft is taken as cut off: for a draft of 100
    // characters, 20 is refused and 31 is accepted.
    if (dCount >= truncatedFrom && double(graphemes(f).size()) < 0.3 * double(dCount))
        return Skip{QStringLiteral("truncated")};
    if (field && !fieldEndsWithDraft(field->before, draft))
        return Skip{QStringLiteral("changed")};

    // The uncollapsed texts are compared here, as the counts must fit what stands in the field.
    const QStringList a = graphemes(draft), b = graphemes(final);
    auto [p, s] = commonEnds(a, b);
    auto inWordAt = [](const QStringList &chars, qsizetype i) {
        return i >= 1 && i < chars.size() && letterOrNumber(chars[i - 1]) && letterOrNumber(chars[i]);
    };
    while (p > 0 && (inWordAt(a, p) || inWordAt(b, p)))
        --p;
    while (s > 0 && (inWordAt(a, a.size() - s) || inWordAt(b, b.size() - s)))
        --s;
    const int deleteCount = int(a.size() - p - s);
    QString text;
    for (qsizetype i = p; i < b.size() - s; ++i)
        text += b[i];
    // Without a field read the draft could not be confirmed at the caret, so a lower limit
    // applies.
    if (!field && deleteCount > blindDeleteLimit)
        return Skip{QStringLiteral("unverifiable")};
    if (deleteCount > deleteLimit)
        return Skip{QStringLiteral("too-many-deletes")};
    // Runs to the end of the draft and not just over the deleted part, because the caret must also
    // step across the kept suffix.
    bool plain = true;
    for (qsizetype i = p; i < a.size() && plain; ++i)
        plain = isPlainCharacter(a[i]);
    QString removed;
    for (qsizetype i = p; i < a.size() - s; ++i)
        removed += a[i];
    return TailReplacement{deleteCount, int(s), text, plain, removed};
}

} // namespace Reconciler
} // namespace Velto
