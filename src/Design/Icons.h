#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace Velto::Design {

/// The one icon registry: every symbol name the views use ("checkmark",
/// "mic.fill", ...) maps to an SVG of the bundled open icon set (Phosphor,
/// MIT licence, in icons/). Unknown names give no icon. The names follow
/// another system's symbol set and stay as keys only: no picture of it
/// is used.
/// Name symbols where the icon check can see them: a string literal given
/// to a `symbol` property in QML (SymbolImage, VeltoButton, StatTile,
/// SidePanel), the second argument of `PopUp.item`, or the argument of
/// `Icons.has/file` in QML and `Icons::has/file/svg` in C++; a test fails
/// on any such name without an icon.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Icons(QObject *parent = nullptr);

    /// True when `symbol` has an icon.
    Q_INVOKABLE static bool has(const QString &symbol);
    /// The resource path of the SVG for `symbol`, or empty when unknown.
    Q_INVOKABLE static QString file(const QString &symbol);
    /// Every symbol name the registry knows.
    static QStringList names();
    /// The SVG text of `symbol` drawn in `color`, or empty when unknown.
    static QByteArray svg(const QString &symbol, const QColor &color);
};

/// A symbol drawn in one colour in a square `size` logical pixels wide.
/// Draws nothing (and keeps its size) when the symbol is unknown.
class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool known READ known NOTIFY symbolChanged)
public:
    explicit SymbolImage(QQuickItem *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double size() const { return m_size; }
    void setSize(double size);
    bool known() const { return Icons::has(m_symbol); }

    void paint(QPainter *painter) override;

signals:
    void symbolChanged();
    void colorChanged();
    void sizeChanged();

private:
    QString m_symbol;
    QColor m_color = Qt::white;
    double m_size = 12;
};

} // namespace Velto::Design
