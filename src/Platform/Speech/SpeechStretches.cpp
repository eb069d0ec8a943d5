/*
 * Picks where to cut long audio and mends the text where two separately decoded pieces meet. The
 * cut comes from a sliding sum of energy over short frames. For the text, join() trims both sides
 * and lets seam() judge the original ends before it edits either, so the decision never sees a
 * half-changed text. The word sets are looked up in lower case and without punctuation, which is
 * why words pass through bare() first.
 */
#include "Platform/Speech/SpeechStretches.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Velto::Platform::Stretches {

namespace {

// 160 samples at 16 kHz. Cuts are searched in steps of this size, counted from the start of the
// range.
constexpr qsizetype kFrame = 160; // 10 ms
constexpr qsizetype kSpan = 5;    // frames in the 50 ms a cut is judged by

// Words no sentence ends with: a stretch that ends on one was cut in the
// middle of its sentence.
const QSet<QString> &openEnders()
{
    static const QSet<QString> words{
        QStringLiteral("a"),   QStringLiteral("an"),      QStringLiteral("the"),  QStringLiteral("and"),
        QStringLiteral("or"),  QStringLiteral("but"),     QStringLiteral("nor"),  QStringLiteral("to"),
        QStringLiteral("of"),  QStringLiteral("for"),     QStringLiteral("with"), QStringLiteral("from"),
        QStringLiteral("by"),  QStringLiteral("into"),    QStringLiteral("onto"), QStringLiteral("than"),
        QStringLiteral("if"),  QStringLiteral("because"), QStringLiteral("my"),   QStringLiteral("your"),
        QStringLiteral("our"), QStringLiteral("their"),   QStringLiteral("its"),  QStringLiteral("whose"),
    };
    return words;
}

// Words that carry the sentence before them on when a stretch opens with
// one.
const QSet<QString> &carriers()
{
    static const QSet<QString> words{
        QStringLiteral("and"),      QStringLiteral("but"),     QStringLiteral("or"),        QStringLiteral("nor"),
        QStringLiteral("because"),  QStringLiteral("which"),   QStringLiteral("whom"),      QStringLiteral("whose"),
        QStringLiteral("than"),     QStringLiteral("to"),      QStringLiteral("of"),        QStringLiteral("with"),
        QStringLiteral("for"),      QStringLiteral("from"),    QStringLiteral("by"),        QStringLiteral("as"),
        QStringLiteral("while"),    QStringLiteral("whereas"), QStringLiteral("unless"),    QStringLiteral("until"),
        QStringLiteral("although"), QStringLiteral("though"),  QStringLiteral("including"),
    };
    return words;
}

// Short forms whose full stop is part of the word.
const QSet<QString> &abbreviations()
{
    static const QSet<QString> words{QStringLiteral("mr"), QStringLiteral("mrs"), QStringLiteral("ms"),
                                     QStringLiteral("dr"), QStringLiteral("st"),  QStringLiteral("etc"),
                                     QStringLiteral("vs"), QStringLiteral("jr"),  QStringLiteral("sr")};
    return words;
}

/// The word's letters, lower case, without the marks around it.
QString bare(QString word)
{
    // Marks inside the word stay, so "don't," becomes "don't". A word made of marks alone ends up
    // empty.
    while (!word.isEmpty() && !word.front().isLetterOrNumber())
        word.remove(0, 1);
    while (!word.isEmpty() && !word.back().isLetterOrNumber())
        word.chop(1);
    return word.toLower();
}

/// Whether the first letter of `word` is a capital the word keeps mid-sentence.
bool keepsCapital(const QString &word)
{
    const QString b = bare(word);
    // The pronoun keeps its capital in its contractions too, with the straight or the typographic
    // apostrophe.
    if (b == QLatin1String("i") || b.startsWith(QLatin1String("i'")) || b.startsWith(QStringLiteral("i\u2019")))
        return true;
    // An inner capital (an acronym, "McCarthy", "iPhone") marks a name.
    for (qsizetype i = 1; i < word.size(); ++i) {
        // Starts at the second character, because the first is the capital in question: "The" has
        // no other and may be lowered, "NASA" may not.
        if (word.at(i).isUpper())
            return true;
    }
    return false;
}

} // namespace

