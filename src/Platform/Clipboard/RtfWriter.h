#pragma once

// Qt has no RTF writer: this one writes attributed text (faces, the fixed
// font, strikethrough, paragraph indents) as an RTF document that word
// processors and rich editors read on paste.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace Velto::Platform {

/// The character attributes of a span of attributed text.
struct TextFace {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool fixed = false; ///< the fixed-pitch font (code)
    bool operator==(const TextFace &) const = default;
};

/// A paragraph's indents in points: the first line's, and every other
/// line's (the head indent).
struct ParagraphIndent {
    qreal firstLine = 0;
    qreal head = 0;
    bool operator==(const ParagraphIndent &) const = default;
};

/// One span: text with one face and the indent of its paragraph. A line
/// feed in the text ends a paragraph; a paragraph takes the indent of the
/// span it begins in. Tabs stay tabs.
struct TextSpan {
    QString text;
    TextFace face;
    ParagraphIndent indent;
    bool operator==(const TextSpan &) const = default;
};

/// The fonts an RTF document names.
struct RtfFonts {
    QString body;    ///< family of the body font
    QString fixed;   ///< family of the fixed-pitch font
    qreal size = 13; ///< points
    /// The system's general and fixed fonts at the general font's size
    /// (13 points when the platform reports none). Needs a GUI application.
    static RtfFonts system();
};

namespace RtfWriter {
/// The RTF document of `spans`; empty for no text.
QByteArray write(const QList<TextSpan> &spans, const RtfFonts &fonts);
/// A document without text whose typing starts in the body font at its size
/// (an editor opened on it types in that font).
QByteArray emptyDocument(const RtfFonts &fonts);
} // namespace RtfWriter

} // namespace Velto::Platform
