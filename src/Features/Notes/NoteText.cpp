/*
 * Renders a note as plain text and as Markdown, forms its web address and writes the Markdown to a
 * file the user picks. The text builders collect lines in a QStringList, with empty entries
 * standing for blank lines, and join them at the end; itemLine formats action items for both
 * forms. For an export, exportTitle feeds both the heading and the file name, and the document is
 * built only once a path has been chosen. Nothing is kept between calls.
 */
#include "Features/Notes/NoteText.h"

#include "Backend/Backend.h"
#include "Backend/Endpoint.h"
#include "Models/TextUnits.h"
#include "Platform/Dialogs/SaveDialog.h"

namespace Velto::NoteText {

namespace {

// Empty text counts as missing, which spares the output blank paragraphs and empty parentheses.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// "- [x] text (detail, detail)" with the details that are present.
QString itemLine(const ActionItem &item, const std::optional<QString> &second)
{
    // A done item "Send draft" with assignee "Sam" and second detail "Friday" gives "- [x] Send
    // draft (Sam, Friday)"; with neither detail the parentheses go as well. The caller picks the
    // second detail: the due label in plain text, the due hint in Markdown.
    QString line = QStringLiteral("- [") + (item.isDone() ? u'x' : u' ') + QStringLiteral("] ") + item.text;
    QStringList details;
    if (present(item.assignee))
        details << *item.assignee;
    if (present(second))
        details << *second;
    if (!details.isEmpty())
        line += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
    return line;
}

QString trimmedWhitespace(const QString &text)
{
    // Spaces, tabs and line breaks of every kind.
    qsizetype start = 0;
    qsizetype end = text.size();
    // Both loops stop where start meets end, so text made only of whitespace yields an empty
    // string and no index leaves the range.
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.mid(start, end - start);
}

// Takes a whole code point, so a character outside the basic plane is judged once and not as two
// surrogate halves.
bool keptInFileName(char32_t scalar)
{
    return scalar == U' ' || scalar == U'-' || scalar == U'_' || TextUnits::isWordScalar(scalar);
}

} // namespace

QUrl webURL(const QString &id, const QUrl &webBase)
{
    // An empty id would address the list instead of a note, and the dot names would be resolved as
    // path steps. The caller gets an empty QUrl for these.
    if (id.isEmpty() || id == u"." || id == u"..")
        return QUrl();
    QUrl url = webBase;
    // Read in encoded form because strict mode parses the new path as encoded: an escape already
    // in the base survives, where a decoded percent sign could be misread.
    const QString base = url.path(QUrl::FullyEncoded);
    // The id stays one segment whatever it holds ("", "." and ".." are
    // turned away above).
    url.setPath(base + QStringLiteral("/dashboard/notes/") + pathSegment(id), QUrl::StrictMode);
    return url;
}

QString webHost(const QUrl &webBase)
{
    return Backend::webPlace(webBase);
}

QString actionItems(const NoteDetail &note, const DateLabels::Context &context)
{
    QStringList lines;
    // The label is worked out against the given context. No items give an empty string, which is
    // why notes() checks the list before writing its heading.
    for (const ActionItem &item : note.actionItemList())
        lines << itemLine(item, item.dueLabel(context));
    return lines.join(u'\n');
}

QString notes(const NoteDetail &note, const QList<NoteSpeaker> &speakers, const DateLabels::Context &context)
{
    // Each block up to the people adds an empty entry after itself, which becomes the blank line
    // before the next block; absent blocks add nothing, so gaps never double up through them.
    QStringList lines{note.displayTitle(), QString()};
    if (present(note.abstract))
        lines << *note.abstract << QString();
    const QStringList bullets = note.bulletList();
    if (!bullets.isEmpty()) {
        lines << QStringLiteral("Key takeaways");
        for (const QString &bullet : bullets)
            lines << QStringLiteral("- ") + bullet;
        lines << QString();
    }
    for (const SummarySection &section : note.sectionList()) {
        lines << section.heading;
        for (const QString &bullet : section.bullets)
            lines << QStringLiteral("- ") + bullet;
        lines << QString();
    }
    // The items arrive as one string that already holds line breaks; joining it with the other
    // entries gives the same text as adding them one by one.
    if (!note.actionItemList().isEmpty())
        lines << QStringLiteral("Action items") << actionItems(note, context) << QString();
    const QList<Decision> decisions = note.decisionList();
    if (!decisions.isEmpty()) {
        lines << QStringLiteral("Decisions");
        for (const Decision &decision : decisions) {
            lines << QStringLiteral("- ") + decision.text;
            // The context goes on its own line, indented by two spaces to sit under the decision's
            // text.
            if (present(decision.context))
                lines << QStringLiteral("  ") + *decision.context;
        }
        lines << QString();
    }
    const QStringList questions = note.questionList();
    if (!questions.isEmpty()) {
        lines << QStringLiteral("Open questions");
        for (const QString &question : questions)
            lines << QStringLiteral("- ") + question;
        lines << QString();
    }
    const QList<Speaking> people = note.people(speakers);
    if (!people.isEmpty()) {
        QStringList names;
        for (const Speaking &person : people)
            names << person.name;
        lines << QStringLiteral("People") << names.join(QStringLiteral(", "));
    }
    // Removes the blank line left by whichever block came last, and the leading ones when the
    // title is empty.
    return trimmedWhitespace(lines.join(u'\n'));
}

QString transcript(const NoteDetail &note, const QList<NoteSpeaker> &speakers)
{
    const std::optional<Transcript> &t = note.transcript();
    if (!t)
        return QString();
    const QList<Utterance> turns = t->turns();
    // A transcript without separate turns falls back to its running text, or to an empty string
    // when it has none.
    if (turns.isEmpty())
        return t->text.value_or(QString());
    QStringList lines;
    for (const Utterance &turn : turns) {
        QString line;
        // A turn with no start time simply lacks the bracket: "[1:05] Sam: Hello" against "Sam:
        // Hello".
        if (turn.start)
            line = u'[' + clockFromMs(*turn.start) + QStringLiteral("] ");
        line += NoteDetail::speakerName(turn.speaker, speakers) + QStringLiteral(": ") + turn.text;
        lines << line;
    }
    return lines.join(u'\n');
}

QString exportTitle(const NoteDetail &note)
{
    const QString title = TextUnits::trimBlanks(note.title.value_or(QString()));
    if (!title.isEmpty())
        return title;
    const QStringList bullets = note.bulletList();
    // Only the first bullet is considered; if it is empty the fixed title is used, even when later
    // bullets hold text.
    if (!bullets.isEmpty() && !bullets.first().isEmpty())
        return Takeaway(bullets.first()).lead;
    return QStringLiteral("Untitled recording");
}

QString exportFileName(const NoteDetail &note)
{
    QString kept;
    const QString title = exportTitle(note);
    // Filtering comes before the length limit, so dropped characters do not use up any of the 60.
    for (char32_t scalar : QStringView(title).toUcs4())
        if (keptInFileName(scalar))
            kept += QString::fromUcs4(&scalar, 1);
    // Cutting by grapheme keeps a letter together with its combining marks. Trimming follows the
    // cut because the cut itself can leave a space at the end.
    QString name = TextUnits::trimBlanks(TextUnits::graphemePrefix(kept, 60));
    // Reached when the title holds nothing that may be kept; the file is then "note.md".
    if (name.isEmpty())
        name = QStringLiteral("note");
    return name + QStringLiteral(".md");
}

QString markdown(const NoteDetail &note, const QList<NoteSpeaker> &speakers)
{
    // Every block below closes with an empty entry and the result is not trimmed, so the document
    // ends with a line break even when it holds the title alone.
    QStringList lines{QStringLiteral("# ") + exportTitle(note), QString()};
    if (present(note.abstract))
        lines << *note.abstract << QString();
    const QStringList bullets = note.bulletList();
    if (!bullets.isEmpty()) {
        lines << QStringLiteral("## Summary") << QString();
        for (const QString &bullet : bullets)
            lines << QStringLiteral("- ") + bullet;
        lines << QString();
    }
    const QList<Decision> decisions = note.decisionList();
    if (!decisions.isEmpty()) {
        lines << QStringLiteral("## Decisions") << QString();
        for (const Decision &decision : decisions) {
            QString line = QStringLiteral("- **") + decision.text + QStringLiteral("**");
            if (present(decision.context))
                line += QStringLiteral(": ") + *decision.context;
            lines << line;
        }
        lines << QString();
    }
    const QList<ActionItem> items = note.actionItemList();
    if (!items.isEmpty()) {
        lines << QStringLiteral("## Action items") << QString();
        // Uses the hint as stored in the note, so the exported text does not depend on a date
        // context as the label in actionItems() does.
        for (const ActionItem &item : items)
            lines << itemLine(item, item.dueHint);
        lines << QString();
    }
    if (note.transcript()) {
        const QList<Utterance> turns = note.transcript()->turns();
        if (!turns.isEmpty()) {
            lines << QStringLiteral("## Transcript") << QString();
            // The empty entry after each turn makes it a paragraph of its own; Markdown would
            // otherwise run consecutive turns together.
            for (const Utterance &turn : turns)
                lines << QStringLiteral("**") + NoteDetail::speakerName(turn.speaker, speakers) + QStringLiteral(":** ")
                             + turn.text
                      << QString();
        }
    }
    return lines.join(u'\n');
}

bool exportMarkdown(const NoteDetail &note, const QList<NoteSpeaker> &speakers, Platform::SaveDialog &dialog)
{
    const std::optional<QString> path = dialog.askSavePath(exportFileName(note), QStringLiteral("md"));
    // A cancelled dialog and a failed write both return false, so the caller cannot tell them
    // apart from the result.
    if (!path || path->isEmpty())
        return false;
    return Platform::writeFileAtomically(*path, markdown(note, speakers).toUtf8());
}

} // namespace Velto::NoteText
