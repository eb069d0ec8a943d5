#pragma once

// Light markup of dictated text (list lines, **bold**, _italic_) read into
// a small document, which renderers write back out for each kind of field.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

namespace Velto {

/// One stretch of a line. `lineBreak` carries no text.
struct InlineRun {
    enum class Kind { text, bold, italic, strike, inlineCode, emoji, lineBreak };
    Kind kind = Kind::text;
    QString text;

    static InlineRun plain(const QString &t) { return {Kind::text, t}; }
    static InlineRun bold(const QString &t) { return {Kind::bold, t}; }
    static InlineRun italic(const QString &t) { return {Kind::italic, t}; }
    static InlineRun strike(const QString &t) { return {Kind::strike, t}; }
    static InlineRun inlineCode(const QString &t) { return {Kind::inlineCode, t}; }
    static InlineRun emoji(const QString &t) { return {Kind::emoji, t}; }
    static InlineRun lineBreak() { return {Kind::lineBreak, {}}; }
    bool operator==(const InlineRun &o) const { return kind == o.kind && (kind == Kind::lineBreak || text == o.text); }
};

using InlineRuns = QList<InlineRun>;

/// One block of a document. Lists keep their items; numbered lists are
/// renumbered from 1 by every renderer.
struct FormatBlock {
    enum class Kind { paragraph, bullets, numbered, quote, code };
    Kind kind = Kind::paragraph;
    InlineRuns runs;         ///< paragraph, quote
    QList<InlineRuns> items; ///< bullets, numbered
    QString code;            ///< code

    static FormatBlock paragraph(InlineRuns r) { return {Kind::paragraph, std::move(r), {}, {}}; }
    static FormatBlock bullets(QList<InlineRuns> i) { return {Kind::bullets, {}, std::move(i), {}}; }
    static FormatBlock numbered(QList<InlineRuns> i) { return {Kind::numbered, {}, std::move(i), {}}; }
    static FormatBlock quote(InlineRuns r) { return {Kind::quote, std::move(r), {}, {}}; }
    static FormatBlock codeBlock(const QString &c) { return {Kind::code, {}, {}, c}; }
    bool operator==(const FormatBlock &) const = default;
};

/// A formatted document: its blocks in text order. Pure functions; any
/// thread. Positions are characters (grapheme clusters).
struct FormatDoc {
    QList<FormatBlock> blocks;
    bool operator==(const FormatDoc &) const = default;

    /// Lines starting "- " become bullets, "1. " (up to three digits of any
    /// script) numbered items, blank lines end blocks; other lines join the
    /// paragraph with line breaks.
    static FormatDoc parse(const QString &text);
    /// `text` and `lineBreak` runs only; carriage returns are dropped.
    static InlineRuns plainRuns(const QString &text);
    /// `text`, `bold` and `italic` runs of one line.
    static InlineRuns parseInline(const QString &line);
    /// The item text of a numbered line ("12. item" gives "item"), or none.
    static std::optional<QString> numberedItem(const QString &line);
};

/// A text split into characters (extended grapheme clusters).
QStringList graphemes(const QString &text);

} // namespace Velto
