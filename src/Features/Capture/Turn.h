#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace Velto {

/// One line of a recording's live-words list, stamped in recording time.
struct Turn {
    /// The microphone side, the other side (with its name) or the user's own
    /// notes and moments.
    enum class Who { you, other, mine };

    QString id;
    Who who = Who::you;
    QString name; ///< the other side's name ("Others"); empty for the rest
    qint64 atMs = 0;
    QString text;

    /// The side as it begins a turn id: "you", "mine", or other("Others"),
    /// so the two sides of one recording never share an id.
    static QString sideText(Who who, const QString &name);

    bool operator==(const Turn &) const = default;
};

/// The merged list a recording shows: the microphone side, then the other
/// side, then the user's lines, stably sorted by time so equal stamps keep
/// that order.
QList<Turn> mergeTurns(const QList<Turn> &you, const QList<Turn> &other, const QList<Turn> &typed);

} // namespace Velto

Q_DECLARE_METATYPE(Velto::Turn)
