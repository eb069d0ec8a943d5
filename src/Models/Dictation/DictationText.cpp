/*
 * Compares strings by their NFC form and cuts or counts them by grapheme cluster. The optional,
 * list and hash comparisons all reduce to the same canonical equality, and each tries the cheap
 * checks of presence, size or identity before normalising. The character functions walk a
 * QTextBoundaryFinder, which reports -1 when there is no further boundary.
 */
#include "Models/Dictation/DictationText.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto {

QString canonicalText(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString &a, const QString &b)
{
    // Most comparisons are of identical code units; normalise only when they differ.
    return a == b || canonicalText(a) == canonicalText(b);
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // An absent text never equals a present one, not even an empty one.
    if (a.has_value() != b.has_value())
        return false;
    // Presence already matches here, so a null a means both are absent and neither is
    // dereferenced.
    return !a || sameText(*a, *b);
}

bool sameTexts(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameText(a[i], b[i]))
            return false;
    return true;
}

bool sameTexts(const QHash<QString, QString> &a, const QHash<QString, QString> &b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    // Plain hash lookup is by code units, so b is rekeyed by NFC form. A key spelt "e" plus U+0301
    // in one table then finds U+00E9 in the other.
    QHash<QString, QString> canonical;
    for (auto it = b.constBegin(); it != b.constEnd(); ++it)
        canonical.insert(canonicalText(it.key()), canonicalText(it.value()));
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        auto other = canonical.constFind(canonicalText(it.key()));
        if (other == canonical.constEnd() || *other != canonicalText(it.value()))
            return false;
    }
    return true;
}

std::optional<QString> firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // For "e", U+0301, "a" the first boundary is 2, so both code units of the accented letter are
    // returned together.
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}

std::optional<QString> lastCharacter(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start >= 0 ? start : 0);
}

qsizetype characterCount(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The boundary at 0 is the starting point and is not counted; each later one closes a cluster.
    // Empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace Velto
