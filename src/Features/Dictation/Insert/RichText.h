#pragma once

#include "Features/Dictation/Insert/FormatDoc.h"
#include "Features/Dictation/Insert/RichPaste.h"
#include "Platform/Clipboard/RtfWriter.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The rich forms of a formatted document for a paste into a field that
/// takes rich text: a bare HTML document (no styles, fonts or sizes) and
/// RTF in the system's font at its standard size.
namespace RichText {

/// The whole HTML document; only the frame for a document without blocks.
QString html(const FormatDoc &doc);
/// The RTF document; none for a document without text.
std::optional<QByteArray> rtf(const FormatDoc &doc);
/// Same, with the given fonts (tests pin them).
std::optional<QByteArray> rtf(const FormatDoc &doc, const Platform::RtfFonts &fonts);
/// The document as attributed text: blocks separated by one plain line
/// feed; quotes indented 24 points; list items as tab, marker, tab, text
/// with a 24-point head indent.
QList<Platform::TextSpan> attributed(const FormatDoc &doc);
/// "&", "<" and ">" as entities; nothing else changes.
QString escape(const QString &text);
/// The marker of a list item: a bullet, or the number and a full stop.
QString marker(FormatBlock::Kind list, int number);
/// Both forms together, when the document has a block.
std::optional<RichPaste> paste(const FormatDoc &doc);

} // namespace RichText
} // namespace Velto
