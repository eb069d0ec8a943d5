#include "Features/Notes/People.h"

#include <QtCore/QTextBoundaryFinder>

#include <limits>

namespace Velto {

QString speakerInitials(const QString &name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        const QString &word = words.at(i);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        const qsizetype end = graphemes.toNextBoundary();
        out += word.left(end > 0 ? end : word.size()).toUpper();
    }
    return out;
}

QString turnCountText(int turns)
{
    return turns == 1 ? QStringLiteral("1 turn") : QString::number(turns) + QStringLiteral(" turns");
}

QSizeF FlowLayout::measure(const QList<QSizeF> &children, std::optional<qreal> width) const
{
    const qreal available = width.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0, y = 0, h = 0;
    for (const QSizeF &child : children) {
        if (x > 0 && x + child.width() > available) {
            y += h + spacing;
            h = 0;
            x = 0;
        }
        h = std::max(h, child.height());
        x += child.width() + spacing;
    }
    return {width ? *width : x, y + h};
}

QList<QPointF> FlowLayout::place(const QList<QSizeF> &children, QPointF origin, qreal width) const
{
    QList<QPointF> out;
    qreal x = origin.x(), y = origin.y(), h = 0;
    const qreal right = origin.x() + width;
    for (const QSizeF &child : children) {
        if (x > origin.x() && x + child.width() > right) {
            x = origin.x();
            y += h + spacing;
            h = 0;
        }
        out.append({x, y});
        h = std::max(h, child.height());
        x += child.width() + spacing;
    }
    return out;
}

} // namespace Velto
