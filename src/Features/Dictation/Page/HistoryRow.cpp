/*
 * Writes the strings of a history row and decides whether the row can open. Both height setters
 * lead to measure(), which asks clippedAfter() for the clip, while click() flips the open state.
 * The hint and toggle text follow from those two flags, and changed() is emitted only when one of
 * them really changes.
 */
#include "Features/Dictation/Page/HistoryRow.h"

#include "Models/DateLabels.h"

namespace Velto {

namespace {
QString wordsWord(qint64 words)
{
    return words == 1 ? QStringLiteral("word") : QStringLiteral("words");
}
} // namespace

QString HistoryRow::clock(const DictationSession &item, const QLocale &locale, const QTimeZone &zone)
{
    DateLabels::Context context;
    context.locale = locale;
    context.zone = zone;
    return DateLabels::clockLabel(QDateTime::fromMSecsSinceEpoch(item.startedAt, QTimeZone::utc()), context);
}

QString HistoryRow::notKept(const DictationSession &item, const QLocale &locale)
{
    // The locale's digits, without grouping.
    QLocale digits = locale;
    digits.setNumberOptions(QLocale::OmitGroupSeparator);
    return digits.toString(item.words) + u' ' + wordsWord(item.words) + QStringLiteral(" (text not kept)");
}

QString HistoryRow::meta(const DictationSession &item)
{
    QString line = item.appKnown ? item.app : QStringLiteral("Unknown app");
    if (item.textKept)
        line += QStringLiteral(" · ") + QString::number(item.words) + u' ' + wordsWord(item.words);
    return line;
}

void HistoryRowState::setShownHeight(double height)
{
    if (m_shown == height)
        return;
    // The height is stored and announced before the clip is decided, so a listener to
    // measuredChanged can still read the previous clipped value.
    m_shown = height;
    emit measuredChanged();
    measure();
}

void HistoryRowState::setFullHeight(double height)
{
    if (m_full == height)
        return;
    m_full = height;
    emit measuredChanged();
    measure();
}

QString HistoryRowState::toggleText() const
{
    if (m_expanded)
        return QStringLiteral(" · Show less");
    return m_clipped ? QStringLiteral(" · Show all") : QString();
}

QString HistoryRowState::hint() const
{
    if (m_expanded)
        return QStringLiteral("Shows less");
    return m_clipped ? QStringLiteral("Shows all of it") : QString();
}

void HistoryRowState::click()
{
    // A text that fits ignores clicks. An open row always passes, since opens() is also true while
    // expanded, so it can be closed again.
    if (!opens())
        return;
    m_expanded = !m_expanded;
    emit changed();
}

bool HistoryRowState::clippedAfter(bool clipped, bool expanded, double shown, double full)
{
    // An open row shows its whole text, so comparing the heights would clear the clip and the
    // closed row would lose its "Show all" until measured again.
    if (expanded || shown <= 0 || full <= 0)
        return clipped;
    // The one point of slack absorbs small layout differences: 80 shown against 81 full is not
    // clipped, 80 against 82 is.
    return shown + 1 < full;
}

void HistoryRowState::measure()
{
    const bool clipped = clippedAfter(m_clipped, m_expanded, m_shown, m_full);
    if (clipped == m_clipped)
        return;
    m_clipped = clipped;
    emit changed();
}

} // namespace Velto

#include "moc_HistoryRow.cpp"
