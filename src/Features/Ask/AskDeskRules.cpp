/*
 * Works out what the desk's cards say from a turn's records. The look functions turn one record
 * into a map of named values for the views, using the smaller rules for moments, due dates, badges
 * and people. Many missing fields are given a fallback text, an empty string or -1 here, so that
 * the views need not decide on one. Whether a task is due today or overdue is judged by the now
 * and zone in the context passed in, not by the system clock.
 */
#include "Features/Ask/AskDeskRules.h"

#include "Features/Ask/AskFormat.h"
#include "Features/Ask/AskMarkdown.h"
#include "Models/NoteDetail.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

#include <algorithm>

namespace Velto::AskDesk {

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

const QStringList &tabs()
{
    // These names are also the keys of counts and are compared as text in emptyLook and in
    // AskDeskModel, so a name must change in all of them together.
    static const QStringList names{QStringLiteral("Sources"), QStringLiteral("Tasks"), QStringLiteral("People")};
    return names;
}

QList<Person> people(const AskTurn &turn)
{
    QList<Person> out;
    // Maps a name to its position in out, so people are first listed in the order they turn up.
    QHash<QString, qsizetype> at;
    for (const AskSource &source : turn.sources) {
        QSet<QString> seen;
        for (const QString &name : source.people.value_or(QStringList())) {
            // A name listed twice in one source counts once there.
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.insert(name);
            auto it = at.find(name);
            if (it == at.end()) {
                // The size is read before the append, which makes it the position of the new
                // entry.
                it = at.insert(name, out.size());
                out << Person{name, {}};
            }
            out[*it].sources << source;
        }
    }
    // Sources naming Ann and Bo, then Bo, then Cy and Bo give Bo with three, then Ann and Cy with
    // one each. The stable sort keeps such ties in order of first mention.
    std::stable_sort(out.begin(), out.end(),
                     [](const Person &a, const Person &b) { return a.sources.size() > b.sources.size(); });
    return out;
}

QMap<QString, int> counts(const AskTurn *turn)
{
    if (!turn)
        return {};
    // Links count with the sources and actions with the tasks, because those tabs list both.
    return {{QStringLiteral("Sources"), int(turn->sources.size() + turn->links.size())},
            {QStringLiteral("Tasks"), int(turn->tasks.size() + turn->actions.size())},
            {QStringLiteral("People"), int(people(*turn).size())}};
}

std::optional<qint64> moment(const AskSource &source)
{
    // startMs comes first and atMs is used when it is missing; with neither, the source has no
    // moment.
    return source.startMs ? source.startMs : source.atMs;
}

bool done(const AskTask &task)
{
    return task.status == QStringLiteral("done");
}

std::optional<QString> due(const AskTask &task, const DateLabels::Context &context)
{
    // A date that does not parse is treated like a missing one, so the hint below still gets its
    // chance.
    const auto date = task.dueDate ? AskFormat::parse(*task.dueDate) : std::nullopt;
    if (date) {
        // Both days are taken in the user's zone, so today changes at the user's midnight and not
        // at that of UTC.
        const QDate day = date->dayIn(context.zone);
        const QDate today = context.now.toTimeZone(context.zone).date();
        if (day == today)
            return QStringLiteral("Due today");
        // Noon of the day: no offset moves the label to a neighbour.
        const QString text = DateLabels::dayAndMonthLabel(QDateTime(day, QTime(12, 0), context.zone), context);
        // With today the 10th, an open task due the 8th reads as overdue, while a done one reads
        // just as due on that day.
        if (day < today && !done(task))
            return QStringLiteral("Overdue \u00B7 ") + text;
        return QStringLiteral("Due ") + text;
    }
    if (task.dueHint && !task.dueHint->isEmpty())
        return task.dueHint;
    return std::nullopt;
}

QStringList badges(const AskTask &task, const DateLabels::Context &context)
{
    QStringList out;
    if (task.assignee && !task.assignee->isEmpty())
        out << *task.assignee;
    if (const auto label = due(task, context))
        out << *label;
    if (task.priority && !task.priority->isEmpty()) {
        // Just the first character is raised and the rest stays as sent: "high" becomes "High
        // priority". Reading p.at(0) relies on the check for empty text above.
        const QString &p = *task.priority;
        // The first character, a surrogate pair counted as one.
        const qsizetype first = p.at(0).isHighSurrogate() && p.size() > 1 ? 2 : 1;
        out << p.left(first).toUpper() + p.mid(first) + QStringLiteral(" priority");
    }
    return out;
}

QVariantMap sourceLook(const AskSource &source, const DateLabels::Context &context)
{
    const auto at = moment(source);
    QStringList meta;
    if (const auto day = AskFormat::day(source.when, context))
        meta << *day;
    // An empty list still reads "0 people"; the entry is left out only when the list is missing.
    if (source.people) {
        const auto n = source.people->size();
        meta << (n == 1 ? QStringLiteral("1 person") : QString::number(n) + QStringLiteral(" people"));
    }
    // The number -1 means no citation number, as in AskDeskModel, where entering such a card
    // lights nothing.
    const int index = source.index ? int(*source.index) : -1;
    // Any kind other than "note" is labelled a meeting. A moment below -999 goes to the clock text
    // as 0, so -5000 reads like 0, while the moment entry keeps the real value. Unnumbered sources
    // share the scrollId "source--1", which is not asked for because the desk centres only numbers
    // from 0 up.
    return {{key("index"), index},
            {key("badge"), source.index ? QString::number(*source.index) : QString()},
            {key("kind"), source.kind == QStringLiteral("note") ? QStringLiteral("NOTE") : QStringLiteral("MEETING")},
            {key("title"), source.title.value_or(QStringLiteral("Untitled recording"))},
            {key("snippet"), source.snippet.value_or(QString())},
            {key("meta"), meta.join(QStringLiteral(" \u00B7 "))},
            {key("chip"), at ? clockFromMs(*at < -999 ? 0 : *at) : QString()},
            {key("tooltip"), at ? QStringLiteral("Open the note at this moment") : QStringLiteral("Open the note")},
            {key("scrollId"), QStringLiteral("source-") + QString::number(index)},
            {key("noteId"), source.noteId},
            {key("moment"), at ? QVariant(*at) : QVariant(-1)}};
}

QVariantMap linkLook(const AskLink &link)
{
    const bool mail = link.kind == QStringLiteral("gmail");
    // The address is part of the key because a turn can hold two links with the same kind and id.
    // The line breaks keep the parts apart: without them "a" with "bc" and "ab" with "c" would
    // give the same key.
    return {{key("key"), link.kind + u'\n' + link.id + u'\n' + link.url.value_or(QString())},
            {key("symbol"), mail ? QStringLiteral("envelope") : QStringLiteral("doc.text")},
            {key("kind"), mail ? QStringLiteral("EMAIL") : QStringLiteral("DRIVE")},
            {key("title"), link.title.value_or(QStringLiteral("Untitled"))},
            {key("snippet"), link.snippet.value_or(QString())},
            {key("hasSnippet"), link.snippet.has_value()},
            {key("enabled"), link.url.has_value()}};
}

namespace {

QString statusName(AskAction::Status status)
{
    // Without a default case, a compiler can warn when a new status is not named here. The empty
    // string is for a value outside the enum.
    switch (status) {
    case AskAction::Status::pending: return QStringLiteral("pending");
    case AskAction::Status::running: return QStringLiteral("running");
    case AskAction::Status::done: return QStringLiteral("done");
    case AskAction::Status::failed: return QStringLiteral("failed");
    }
    return {};
}

QString nonEmptyString(const JSONValue &value)
{
    // A value of another kind gives an empty string, so stringValue is asked only of strings.
    return value.kind() == JSONValue::Kind::string ? value.stringValue() : QString();
}

/// The document edit as one line: the replacement, else the text.
QString documentText(const JSONValue &payload)
{
    // Empty text makes actionLook show the whole payload instead.
    if (payload.kind() != JSONValue::Kind::object)
        return {};
    // A replacement of "5 May" by "6 May" reads “5 May” → “6 May”. This form is never empty, since
    // the quotes and arrow are there even when find or replace is missing.
    if (nonEmptyString(payload.member(QStringLiteral("mode"))) == QStringLiteral("replace"))
        return QStringLiteral("\u201C") + nonEmptyString(payload.member(QStringLiteral("find")))
               + QStringLiteral("\u201D \u2192 \u201C") + nonEmptyString(payload.member(QStringLiteral("replace")))
               + QStringLiteral("\u201D");
    return nonEmptyString(payload.member(QStringLiteral("text")));
}

/// The whole payload, indented, so an action is never confirmed unseen.
QString payloadText(const JSONValue &payload)
{
    const QJsonValue json = payload.toJson();
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Indented)).trimmed();
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Indented)).trimmed();
    // A QJsonDocument holds only an object or an array at the top, so a single value is wrapped in
    // an array and the brackets are cut off again: [42] has four characters, and the two from
    // position 1 give 42. The compact form matters, as indenting would leave line breaks and
    // spaces around the value.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

