#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QTextLayout>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace Velto {

/// Plain text with the query's words marked by a faint background, drawn
/// from character ranges: the text is never read as markup, so a title
/// holding tags shows them as typed.
class HighlightText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY layoutChanged)
    /// [{start, length}] in the text's UTF-16 positions; overlaps merge.
    Q_PROPERTY(QVariantList runs READ runs WRITE setRuns NOTIFY runsChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY layoutChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY colorChanged)
    /// Wraps at the item's width; otherwise one line cut with "…".
    Q_PROPERTY(bool wrap READ wrap WRITE setWrap NOTIFY layoutChanged)
    Q_PROPERTY(int maximumLineCount READ maximumLineCount WRITE setMaximumLineCount NOTIFY layoutChanged)
    /// Extra room between wrapped lines, in pixels.
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY layoutChanged)
public:
    explicit HighlightText(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QVariantList runs() const { return m_runs; }
    void setRuns(const QVariantList &runs);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor markColor() const { return m_markColor; }
    void setMarkColor(const QColor &color);
    bool wrap() const { return m_wrap; }
    void setWrap(bool wrap);
    int maximumLineCount() const { return m_maxLines; }
    void setMaximumLineCount(int count);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);

    void paint(QPainter *painter) override;

signals:
    void layoutChanged();
    void runsChanged();
    void colorChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QString m_text;
    QString m_shown;
    QVariantList m_runs;
    QFont m_font;
    QColor m_color{Qt::white};
    QColor m_markColor{255, 255, 255, 41};
    bool m_wrap = false;
    int m_maxLines = 0;
    qreal m_lineSpacing = 0;
    QTextLayout m_layout;
};

} // namespace Velto
