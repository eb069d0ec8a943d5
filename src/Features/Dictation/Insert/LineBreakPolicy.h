#pragma once

#include "Features/Dictation/Foundation/AppClass.h"
#include "Features/Dictation/Foundation/DictationSurface.h"
#include "Features/Dictation/Insert/InsertLadder.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// What makes a line break in the focused application.
enum class LineBreakKey { returnKey, shiftReturn, altReturn, space };
QString rawValue(LineBreakKey key);
std::optional<LineBreakKey> lineBreakKeyFromRaw(const QString &raw);

/// The line-break rule of one field. `oneLine`: the field takes one line
/// only, so line breaks and tabs become spaces whatever the strategy.
struct LineBreakRule {
    LineBreakKey key = LineBreakKey::returnKey;
    bool oneLine = false;
    bool operator==(const LineBreakRule &) const = default;
};

/// How a line break of dictated text is made in the focused field, and
/// the text rewritten for the way it is inserted. Pure.
namespace LineBreakPolicy {

/// Terminals first, then a code editor's editor or terminal pane, then
/// the application table, then the class default.
LineBreakRule rule(AppClass appClass, const QString &appId, EditorPane pane);
/// The text to send with `strategy`: flattened on a one-line field, line
/// breaks (not tabs) flattened when typing keys where the key is a space.
QString text(const QString &text, InsertStrategy strategy, const LineBreakRule &rule);
/// Each run of line breaks (and tabs, with `tabsToo`), with the spaces
/// around it, becomes one space; a run at the end is dropped.
QString singleLine(const QString &text, bool tabsToo);
/// Whether a character's first scalar is a line break.
bool isLineBreak(char32_t scalar);

} // namespace LineBreakPolicy
} // namespace Velto