qsizetype quietestPoint(std::span<const float> audio, qsizetype from, qsizetype to)
{
    // After the clamps 0 <= from <= to <= audio.size() holds, so the indexing below stays inside
    // the audio even for a reversed or oversized range.
    from = std::clamp<qsizetype>(from, 0, qsizetype(audio.size()));
    to = std::clamp<qsizetype>(to, from, qsizetype(audio.size()));
    const qsizetype frames = (to - from) / kFrame;
    // Too short to hold one full window. The clamped end is returned, which may lie before the one
    // passed in.
    if (frames < kSpan)
        return to;
    std::vector<double> energy(size_t(frames), 0.0);
    for (qsizetype f = 0; f < frames; ++f) {
        double sum = 0;
        for (qsizetype i = from + f * kFrame; i < from + (f + 1) * kFrame; ++i)
            sum += double(audio[size_t(i)]) * double(audio[size_t(i)]);
        energy[size_t(f)] = sum;
    }
    double window = 0;
    for (qsizetype f = 0; f < kSpan; ++f)
        window += energy[size_t(f)];
    double best = window;
    qsizetype bestAt = 0;
    for (qsizetype f = kSpan; f < frames; ++f) {
        // Slides the window by one frame: the newest frame comes in and the one that was five back
        // drops out, so a long range costs one pass.
        window += energy[size_t(f)] - energy[size_t(f - kSpan)];
        // Equal sums move the cut later. In 20 equally silent frames the last window starts at
        // frame 15.
        if (window <= best) {
            best = window;
            bestAt = f - kSpan + 1;
        }
    }
    // Half a window past its start is its middle: for bestAt 15 that is 15 * 160 + 400 = 2800
    // samples after `from`.
    return from + bestAt * kFrame + kSpan * kFrame / 2;
}

Seam seam(QStringView head, QStringView tail, double pauseSeconds)
{
    Seam out;
    // `head` is trimmed, so its last word is all after its last space.
    const QString lastWord = head.mid(head.lastIndexOf(QLatin1Char(' ')) + 1).toString();
    // Without a space the index is -1 and the whole tail is its first word.
    const qsizetype firstEnd = tail.indexOf(QLatin1Char(' '));
    const QString firstWord = (firstEnd < 0 ? tail : tail.left(firstEnd)).toString();
    // Needs a non-empty head, which join() ensures by returning early.
    const QChar end = head.back();

    bool goesOn = false;
    if (end == QLatin1Char('.')) {
        const QString last = bare(lastWord);
        // "Dr." is found in the set, and "e.g." counts as a short form because it holds two stops.
        // Both keep their stop, and the next word keeps its capital, as in "Dr. Smith".
        const bool abbreviation = abbreviations().contains(last) || lastWord.count(QLatin1Char('.')) > 1;
        // One sign is enough. "We went to." and "The shop" a full second apart still join as "We
        // went to the shop", because "to" is an open ender.
        if (!abbreviation
            && (pauseSeconds < kSentencePauseSeconds || openEnders().contains(last)
                || carriers().contains(bare(firstWord)))) {
            goesOn = true;
            out.dropsStop = true;
        }
    } else if (end.isLetterOrNumber() || end == QLatin1Char(',') || end == QLatin1Char(';')
               || end == QLatin1Char(':')) {
        // No stop to drop here, and the pause does not matter: "hello," and "World" give "hello,
        // world". Endings such as "?" and "!" match neither branch, so both texts stay as they
        // are.
        goesOn = true;
    }
    out.lowersFirst = goesOn && !firstWord.isEmpty() && firstWord.front().isUpper() && !keepsCapital(firstWord);
    return out;
}

QString join(const QString &before, const QString &after, double pauseSeconds)
{
    QString head = before.trimmed();
    QString tail = after.trimmed();
    if (head.isEmpty())
        return tail;
    if (tail.isEmpty())
        return head;
    // Called after the empty cases have returned, since seam() reads the last character of the
    // head.
    const Seam s = seam(head, tail, pauseSeconds);
    if (s.dropsStop)
        head.chop(1);
    if (s.lowersFirst)
        tail[0] = tail.front().toLower();
    return head + QLatin1Char(' ') + tail;
}

} // namespace Velto::Platform::Stretches
