#pragma once

#include "Features/Dictation/Foundation/DictationSurface.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace Velto {

/// Which pane of a code editor holds the caret, and why.
struct PaneVerdict {
    EditorPane pane = EditorPane::unknown;
    QStringList reasons; ///< one per piece of evidence that fired, plus at most one note
    bool operator==(const PaneVerdict &) const = default;
};

/// Tells the panes of a code editor apart (code, embedded terminal, commit
/// box, an agent's chat box) from the words on the focused element and its
/// two nearest ancestors. Pure functions over fixed word sets.
namespace EditorPanes {

const QSet<QString> &terminalWords();
const QSet<QString> &commitWords();
const QSet<QString> &agentWords();
const QSet<QString> &editorWords();
/// The roles that make an "editor" verdict stick (the probe's own text-role
/// set is larger).
const QSet<QString> &textRoles();

/// The verdict of the evidence; the window title plays no part.
PaneVerdict classify(const PaneSignals &signals_);
/// One line for the self-check: "[focused role=AXTextArea description=Terminal 1] [+1 role=AXGroup]".
QString describe(const PaneSignals &signals_);
/// Lower-case word tokens: "xtermTextArea" gives xterm, text, area.
QStringList tokens(const QString &text);

} // namespace EditorPanes
} // namespace Velto
