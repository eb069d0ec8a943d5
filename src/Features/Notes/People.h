#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The initials of a name: the first characters of its first two words
/// (split at spaces only), upper-cased with the full mapping (ß gives SS).
QString speakerInitials(const QString &name);
/// "1 turn", else the number and " turns".
QString turnCountText(int turns);

/// Children placed left to right in lines, a new line when the next child
/// does not fit. Unlike the design system's FlowRow there is no fallback
/// width: an unspecified width lays everything on one line and reports the
/// width used, with one spacing after every child, the last included.
struct FlowLayout {
    qreal spacing = 8;

    QSizeF measure(const QList<QSizeF> &children, std::optional<qreal> width) const;
    /// Top-left corners inside a box at `origin` of this width.
    QList<QPointF> place(const QList<QSizeF> &children, QPointF origin, qreal width) const;
};

} // namespace Velto
