/*
 * Builds the list of items the notes tab draws from one snapshot of its inputs. The top block
 * comes first: a banner for a degraded note, else the summary in a shape, else the note's own
 * summary. Whether a shape is shown also decides if the separate action, decision and question
 * sections follow. People and tags come after them, and the foot closes the list. Nothing is kept
 * between calls, so the same inputs give the same items.
 */
#include "Features/Notes/NotesBody.h"

#include "Features/Notes/NoteViews.h"
#include "Features/Notes/ShapeViews.h"

namespace Velto::NotesBody {

namespace {

using ShapeView::msValue;
using ShapeView::nullableMs;

QVariantMap banner(const QString &title, const QString &line)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("line"), line}};
}

// Appends the blocks the note has something for, in the order abstract, takeaways, topics. The
// empty-note banner can follow even when tags or open questions exist, since those are not looked
// at here.
void ownSummary(const NoteDetail &note, QList<Item> &out)
{
    const QString abstract = note.abstract.value_or(QString());
    if (!abstract.isEmpty())
        out << Item{Kind::abstract, {{QStringLiteral("text"), abstract}}};
    const QStringList bullets = note.bulletList();
    if (!bullets.isEmpty()) {
        QVariantList rows;
        for (qsizetype i = 0; i < bullets.size(); ++i) {
            // The row carries both the whole bullet and its two halves; a bullet without a second
            // half gets an empty rest.
            const Takeaway split(bullets.at(i));
            rows << QVariantMap{{QStringLiteral("text"), bullets.at(i)},
                                {QStringLiteral("lead"), split.lead},
                                {QStringLiteral("rest"), split.rest.value_or(QString())},
                                {QStringLiteral("startMs"), msValue(startAt(note.summaryBulletStarts, i))},
                                {QStringLiteral("first"), i == 0}};
        }
        out << Item{Kind::takeaways,
                    {{QStringLiteral("title"), QStringLiteral("Key takeaways")}, {QStringLiteral("rows"), rows}}};
    }
    const QList<SummarySection> sections = note.sectionList();
    if (!sections.isEmpty()) {
        QVariantList rows;
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const SummarySection &s = sections.at(i);
            // Made as long as the bullets, whatever the length of bulletStarts, so a row can read
            // starts by bullet index. With three bullets and the starts [5000], the first gets
            // 5000 and the other two are passed on as having none.
            QVariantList starts;
            for (qsizetype j = 0; j < s.bullets.size(); ++j)
                starts << nullableMs(startAt(s.bulletStarts, j));
            rows << QVariantMap{{QStringLiteral("heading"), s.heading},
                                {QStringLiteral("bullets"), s.bullets},
                                {QStringLiteral("starts"), starts},
                                {QStringLiteral("first"), i == 0}};
        }
        out << Item{Kind::topics,
                    {{QStringLiteral("title"), QStringLiteral("Topics")}, {QStringLiteral("rows"), rows}}};
    }
    // Open questions, tags and topics do not make a note worth noting.
    if (bullets.isEmpty() && sections.isEmpty() && note.actionItemList().isEmpty() && note.decisionList().isEmpty()
        && abstract.isEmpty())
        out << Item{Kind::emptyNote, banner(emptyTitle, emptyLine)};
}

} // namespace

// Used for the plain decisions section and for the shape block alike, so both show the same rows.
// A decision without context gets an empty string.
QVariantList decisionRows(const NoteDetail &note)
{
    QVariantList rows;
    const QList<Decision> decisions = note.decisionList();
    for (qsizetype i = 0; i < decisions.size(); ++i) {
        const Decision &d = decisions.at(i);
        rows << QVariantMap{{QStringLiteral("text"), d.text},
                            {QStringLiteral("context"), d.context.value_or(QString())},
                            {QStringLiteral("startMs"), msValue(d.startMs)},
                            {QStringLiteral("first"), i == 0}};
    }
    return rows;
}

// A missing list, an index outside it and a null element give the same answer. For [0, null,
// 9000], index 0 gives 0, which is a real start, while indexes 1 and 3 give none.
std::optional<qint64> startAt(const std::optional<QList<std::optional<qint64>>> &starts, qsizetype index)
{
    if (!starts || index < 0 || index >= starts->size())
        return std::nullopt;
    return starts->at(index);
}

// items() relies on this answer: when it is true and nothing is streaming, the active summary and
// its content are both set and are read without a further check.
bool isShaped(const NoteDetail &note, bool streaming)
{
    // Tested before streaming, so a degraded note keeps its banner even while a summary is being
    // written.
    if (note.summaryDegraded.value_or(false))
        return false;
    return streaming || (note.activeSummary.value && note.activeSummary.value->content);
}

