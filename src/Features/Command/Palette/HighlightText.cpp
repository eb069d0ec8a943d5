/*
 * Paints text with a background behind given character ranges, using one QTextLayout for both
 * measuring and drawing. Setters that change the shape of the text emit layoutChanged, which the
 * constructor ties to relayout(); that breaks the lines, sets the implicit size and asks for a
 * repaint. Runs and colours only ask for a repaint, since they move no glyph. paint() relies on
 * the layout and shown text left by the last relayout().
 */
#include "HighlightText.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>

namespace Velto {

HighlightText::HighlightText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &HighlightText::layoutChanged, this, &HighlightText::relayout);
    connect(this, &HighlightText::runsChanged, this, [this] { update(); });
    connect(this, &HighlightText::colorChanged, this, [this] { update(); });
    relayout();
}

void HighlightText::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit layoutChanged();
}

void HighlightText::setRuns(const QVariantList &runs)
{
    if (m_runs == runs)
        return;
    m_runs = runs;
    emit runsChanged();
}

void HighlightText::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit layoutChanged();
}

void HighlightText::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

void HighlightText::setMarkColor(const QColor &color)
{
    if (m_markColor == color)
        return;
    m_markColor = color;
    emit colorChanged();
}

void HighlightText::setWrap(bool wrap)
{
    if (m_wrap == wrap)
        return;
    m_wrap = wrap;
    emit layoutChanged();
}

void HighlightText::setMaximumLineCount(int count)
{
    if (m_maxLines == count)
        return;
    m_maxLines = count;
    emit layoutChanged();
}

void HighlightText::setLineSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_lineSpacing, spacing))
        return;
    m_lineSpacing = spacing;
    emit layoutChanged();
}

void HighlightText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Height has no part in line breaking, and relayout() itself sets the implicit height, so
    // reacting to height would lay out again for nothing.
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void HighlightText::relayout()
{
    const QFontMetricsF metrics(m_font);
    // Line breaks of a one-line text show as spaces, as a label would.
    QString flat = m_text;
    if (!m_wrap)
        flat.replace(u'\n', u' ');
    const qreal natural = metrics.horizontalAdvance(flat);
    // Set before width() is read: an item with no width of its own takes the implicit one, so the
    // text is measured against the new width below.
    setImplicitWidth(std::ceil(natural));
    const qreal available = width() > 0 ? width() : natural;
    m_shown = flat;
    if (!m_wrap && natural > available + 0.5) {
        // Cut at the end; the marks keep their places in the kept part.
        m_shown = metrics.elidedText(flat, Qt::ElideRight, available);
    }
    m_layout.clearLayout();
    m_layout.setText(m_shown);
    m_layout.setFont(m_font);
    QTextOption option;
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    while (true) {
        // Zero or less means no limit. Lines past the limit are not made and so add no height.
        if (m_maxLines > 0 && lines >= m_maxLines)
            break;
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(m_wrap ? available : std::max(available, natural));
        line.setPosition(QPointF(0, y));
        y += line.height() + m_lineSpacing;
        ++lines;
    }
    m_layout.endLayout();
    // The last line's spacing is taken off: three lines of 20 with spacing 4 bring y to 72, and
    // the height is 68.
    setImplicitHeight(std::ceil(lines ? y - m_lineSpacing : metrics.height()));
    update();
}

void HighlightText::paint(QPainter *painter)
{
    // Merge overlapping marks: two words over the same letters look like one.
    QList<std::pair<int, int>> spans;
    for (const QVariant &v : m_runs) {
        const QVariantMap run = v.toMap();
        const int start = run.value(QStringLiteral("start")).toInt();
        // Runs index the full text, so they are cut to what is shown: with 10 characters shown,
        // start 8 and length 5 give 8 to 10, while start 12 is dropped.
        const int end = std::min<int>(start + run.value(QStringLiteral("length")).toInt(), int(m_shown.size()));
        if (end > start)
            spans.append({start, end});
    }
    std::sort(spans.begin(), spans.end());
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, end] : spans) {
        // Sorted by start, a span need only be checked against the last range. 0 to 4 and 2 to 6
        // become one of length 6; spans that just touch join too.
        if (!formats.isEmpty() && start <= formats.last().start + formats.last().length) {
            QTextLayout::FormatRange &last = formats.last();
            last.length = std::max(last.length, end - last.start);
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setBackground(m_markColor);
        formats.append(range);
    }
    painter->setPen(m_color);
    m_layout.draw(painter, QPointF(0, 0), formats);
}

} // namespace Velto

#include "moc_HighlightText.cpp"
