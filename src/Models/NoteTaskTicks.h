#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto {

/// Where a tick of a note's action item goes when the note is loaded: the
/// holder keeps the note's item, its pending state and its error in step
/// with the save. The Ask chat ticks through it so a note open beside the
/// chat shows the same state.
class NoteTaskTicks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Whether the loaded note `note` holds action item `index`.
    virtual bool holdsTask(const QString &note, int index) const = 0;
    /// Changes the item and saves it; ends when the save settled.
    virtual QCoro::Task<> setTask(QString note, int index, bool done) = 0;
    /// Whether the item's last save failed.
    virtual bool taskFailed(const QString &note, int index) const = 0;
};

} // namespace Velto
