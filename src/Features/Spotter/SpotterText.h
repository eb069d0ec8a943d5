#pragma once

#include "Features/Capture/Turn.h"
#include "Features/Spotter/SpotterModes.h"
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The text a Spotter question sends. Lengths count characters as the user
// sees them (grapheme clusters).
namespace Velto::SpotterText {

/// Distinct, non-blank lines with single spaces, at most `limit` characters.
QString trimmed(const QString &text, qsizetype limit);

} // namespace Velto::SpotterText

namespace Velto::SpotterRequest {

/// The heard turns as "Me: …" / "Them: …" lines, the first turn not in
/// `seen` preceded by a marker (only when `seen` holds any), the oldest
/// lines dropped until they fit `room`.
QStringList conversation(const QList<Turn> &turns, const QSet<QString> &seen, qsizetype room);

/// The request of one question: the typed text (or the standing request)
/// as the message; the mode, the screen text and the conversation as the
/// context.
SpotterBody build(const SpotterMode &mode, const std::optional<QString> &screenText, const QList<Turn> &turns,
                  const QSet<QString> &seen, const QString &typed, const QString &tz);

} // namespace Velto::SpotterRequest