QVariantMap actionLook(const AskAction &action)
{
    // doneText and failure both come from the action's message and differ in their fallback; the
    // status tells the view which one applies.
    QVariantMap look{{key("id"), action.id},
                     {key("title"), action.title},
                     {key("summary"), action.summary.value_or(QString())},
                     {key("status"), statusName(action.status)},
                     {key("doneText"), action.message.value_or(QStringLiteral("Done"))},
                     // Only a web or mail address: an answer's link never opens a file or an app.
                     {key("canOpen"), action.link && opens(*action.link)},
                     {key("failure"), action.message.value_or(QStringLiteral("Couldn't complete that."))}};
    const JSONValue &p = action.payload;
    QString preview;
    // The kind picks the preview: an email, a document edit, or the raw payload for any kind not
    // known here.
    if (action.kind == QStringLiteral("gmail_send") || action.kind == QStringLiteral("gmail_draft")) {
        preview = QStringLiteral("email");
        // An email without recipients says "To nobody yet", so the gap is plain before the user
        // confirms.
        const QStringList to = p.member(QStringLiteral("to")).strings();
        look[key("to")] =
            QStringLiteral("To ") + (to.isEmpty() ? QStringLiteral("nobody yet") : to.join(QStringLiteral(", ")));
        const QStringList cc = p.member(QStringLiteral("cc")).strings();
        look[key("cc")] = cc.isEmpty() ? QString() : QStringLiteral("Cc ") + cc.join(QStringLiteral(", "));
        // Blind copies are shown too: nobody receives the mail unseen.
        const QStringList bcc = p.member(QStringLiteral("bcc")).strings();
        look[key("bcc")] = bcc.isEmpty() ? QString() : QStringLiteral("Bcc ") + bcc.join(QStringLiteral(", "));
        look[key("subject")] = nonEmptyString(p.member(QStringLiteral("subject")));
        // The service writes the body in Markdown; the card shows it read.
        look[key("body")] = AskMarkdown::plain(nonEmptyString(p.member(QStringLiteral("body"))));
    } else if (action.kind == QStringLiteral("google_doc_edit")) {
        const QString text = documentText(p);
        // An edit that yields no text falls back to the payload, so the card does not ask for a
        // yes to a blank preview.
        preview = text.isEmpty() ? QStringLiteral("payload") : QStringLiteral("document");
        look[key("document")] = text;
    } else {
        preview = QStringLiteral("payload");
    }
    // Comes after the branches because a document edit can end up here too. For the other previews
    // the key is left out.
    if (preview == QLatin1String("payload"))
        look[key("payloadText")] = payloadText(p);
    look[key("preview")] = preview;
    return look;
}