QList<Item> items(const Input &in)
{
    const NoteDetail &note = in.note;
    QList<Item> out;

    // The top block: the first rule that holds.
    const bool degraded = note.summaryDegraded.value_or(false);
    const bool shaped = isShaped(note, in.stream.has_value());
    if (degraded) {
        QVariantMap data = banner(degradedTitle, degradedLine);
        data.insert(QStringLiteral("retrying"), in.resummarizing);
        out << Item{Kind::degraded, data};
    } else if (shaped) {
        QVariantMap data;
        // A running stream wins over the stored summary. The stored one is read only without a
        // stream, where isShaped() has made sure that it exists.
        const ShapeBadge &shape = in.stream ? in.stream->shape : note.activeSummary.value->shape;
        const RenderedSummary &content = in.stream ? in.stream->content : *note.activeSummary.value->content;
        data.insert(QStringLiteral("sections"), ShapeView::sections(content, in.stream.has_value()));
        data.insert(QStringLiteral("shapeRef"), shape.ref);
        data.insert(QStringLiteral("shapeName"), shape.name);
        data.insert(QStringLiteral("color"), shape.color.value_or(QString()));
        data.insert(QStringLiteral("streaming"), in.stream.has_value());
        // What the shape's own "decisions" section shows.
        data.insert(QStringLiteral("decisionRows"), decisionRows(note));
        // Both stay empty during a stream, which has no finished text or date to offer here.
        std::optional<QString> markdown;
        std::optional<QDateTime> at;
        if (!in.stream) {
            const ActiveSummary &active = *note.activeSummary.value;
            markdown = active.markdown;
            // A date that is present but invalid counts as no date.
            if (active.createdAt && active.createdAt->date().isValid())
                at = active.createdAt->date();
        }
        // An invalid QVariant stands for "none", so the view can tell a missing text from an empty
        // one.
        data.insert(QStringLiteral("markdown"), markdown ? QVariant(*markdown) : QVariant());
        data.insert(QStringLiteral("generatedAt"), at ? QVariant(*at) : QVariant());
        data.insert(QStringLiteral("header"),
                    ShapeView::headerMap(ShapeView::header(shape, content, markdown, at, in.stream.has_value())));
        out << Item{Kind::shape, data};
    } else {
        ownSummary(note, out);
    }

    // The sections; a shape shows action items and decisions in its own
    // sections, and no open questions.
    if (!shaped) {
        // This item carries just its title and no rows, unlike the decisions and questions below.
        if (!note.actionItemList().isEmpty())
            out << Item{Kind::actions, {{QStringLiteral("title"), QStringLiteral("Action items")}}};
        const QList<Decision> decisions = note.decisionList();
        if (!decisions.isEmpty())
            out << Item{Kind::decisions,
                        {{QStringLiteral("title"), QStringLiteral("Decisions")},
                         {QStringLiteral("rows"), decisionRows(note)}}};
        const QStringList questions = note.questionList();
        if (!questions.isEmpty())
            out << Item{Kind::questions,
                        {{QStringLiteral("title"), QStringLiteral("Open questions")},
                         {QStringLiteral("rows"), questions}}};
    }

    // Participants and tags share one panels item, which comes when either exists. A note with
    // tags but no participants gets panels with an empty people list, and can then also get the
    // people item further down.
    const QList<Participant> participants = note.participants(in.speakers, in.attendees);
    const QStringList labels = note.labels();
    if (!participants.isEmpty() || !labels.isEmpty()) {
        QVariantList people;
        for (const Participant &p : participants)
            people << QVariantMap{{QStringLiteral("name"), p.name},
                                  {QStringLiteral("role"), p.role ? QVariant(*p.role) : QVariant()}};
        out << Item{Kind::panels, {{QStringLiteral("people"), people}, {QStringLiteral("tags"), labels}}};
    }
    // The people who spoke stand in for the participants, so the two lists do not appear together.
    if (participants.isEmpty()) {
        const QList<Speaking> speaking = note.people(in.speakers);
        if (!speaking.isEmpty())
            out << Item{Kind::people,
                        {{QStringLiteral("title"), QStringLiteral("People")},
                         {QStringLiteral("people"), peopleRows(speaking)}}};
    }

    // One turn whose speaker is exactly "You" is enough; without a transcript it stays false.
    bool youSpoke = false;
    if (note.transcript())
        for (const Utterance &turn : note.transcript()->turns())
            youSpoke = youSpoke || turn.speaker == QStringLiteral("You");
    // The foot is added in every case, so the list has at least one item. The two flags are
    // present each time, while the lines and the button text are inserted only when their flag is
    // true.
    QVariantMap foot{{QStringLiteral("folderShown"), in.hasFolder}, {QStringLiteral("youShown"), youSpoke}};
    if (in.hasFolder) {
        foot.insert(QStringLiteral("folderLine"), folderLine);
        foot.insert(QStringLiteral("folderButton"), folderButton);
    }
    if (youSpoke)
        foot.insert(QStringLiteral("youLine"), youLine);
    out << Item{Kind::foot, foot};
    return out;
}

} // namespace Velto::NotesBody
