/*
 * Renders a FormatDoc as the plain text one surface takes and notes in a RenderPlan what that
 * surface could not express. rendered() picks a Style and sends the document through
 * renderBlocks(), or through renderCommit() for a commit message; both come down to renderBlock()
 * and inlineText(). One plan is passed by reference all the way, and the steps below only ever
 * turn its flags on. wantsRich is worked out last, because it depends on the final droppedMarkup.
 */
#include "Features/Dictation/Insert/SurfaceRenderer.h"

#include "Features/Dictation/Insert/LineBreakPolicy.h"

namespace Velto::SurfaceRenderer {

namespace {

using Kind = InlineRun::Kind;
using BlockKind = FormatBlock::Kind;

QString inlineText(const InlineRuns &runs, const Style &style, RenderPlan &plan)
{
    QString out;
    // An empty marker means the style has no such markup: the text stays and the plan notes the
    // loss. Otherwise the marker goes on both sides, so "~" around "old" gives "~old~".
    auto marked = [&](const QString &marker, const QString &text) {
        if (marker.isEmpty()) {
            plan.droppedMarkup = true;
            out += text;
        } else {
            out += marker + text + marker;
        }
    };
    for (const InlineRun &run : runs) {
        switch (run.kind) {
        case Kind::text:
        case Kind::emoji: out += run.text; break;
        case Kind::bold: marked(style.bold, run.text); break;
        case Kind::italic: marked(style.italic, run.text); break;
        case Kind::strike: marked(style.strike, run.text); break;
        case Kind::inlineCode: marked(style.code, run.text); break;
        case Kind::lineBreak:
            if (style.lineBreaks) {
                out += u'\n';
            } else {
                // The space keeps the words on both sides of the break apart.
                out += u' ';
                plan.flattenedBreaks = true;
            }
            break;
        }
    }
    return out;
}

QString joinItems(const QStringList &items, const Style &style, RenderPlan &plan)
{
    if (style.lineBreaks)
        return items.join(u'\n');
    // A single item has no break to lose, so the flag needs at least two.
    if (items.size() >= 2)
        plan.flattenedBreaks = true;
    return items.join(u' ');
}

QString renderBlock(const FormatBlock &block, const Style &style, RenderPlan &plan)
{
    switch (block.kind) {
    case BlockKind::paragraph: return inlineText(block.runs, style, plan);
    case BlockKind::bullets: {
        // An empty bullet adds nothing to the items below, which then stand as bare text.
        if (style.bullet.isEmpty())
            plan.droppedLists = true;
        QStringList items;
        for (const InlineRuns &item : block.items)
            items.append(style.bullet + inlineText(item, style, plan));
        return joinItems(items, style, plan);
    }
    case BlockKind::numbered: {
        if (!style.numbered)
            plan.droppedLists = true;
        QStringList items;
        int i = 0;
        for (const InlineRuns &item : block.items) {
            // Counted before use, so the first item is 1; an item without text still takes its
            // number.
            ++i;
            const QString text = inlineText(item, style, plan);
            items.append(style.numbered ? QString::number(i) + QStringLiteral(". ") + text : text);
        }
        return joinItems(items, style, plan);
    }
    case BlockKind::quote: {
        const QString text = inlineText(block.runs, style, plan);
        if (style.quote.isEmpty()) {
            plan.droppedQuotes = true;
            return text;
        }
        // Line break runs have become line feeds by now, so each line gets its own prefix: with ">
        // ", the lines "a" and "b" become "> a" and "> b". Where breaks were flattened, one prefix
        // is enough.
        QStringList lines = text.split(u'\n');
        for (QString &line : lines)
            line.prepend(style.quote);
        return lines.join(u'\n');
    }
    case BlockKind::code:
        if (style.fence.isEmpty()) {
            plan.droppedMarkup = true;
            return block.code;
        }
        // Fences stand on lines of their own whatever style.lineBreaks says; a surface of one line
        // is flattened later, in rendered().
        return style.fence + u'\n' + block.code + u'\n' + style.fence;
    }
    return {};
}

QString renderBlocks(const QList<FormatBlock> &blocks, const Style &style, RenderPlan &plan)
{
    QStringList parts;
    for (const FormatBlock &block : blocks) {
        const QString text = renderBlock(block, style, plan);
        // Blocks without text are left out before joining, so they leave no extra blank line and
        // do not count as a flattened break.
        if (!text.isEmpty())
            parts.append(text);
    }
    if (style.lineBreaks)
        return parts.join(QStringLiteral("\n\n"));
    if (parts.size() >= 2)
        plan.flattenedBreaks = true;
    return parts.join(u' ');
}

// The subject comes from the first line or item of the first block. What is left of that block
// goes back to the front of the body, so the order of the document holds.
QString renderCommit(const FormatDoc &doc, const Style &style, RenderPlan &plan)
{
    if (doc.blocks.isEmpty())
        return {};
    const FormatBlock &first = doc.blocks.constFirst();
    QList<FormatBlock> body = doc.blocks.mid(1);
    InlineRuns subject;
    switch (first.kind) {
    case BlockKind::bullets:
    case BlockKind::numbered:
        plan.droppedLists = true;
        if (!first.items.isEmpty())
            subject = first.items.constFirst();
        // The rest keeps its kind but is counted afresh: items a, b, c in a numbered list give the
        // subject "a" and a body that starts with "1. b".
        if (first.items.size() > 1)
            body.prepend(FormatBlock{first.kind, {}, first.items.mid(1), {}});
        break;
    case BlockKind::code: {
        const QStringList lines = first.code.split(u'\n');
        // Splitting yields at least one line even for empty code, so there is a first line to
        // take.
        subject = {InlineRun::plain(lines.constFirst())};
        if (lines.size() > 1)
            body.prepend(FormatBlock::codeBlock(lines.mid(1).join(u'\n')));
        break;
    }
    case BlockKind::paragraph:
    case BlockKind::quote: {
        // With the runs "fix", break, "more", cut ends at 1: the subject is run 0 and the body
        // starts at run 2, without the break. With no break, cut reaches the size and nothing is
        // left for the body.
        qsizetype cut = 0;
        while (cut < first.runs.size() && first.runs[cut].kind != Kind::lineBreak)
            ++cut;
        subject = first.runs.mid(0, cut);
        if (cut + 1 < first.runs.size())
            body.prepend(FormatBlock::paragraph(first.runs.mid(cut + 1)));
        break;
    }
    }
    // The search above sees only line break runs; a line feed inside a run's text is dealt with
    // here.
    const QString subjectText = LineBreakPolicy::singleLine(inlineText(subject, style, plan), true);
    const QString bodyText = renderBlocks(body, style, plan);
    // The blank line is written only between two parts that both have text.
    if (bodyText.isEmpty())
        return subjectText;
    if (subjectText.isEmpty())
        return bodyText;
    return subjectText + QStringLiteral("\n\n") + bodyText;
}

} // namespace

Style style(DictationSurface surface, MarkupSyntax syntax)
{
    Style s = SurfaceRenderer::style(surface);
    // Past this point only markers and richText change; line breaks and numbering stay the
    // surface's own.
    if (syntax == defaultMarkup(surface) || s.oneLine)
        return s;
    const QString fence = QStringLiteral("```");
    switch (syntax) {
    // The bullet and richText stay, so a surface that takes rich text can still ask for the rich
    // forms when its markers are gone.
    case MarkupSyntax::none: s.bold = s.italic = s.strike = s.code = s.quote = s.fence = QString(); break;
    case MarkupSyntax::whatsapp:
        s.bold = QStringLiteral("*");
        s.italic = QStringLiteral("_");
        s.strike = QStringLiteral("~");
        s.code = QStringLiteral("`");
        // With no quote prefix, renderBlock() writes the quote bare and sets droppedQuotes.
        s.quote = QString();
        s.fence = fence;
        s.bullet = QStringLiteral("- ");
        s.richText = false;
        break;
    case MarkupSyntax::markdown:
        s.bold = QStringLiteral("**");
        s.italic = QStringLiteral("_");
        s.strike = QStringLiteral("~~");
        s.code = QStringLiteral("`");
        s.quote = QStringLiteral("> ");
        s.fence = fence;
        s.bullet = QStringLiteral("- ");
        s.richText = false;
        break;
    }
    return s;
}

Rendered rendered(const FormatDoc &doc, DictationSurface surface, std::optional<MarkupSyntax> syntax)
{
    const Style s = style(surface, syntax.value_or(defaultMarkup(surface)));
    Rendered out;
    out.text = surface == DictationSurface::commit ? renderCommit(doc, s, out.plan)
                                                   : renderBlocks(doc.blocks, s, out.plan);
    if (s.oneLine) {
        // Line feeds can still be here from code blocks, fences or the text of runs, so the whole
        // text is flattened once more. The comparison sets the flag only when that changed
        // something.
        const QString flat = LineBreakPolicy::singleLine(out.text, true);
        if (flat != out.text)
            out.plan.flattenedBreaks = true;
        out.text = flat;
    }
    // A lost list or quote alone does not ask for the rich forms.
    out.plan.wantsRich = s.richText && out.plan.droppedMarkup;
    return out;
}

} // namespace Velto::SurfaceRenderer
