#pragma once

#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Models/Dictation/HistoryLine.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Velto::SelfTestInspect {

/// The lines of "history.jsonl" in the dictation folder `root`, in file
/// order; a line that does not decode is left out, a missing file is none.
QList<HistoryLine> historyLines(const QString &root);
/// The client key of the newest line that decodes; empty when none.
QString lastClientKey(const QString &root);
/// The kinds of the lines of one dictation, in file order; none for an
/// empty key (the file is then not read).
QStringList historyKinds(const QString &root, const QString &clientKey);

/// A short name of what the HUD shows: the case name, with the receipt of
/// "done", the reason of "notTyped" and the message of "error".
QString widgetName(const WidgetState &state);
/// The pictures the HUD state reports (listening, finishing, done and not
/// typed carry a count; every other state 0).
qint64 captureCount(const WidgetState &state);

/// The capture folders in "Captures" of the dictation folder `root`, newest
/// first by modification time (unreadable times last); none when it can't
/// be listed. Hidden entries are skipped.
QStringList captureFolders(const QString &root);
/// The ".png" files of one capture folder, by name.
QStringList pictures(const QString &folder);

} // namespace Velto::SelfTestInspect
