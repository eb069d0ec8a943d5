#pragma once

// The text one Spotter question sends: the message, and the context made of
// the mode, the front window's text and the heard conversation. Pure
// functions; every length and limit counts characters as the user sees them
// (grapheme clusters), not UTF-16 units.

#include "Features/Capture/Turn.h"
#include "Features/Spotter/SpotterModes.h"
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::SpotterText {

/// Tidies text into distinct, non-blank lines, each with its white space
/// collapsed to single spaces, joined by line feeds; lines are taken while
/// they fit within `limit` characters (a first line that doesn't fit alone
/// is cut). The result is never longer than `limit`.
QString trimmed(const QString &text, qsizetype limit);

/// The text on one line: every run of white space (line breaks included)
/// becomes one space, and none is left at the ends.
QString oneLine(const QString &text);

} // namespace Velto::SpotterText

namespace Velto::SpotterRequest {

/// Sent as the message when nothing was typed.
inline constexpr const char *standingRequest =
    "Help me with what is happening right now: answer the last question I was asked, or tell me what to say or do "
    "next.";
/// Put before the first turn not sent with an earlier question of the chat.
inline constexpr const char *newTurnsMarker = "(New since my last question)";

inline constexpr qsizetype messageLimit = 8000;
inline constexpr qsizetype modeLimit = 8000;
inline constexpr qsizetype screenLimit = 6000;
inline constexpr qsizetype contextBudget = 24000;

/// The conversation lines ("Me: ..." / "Them: ..."), oldest first, for the
/// turns with text; the marker goes before the first turn whose id isn't
/// in a non-empty `seen`. Lines cost their length plus one, and the oldest
/// go first until the rest fit within `room`.
QStringList conversation(const QList<Turn> &turns, const QSet<QString> &seen, qsizetype room);

/// The body of one question: the typed text (or the standing request) as
/// the message, and a context of the mode block, the screen block (only
/// when the mode uses the screen) and the conversation, within 24000
/// characters. Always ephemeral. A mode that uses the screen but read
/// nothing says why in place of the screen block (`screenMiss`, a clause),
/// so the answer can say it.
SpotterBody build(const SpotterMode &mode, const std::optional<QString> &screenText, const QList<Turn> &turns,
                  const QSet<QString> &seen, const QString &typed, const QString &tz, const QString &screenMiss = {});

} // namespace Velto::SpotterRequest