QVariantMap taskLook(const AskTask &task, const DateLabels::Context &context)
{
    const bool isDone = done(task);
    const QString text = task.text.isEmpty() ? QStringLiteral("Untitled task") : task.text;
    // The tip names what a click will do, not how the task stands now.
    const QString toggle = isDone ? QStringLiteral("Mark as open") : QStringLiteral("Mark as done");
    // The key joins the same two fields by which AskConversation::apply tells tasks apart, so a
    // task keeps its key when its text or status changes.
    return {{key("key"), task.noteId + u'\n' + QString::number(task.actionItemIndex)},
            {key("done"), isDone},
            {key("text"), text},
            {key("toggleTip"), toggle},
            // What a screen reader calls the ring: the action and the task.
            {key("toggleName"), toggle + QStringLiteral(": ") + text},
            {key("badges"), badges(task, context)},
            {key("noteTitle"), task.noteTitle.value_or(QString())}};
}

QVariantMap personLook(const Person &person)
{
    QVariantList rows;
    for (const AskSource &source : person.sources) {
        const auto at = moment(source);
        // These rows give index, noteId and moment in the same form as a source card, with -1 for
        // none, so the same calls on the desk serve both.
        rows << QVariantMap{{key("index"), source.index ? int(*source.index) : -1},
                            {key("title"), source.title.value_or(QStringLiteral("Untitled recording"))},
                            {key("noteId"), source.noteId},
                            {key("moment"), at ? QVariant(*at) : QVariant(-1)}};
    }
    const auto n = person.sources.size();
    // Two characters, a surrogate pair counted as one.
    qsizetype cut = 0;
    // The initials are the start of the name, not the first letter of each word: for "Anna Berg"
    // cut goes from 0 to 1 to 2, which gives "AN". A name of one character gives one, and the
    // bounds checks keep a lone surrogate at the end from running past the text.
    for (int taken = 0; taken < 2 && cut < person.name.size(); ++taken)
        cut += person.name.at(cut).isHighSurrogate() && cut + 1 < person.name.size() ? 2 : 1;
    return {{key("name"), person.name},
            {key("initials"), person.name.left(cut).toUpper()},
            {key("line"), n == 1 ? QStringLiteral("1 meeting in this answer")
                                 : QString::number(n) + QStringLiteral(" meetings in this answer")},
            {key("rows"), rows}};
}

QVariantMap emptyLook(const QString &tab)
{
    if (tab == QStringLiteral("Tasks"))
        return {{key("symbol"), QStringLiteral("checkmark")},
                {key("title"), QStringLiteral("Nothing to do here yet")},
                {key("line"),
                 QStringLiteral("Anything this answer proposes, and any open task it pulled up, lands here.")}};
    if (tab == QStringLiteral("People"))
        return {{key("symbol"), QStringLiteral("person.2")},
                {key("title"), QStringLiteral("Nobody named yet")},
                {key("line"), QStringLiteral("People show up here when an answer reads a meeting they were in, with "
                                             "where they turned up.")}};
    // Any other tab name lands here, in line with AskDeskModel::list, which falls back to the
    // sources as well.
    return {{key("symbol"), QStringLiteral("doc.text")},
            {key("title"), QStringLiteral("No sources yet")},
            {key("line"),
             QStringLiteral("Every note an answer reads shows up here, with the line it was quoted from.")}};
}

bool opens(const QString &address)
{
    // This just answers yes or no for a card's look; opening goes through outsideAddress in
    // AskDeskModel, which yields the address itself.
    return AskMarkdown::opensOutside(address);
}

} // namespace Velto::AskDesk
