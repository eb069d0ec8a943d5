/*
 * Serves the summary shapes and the summaries written in them, building the text by fixed rules
 * from what the note already holds. Requests enter through answer(), which checks the token, takes
 * a scripted failure, finds the note, seeds its versions on first use and settles those whose time
 * has come. generate() prepares the complete summary and its event stream at once, stores the
 * version as generating and gives it a time to be ready. settle() later flips the status, from the
 * next request or from a timer, and setActive() copies the chosen summary into the note's detail
 * in the book. Version lists are kept per note, recent shapes per account.
 */
#include "ShapesService.h"

#include "JsonKeys.h"
#include "Models/Shapes.h"

#include "NotesBook.h"
#include "StandinServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

namespace Velto::Standin {

namespace {

// The key under which a note's body holds its chosen summary; null there means the brief is shown
// instead.
const QString kActive = QStringLiteral("activeSummary");
QJsonObject shape(const char *ref, const char *name, const char *icon, std::initializer_list<const char *> titles)
{
    QJsonArray list;
    for (const char *t : titles)
        list.append(QString::fromUtf8(t));
    return {{QStringLiteral("ref"), QString::fromUtf8(ref)},
            {QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("icon"), QString::fromUtf8(icon)},
            {QStringLiteral("sectionTitles"), list}};
}

// The three lists are searched by shapeFor() under these exact keys, so renaming one here hides
// its shapes from generation.
QJsonObject seededLibrary()
{
    // The service's built-in shapes are the ones the app carries.
    QJsonArray builtins;
    for (const ShapeMeta &meta : Shapes::builtins()) {
        QJsonObject one{{QStringLiteral("ref"), meta.ref},
                        {QStringLiteral("name"), meta.name},
                        {QStringLiteral("sectionTitles"), QJsonArray::fromStringList(meta.sectionTitles)}};
        // A shape without an icon leaves the key out instead of sending a null.
        if (meta.icon)
            one.insert(QStringLiteral("icon"), *meta.icon);
        builtins.append(one);
    }
    QJsonObject retro = shape("team-retro", "Team Retro", "users", {"Went Well", "To Improve", "Actions"});
    retro.insert(QStringLiteral("color"), QStringLiteral("#7C6FE0"));
    return {{QStringLiteral("builtins"), builtins},
            {QStringLiteral("workspace"), QJsonArray{retro}},
            {QStringLiteral("personal"),
             QJsonArray{shape("my-weekly", "My Weekly", "sun", {"Highlights", "Lowlights", "Next Week", "Asks"})}}};
}

// A part of a note that may come as JSON inside a text.
QJsonValue part(const QJsonObject &note, const char *key)
{
    const QJsonValue value = note.value(QLatin1String(key));
    if (value.isString()) {
        // Text that does not parse gives an empty object, which the callers' toArray() turns into
        // an empty list, so a broken part counts as a missing one.
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    return value;
}

// A time in milliseconds, with fractions cut off: 1500.7 gives 1500. A negative number, a text,
// null or an absent value gives no time.
std::optional<qint64> moment(const QJsonValue &value)
{
    if (!value.isDouble() || value.toDouble() < 0)
        return std::nullopt;
    return qint64(value.toDouble());
}

// The leading space is part of the marker, so callers append it directly: 1500 gives " {{t:1500}}"
// and no time gives " {{t:null}}".
QString marker(const std::optional<qint64> &ms)
{
    return ms ? QStringLiteral(" {{t:%1}}").arg(*ms) : QStringLiteral(" {{t:null}}");
}

QJsonValue msJson(const std::optional<qint64> &ms)
{
    return ms ? QJsonValue(*ms) : QJsonValue();
}

// Each run of other characters becomes one underscore, at the ends too: "Next Week" gives
// "next_week" and "What's next?" gives "what_s_next_".
QString slug(const QString &title)
{
    static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
    return title.toLower().replace(runs, QStringLiteral("_"));
}

// One event of a stream; CRLF line ends on every other one, as some proxies write them.
QByteArray shapeEvent(const QString &name, const QString &data, bool crlf)
{
    const QByteArray end = crlf ? "\r\n" : "\n";
    QByteArray out = "event: " + name.toUtf8() + end;
    // A line break inside a data field would end the field, so each line of the text gets its own
    // "data:"; the reader of an event stream joins them with line breaks again. The blank line
    // after them ends the event.
    for (const QString &line : data.split(u'\n'))
        out += "data: " + line.toUtf8() + end;
    return out + end;
}

} // namespace

ShapesService::ShapesService(StandinServer &server, std::shared_ptr<NotesBook> book, NotesService::Owner owner)
    : m_server(server), m_book(std::move(book)), m_owner(std::move(owner)), m_library(seededLibrary())
{
}

// Failures of a route are used in the order they were queued, one per request. answer() calls this
// after the token check, so a request without an account uses none up.
std::optional<ShapesService::Failure> ShapesService::takeFailure(Route route)
{
    auto &queue = m_failures[route];
    if (queue.empty())
        return std::nullopt;
    const Failure f = queue.front();
    queue.pop_front();
    return f;
}

// Writes the same summary twice, as marked-up text for the stream and as JSON sections for the
// stored version. The place of a title decides its content, not its wording: abstract first,
// quotes second, action items third, and the note's points in the rest. A place whose material is
// missing takes points instead. The result depends on the arguments alone.
std::pair<QString, QJsonArray> ShapesService::write(const QJsonObject &note, const QStringList &titles)
{
    // points and pointStarts run in parallel, so every branch that adds to one must add to the
    // other.
    QStringList points;
    QList<std::optional<qint64>> pointStarts;
    const QJsonArray bullets = part(note, "summaryBullets").toArray();
    const QJsonArray bulletStarts = part(note, "summaryBulletStarts").toArray();
    // The index counts skipped entries too, which keeps each bullet with its own start. Where the
    // list of starts is shorter, at() gives an undefined value and the bullet has no time.
    for (qsizetype i = 0; i < bullets.size(); ++i) {
        if (bullets.at(i).isString()) {
            points << bullets.at(i).toString();
            pointStarts << moment(bulletStarts.at(i));
        }
    }
    for (const QJsonValue &d : part(note, "decisions").toArray()) {
        if (d.toObject().value(QStringLiteral("text")).isString()) {
            points << d.toObject().value(QStringLiteral("text")).toString();
            pointStarts << moment(d.toObject().value(QStringLiteral("start_ms")));
        }
    }
    for (const QJsonValue &q : part(note, "questions").toArray())
        if (q.isString()) {
            points << q.toString();
            // Questions are plain texts without a time, but still need an entry to keep the two
            // lists aligned.
            pointStarts << std::nullopt;
        }
    const QJsonArray utterances = part(note, "transcriptJson").toObject().value(QStringLiteral("utterances")).toArray();
    const QJsonArray items = part(note, "actionItems").toArray();
    const QString abstract = note.value(QStringLiteral("abstract")).toString().trimmed();

    QString text;
    QJsonArray sections;
    qsizetype nextPoint = 0;
    // Three places are set aside for abstract, quotes and table; the minimum of 1 keeps the share
    // computed below from dividing by zero when a shape has three titles or fewer.
    const qsizetype bulletSections = std::max<qsizetype>(1, titles.size() - 3);
    for (qsizetype s = 0; s < titles.size(); ++s) {
        const QString title = titles.at(s);
        QString format = QStringLiteral("bullets");
        QJsonArray blocks;
        QStringList lines;
        // From five titles on, the final section gets no points and comes out as "Not discussed.";
        // shorter shapes use every section.
        const bool last = s == titles.size() - 1 && titles.size() >= 5;
        if (s == 0 && !abstract.isEmpty()) {
            format = QStringLiteral("paragraph");
            // The abstract has no time of its own, so it takes the start of the first utterance.
            const std::optional<qint64> at = utterances.isEmpty()
                                                 ? std::nullopt
                                                 : moment(utterances.at(0).toObject().value(QStringLiteral("start")));
            // Two lines of one paragraph: the reader joins them with a space.
            const qsizetype cut = abstract.indexOf(QStringLiteral(". "));
            // The cut keeps the full stop and drops the space: "We met. All agreed." becomes "We
            // met." with the marker, then "All agreed." on the next line. The JSON block gets both
            // joined by a space, without a marker.
            if (cut > 0) {
                lines << abstract.left(cut + 1) + marker(at) << abstract.mid(cut + 2);
            } else {
                lines << abstract + marker(at);
            }
            blocks.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("paragraph")},
                                      {QStringLiteral("text"),
                                       cut > 0 ? abstract.left(cut + 1) + u' ' + abstract.mid(cut + 2) : abstract},
                                      {QStringLiteral("startMs"), msJson(at)}});
        } else if (s == 1 && !utterances.isEmpty()) {
            format = QStringLiteral("quotes");
            // Looks at the first three utterances; one without text is skipped but not replaced by
            // a fourth.
            for (qsizetype u = 0; u < std::min<qsizetype>(3, utterances.size()); ++u) {
                const QJsonObject turn = utterances.at(u).toObject();
                // Straight quotation marks are removed because the line puts its own quotation
                // marks around the words.
                const QString said = turn.value(QStringLiteral("text")).toString().trimmed().remove(u'"');
                if (said.isEmpty())
                    continue;
                // Speakers come as a text or a number: "A" gives "Speaker A" and 1 gives "Speaker
                // 1".
                const QJsonValue who = turn.value(QStringLiteral("speaker"));
                const QString speaker = who.isString() ? QStringLiteral("Speaker ") + who.toString()
                                                       : QStringLiteral("Speaker %1").arg(who.toInt());
                const std::optional<qint64> at = moment(turn.value(QStringLiteral("start")));
                // One arg() call with three values fills all places in a single pass, so a "%2"
                // inside the spoken words stays as it is. Chained calls would replace it.
                lines << QStringLiteral("- \u201c%1\u201d | %2%3").arg(said, speaker, marker(at));
                blocks.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("quote")},
                                          {QStringLiteral("text"), said},
                                          {QStringLiteral("speaker"), speaker},
                                          {QStringLiteral("startMs"), msJson(at)}});
            }
        } else if (s == 2 && !items.isEmpty()) {
            format = QStringLiteral("table");
            // These two lines are the table's heading, and the check for an empty section below
            // relies on there being exactly two.
            lines << QStringLiteral("| **Owner** | **Task** |") << QStringLiteral("|---|---|");
            QJsonArray rows;
            QJsonArray starts;
            for (const QJsonValue &value : items) {
                const QJsonObject item = value.toObject();
                // A bar inside a cell would start a new column, so it is removed here and from the
                // owner.
                const QString task = item.value(QStringLiteral("text")).toString().trimmed().remove(u'|');
                if (task.isEmpty())
                    continue;
                const QString owner = item.value(QStringLiteral("assignee")).toString().remove(u'|');
                const std::optional<qint64> at = moment(item.value(QStringLiteral("start_ms")));
                // Unlike quotes and bullets, a row without a time gets no marker at all. rows and
                // starts grow together, one entry per task kept.
                lines << QStringLiteral("| %1 | %2%3 |")
                             .arg(owner.isEmpty() ? QStringLiteral("—") : owner, task, at ? marker(at) : QString());
                rows.append(QJsonArray{owner.isEmpty() ? QStringLiteral("—") : owner, task});
                starts.append(msJson(at));
            }
            blocks.append(
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("table")},
                            {QStringLiteral("columns"), QJsonArray{QStringLiteral("Owner"), QStringLiteral("Task")}},
                            {QStringLiteral("rows"), rows},
                            {QStringLiteral("rowStarts"), starts}});
        } else if (!last) {
            // The note's points, shared out between the bullet sections in order.
            const qsizetype share = (points.size() + bulletSections - 1) / bulletSections;
            for (qsizetype i = 0; i < share && nextPoint < points.size(); ++i, ++nextPoint) {
                const QString point = points.at(nextPoint).trimmed();
                lines << QStringLiteral("- ") + point + marker(pointStarts.at(nextPoint));
                blocks.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("bullet")},
                                          {QStringLiteral("text"), point},
                                          {QStringLiteral("startMs"), msJson(pointStarts.at(nextPoint))}});
            }
        }
        // A table block is added even when every task was blank, so the blocks alone don't tell;
        // two lines mean a heading without rows.
        const bool empty = blocks.isEmpty() || (format == u"table" && lines.size() <= 2);
        if (empty) {
            // The text gets a placeholder line, while the JSON keeps an empty list of blocks and
            // says so with "empty".
            lines = {QStringLiteral("- Not discussed.")};
            blocks = {};
            format = QStringLiteral("bullets");
        }
        text += QStringLiteral("## %1 | %2\n").arg(slug(title), title) + lines.join(u'\n') + QStringLiteral("\n\n");
        // The position in front keeps keys apart when two titles give the same slug: "Actions" as
        // third section has the key "2-actions". The heading in the text carries the slug without
        // it.
        sections.append(QJsonObject{{QStringLiteral("key"), QStringLiteral("%1-%2").arg(s).arg(slug(title))},
                                    {QStringLiteral("title"), title},
                                    {QStringLiteral("format"), format},
                                    {QStringLiteral("blocks"), blocks},
                                    {QStringLiteral("empty"), empty}});
    }
    return {text, sections};
}

// The first match wins, built-in shapes before the workspace's and personal ones. An unknown ref
// gives an empty object, which generate() answers with 422.
QJsonObject ShapesService::shapeFor(const QString &ref) const
{
    for (const char *list : {"builtins", "workspace", "personal"})
        for (const QJsonValue &value : m_library.value(QLatin1String(list)).toArray())
            if (value.toObject().value(QStringLiteral("ref")) == ref)
                return value.toObject();
    return {};
}

// Seeds a note's versions on the first call and returns the stored entry afterwards, so later
// changes to `full` are not read again. The reference points into m_versions; settle() and
// setActive() look up the same note, find it present and insert nothing, so answer() can keep
// using it.
ShapesService::NoteVersions &ShapesService::versionsOf(const QString &owner, const QString &note,
                                                       const QJsonObject &full)
{
    auto it = m_versions.find(note);
    if (it != m_versions.end())
        return *it;
    NoteVersions versions;
    const QJsonObject body = full.value(kNote).toObject();
    const QJsonValue active = body.value(kActive);
    // The choice already stored in the note is taken over by id. If no version has that id,
    // activeSummary() answers null.
    if (active.isObject() && active.toObject().value(QStringLiteral("id")).isString())
        versions.active = active.toObject().value(QStringLiteral("id")).toString();
    // Without a creation time the note counts as made one day ago, 86'400'000 ms, so the seeded
    // versions, at most three hours later, still lie in the past.
    const qint64 made = body.value(QStringLiteral("createdAt")).toInteger(nowMs() - 86'400'000);
    // A note that is not ready or has no abstract starts with an empty list of versions.
    if (body.value(QStringLiteral("status")).toString() == u"ready"
        && !body.value(QStringLiteral("abstract")).toString().isEmpty()) {
        // Builds the list record and the full summary with the same id and time. Each call
        // prepends, so the calls must go from oldest to newest for the list to come out newest
        // first.
        const auto seeded = [&](const char *id, const char *ref, const char *status, const QJsonValue &label,
                                bool pinned, const char *model, qint64 after) {
            const QJsonObject meta = shapeFor(QString::fromUtf8(ref));
            Version v;
            // The note's id is part of the version's id, so the same seeded shape has a different
            // id in every note.
            v.record = {{QStringLiteral("id"), QString::fromUtf8(id) + u'_' + note},
                        {QStringLiteral("shapeRef"), QString::fromUtf8(ref)},
                        {QStringLiteral("shapeName"), meta.value(QStringLiteral("name"))},
                        {QStringLiteral("shapeIcon"), meta.value(QStringLiteral("icon"))},
                        {QStringLiteral("status"), QString::fromUtf8(status)},
                        {QStringLiteral("label"), label},
                        {QStringLiteral("pinned"), pinned},
                        {QStringLiteral("model"), QString::fromUtf8(model)},
                        {QStringLiteral("createdAt"), made + after}};
            QStringList titles;
            for (const QJsonValue &t : meta.value(QStringLiteral("sectionTitles")).toArray())
                titles << t.toString();
            const auto [text, sections] = write(body, titles);
            v.summary = {{QStringLiteral("id"), v.record.value(QStringLiteral("id"))},
                         {QStringLiteral("shape"),
                          QJsonObject{{QStringLiteral("ref"), meta.value(QStringLiteral("ref"))},
                                      {QStringLiteral("name"), meta.value(QStringLiteral("name"))},
                                      {QStringLiteral("icon"), meta.value(QStringLiteral("icon"))}}},
                         {QStringLiteral("content"), QJsonObject{{QStringLiteral("sections"), sections}}},
                         {QStringLiteral("markdown"), text},
                         {QStringLiteral("createdAt"), made + after}};
            versions.items.prepend(v);
        };
        // Made one, two and three hours after the note. The failed one is listed like the others,
        // but activating it is refused with 409.
        seeded("sum_general", "general", "ready", QStringLiteral("Kick-off notes"), true, "openai/gpt-4o", 3'600'000);
        seeded("sum_sales", "sales-call", "failed", QJsonValue(), false, "anthropic/claude-3-5-sonnet", 7'200'000);
        seeded("sum_standup", "standup", "ready", QJsonValue(), false, "mistral/mistral-large", 10'800'000);
    }
    (void)owner;
    return *m_versions.insert(note, versions);
}

// Ends the writing of versions whose time has come. It runs on each request for a note and from
// the timer set by generate(); whichever comes first does the work and the other finds nothing to
// do.
void ShapesService::settle(const QString &owner, const QString &note)
{
    auto it = m_versions.find(note);
    if (it == m_versions.end())
        return;
    for (Version &v : it->items) {
        if (v.record.value(QStringLiteral("status")).toString() != u"generating" || v.readyAtMs == 0
            || nowMs() < v.readyAtMs)
            continue;
        // Zero means no end is awaited, so the version is not settled a second time.
        v.readyAtMs = 0;
        v.record.insert(QStringLiteral("status"), v.fails ? QStringLiteral("failed") : QStringLiteral("ready"));
        // A failed version leaves the earlier choice in place. setActive() changes the choice and
        // the note's detail but not the list walked here, so the loop can go on.
        if (!v.fails)
            setActive(owner, note, v.record.value(QStringLiteral("id")).toString());
    }
}

void ShapesService::setActive(const QString &owner, const QString &note, const std::optional<QString> &version)
{
    NoteVersions &versions = m_versions[note];
    // Must come before activeSummary(), which reads the choice from here. Without a version the
    // note gets null, which brings back the brief.
    versions.active = version;
    const QJsonValue summary = activeSummary(owner, note);
    m_book->update(owner, note, [&](NotesBook::Entry &e) {
        // A note with no stored detail yet gets one built from its list item first; otherwise the
        // detail saved would hold nothing but the summary.
        QJsonObject full = e.detail.isEmpty() ? NotesService::detailFor(e.item) : e.detail;
        QJsonObject body = full.value(kNote).toObject();
        body.insert(kActive, summary);
        full.insert(kNote, body);
        e.detail = full;
    });
}

// Null stands both for the brief and for a chosen id that is not in the list.
QJsonValue ShapesService::activeSummary(const QString &, const QString &note)
{
    const NoteVersions &versions = m_versions[note];
    if (!versions.active)
        return QJsonValue();
    for (const Version &v : versions.items)
        if (v.record.value(QStringLiteral("id")) == *versions.active)
            return v.summary;
    return QJsonValue();
}

Reply ShapesService::answer(Route route, const RecordedRequest &request)
{
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    // Taken before the note is looked up, so a request for an unknown note uses up its failure
    // too. The kinds not answered here change the library or the generated stream further down.
    const std::optional<Failure> failure = takeFailure(route);
    if (failure == Failure::unauthorized)
        return problem(401, QStringLiteral("Not authenticated"));
    if (failure == Failure::serverMessage)
        return problem(500, QString::fromUtf8(serverSentence));
    if (failure == Failure::tooMany)
        return problem(429, QStringLiteral("Too many summaries today."));
    if (failure == Failure::busy)
        return problem(409, QStringLiteral("Busy."));

    if (route == Route::library) {
        // A copy, so the broken entry and one account's recents do not stay in the catalogue all
        // accounts share.
        QJsonObject library = m_library;
        if (failure == Failure::badCatalogue) {
            QJsonArray personal = library.value(QStringLiteral("personal")).toArray();
            personal.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("No ref")}});
            library.insert(QStringLiteral("personal"), personal);
        }
        // An account that has generated nothing yet gets this fixed list. It is not stored;
        // generate() starts its own list instead.
        QStringList recents = m_recents.value(*owner, {QStringLiteral("general"), QStringLiteral("standup"),
                                                       QStringLiteral("retired-shape"), QStringLiteral("team-retro"),
                                                       QStringLiteral("board")});
        library.insert(QStringLiteral("prefs"),
                       QJsonObject{{QStringLiteral("recents"), QJsonArray::fromStringList(recents)}});
        return Reply::json(library);
    }

    // /v1/notes/{note}/..., each id one percent-decoded segment.
    const QStringList segments = request.rawPath.mid(QStringLiteral("/v1/notes/").size()).split(u'/');
    // The path is split before decoding, so an encoded slash inside an id does not move the
    // segments. In n1/summaries/v2/activate the note is segment 0 and the version segment 2.
    const QString note = QUrl::fromPercentEncoding(segments.value(0).toLatin1());
    const QString version = QUrl::fromPercentEncoding(segments.value(2).toLatin1());
    const std::optional<NotesBook::Entry> entry = m_book->find(*owner, note);
    if (!entry)
        return problem(404, QStringLiteral("Note not found"));
    const QJsonObject full = entry->detail.isEmpty() ? NotesService::detailFor(entry->item) : entry->detail;
    // Has to come before settle(), which does nothing for a note without an entry.
    NoteVersions &versions = versionsOf(*owner, note, full);
    settle(*owner, note);
    // The pointer leads into the version list and holds until that list changes.
    const auto find = [&]() -> Version * {
        for (Version &v : versions.items)
            if (v.record.value(QStringLiteral("id")) == version)
                return &v;
        return nullptr;
    };
    const QJsonDocument body = QJsonDocument::fromJson(request.body);

    switch (route) {
    case Route::versions: {
        QJsonArray items;
        for (const Version &v : versions.items)
            items.append(v.record);
        QJsonObject answer{{QStringLiteral("items"), items}};
        // The key is left out, not null, while the brief is active.
        if (versions.active)
            answer.insert(QStringLiteral("activeSummaryId"), *versions.active);
        return Reply::json(answer);
    }
    case Route::activate: {
        // Both activation routes arrive here; /activate-brief names no version, so it must branch
        // off before the lookup.
        if (segments.value(1) == u"activate-brief") {
            setActive(*owner, note, std::nullopt);
            return Reply::json(QJsonObject{{kActive, QJsonValue()}});
        }
        Version *v = find();
        if (!v)
            return problem(404, QStringLiteral("Summary not found"));
        // This refuses versions still being written as well as failed ones.
        if (v->record.value(QStringLiteral("status")).toString() != u"ready")
            return problem(409, QStringLiteral("That version isn't ready."));
        setActive(*owner, note, version);
        return Reply::json(QJsonObject{{kActive, activeSummary(*owner, note)}});
    }
    case Route::update: {
        Version *v = find();
        if (!v)
            return problem(404, QStringLiteral("Summary not found"));
        const QJsonObject change = body.object();
        // Testing for the key and not its value lets a null label through, which clears it. When a
        // request brings both label and pinned, the label alone is applied.
        if (change.contains(QStringLiteral("label"))) {
            const QJsonValue label = change.value(QStringLiteral("label"));
            if (!label.isString() && !label.isNull())
                return problem(400, QStringLiteral("A label is a text or null."));
            v->record.insert(QStringLiteral("label"), label);
        } else if (change.value(QStringLiteral("pinned")).isBool()) {
            v->record.insert(QStringLiteral("pinned"), change.value(QStringLiteral("pinned")));
        } else {
            return problem(400, QStringLiteral("A change is needed."));
        }
        return Reply::json(v->record);
    }
    case Route::generate: return generate(*owner, note, full, request, failure);
    case Route::library: break;
    }
    return problem(404, QStringLiteral("Not Found"));
}

// Works out the complete answer before the first byte leaves; the pauses between the chunks merely
// make it look written live. A refused request returns before anything is stored, so it leaves no
// version and no recent shape behind.
Reply ShapesService::generate(const QString &owner, const QString &note, const QJsonObject &full,
                              const RecordedRequest &request, std::optional<Failure> failure)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString ref = body.value(QStringLiteral("shapeRef")).toString();
    const QJsonObject meta = shapeFor(ref);
    if (meta.isEmpty())
        return problem(422, QStringLiteral("There is no summary shape called \u201c%1\u201d.").arg(ref));
    NoteVersions &versions = m_versions[note];
    // One summary per note at a time. answer() has just settled the note, so a version whose time
    // is over does not block a new one.
    for (const Version &v : versions.items)
        if (v.record.value(QStringLiteral("status")).toString() == u"generating" && v.readyAtMs != 0)
            return problem(409, QStringLiteral("A summary of this note is already being written."));

    QStringList titles;
    for (const QJsonValue &t : meta.value(QStringLiteral("sectionTitles")).toArray())
        titles << t.toString();
    const auto [text, sections] = write(full.value(kNote).toObject(), titles);
    // A shape without a colour leaves the key out, because QJsonObject does not store an undefined
    // value.
    const QJsonObject badge{{QStringLiteral("ref"), ref},
                            {QStringLiteral("name"), meta.value(QStringLiteral("name"))},
                            {QStringLiteral("icon"), meta.value(QStringLiteral("icon"))},
                            {QStringLiteral("color"), meta.value(QStringLiteral("color"))}};
    const qint64 now = nowMs();
    Version v;
    // The counter runs across all notes, giving sum_1, sum_2 and so on; the seeded ids carry a
    // shape and a note instead.
    const QString id = QStringLiteral("sum_%1").arg(++m_serial);
    v.record = {{QStringLiteral("id"), id},
                {QStringLiteral("shapeRef"), ref},
                {QStringLiteral("shapeName"), meta.value(QStringLiteral("name"))},
                {QStringLiteral("shapeIcon"), meta.value(QStringLiteral("icon"))},
                {QStringLiteral("status"), QStringLiteral("generating")},
                {QStringLiteral("pinned"), false},
                {QStringLiteral("model"), QStringLiteral("standin/rules-1")},
                {QStringLiteral("createdAt"), now}};
    v.summary = {{QStringLiteral("id"), id},
                 {QStringLiteral("shape"), badge},
                 {QStringLiteral("content"), QJsonObject{{QStringLiteral("sections"), sections}}},
                 {QStringLiteral("markdown"), text},
                 {QStringLiteral("createdAt"), now}};

    // The whole stream: meta, the text in pieces that cut lines, then summary.
    QByteArray bytes = shapeEvent(
        QStringLiteral("meta"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("shape"), badge}}).toJson(QJsonDocument::Compact)),
        false);
    // Sizes in characters, used in turn: the pieces start at 0, 7, 20, 23 and so on. Being uneven,
    // they cut through headings and time markers, which the reader has to put together again.
    static constexpr int kPieces[] = {7, 13, 3, 21, 9, 1, 17};
    qsizetype at = 0;
    int n = 0;
    qsizetype halfBytes = -1;
    while (at < text.size()) {
        const qsizetype size = kPieces[n % std::size(kPieces)];
        bytes += shapeEvent(QStringLiteral("delta"), text.mid(at, size), n % 2 == 1);
        at += size;
        ++n;
        // Notes once where the stream stands when half the text is out, in bytes of the stream and
        // not characters of the text. A chat_error goes in right there, and the remaining text and
        // the summary still follow it.
        if (halfBytes < 0 && at >= text.size() / 2) {
            halfBytes = bytes.size();
            if (failure == Failure::chatErrorWord)
                bytes += shapeEvent(QStringLiteral("chat_error"), QStringLiteral("overloaded"), false);
            else if (failure == Failure::chatErrorSentence)
                bytes += shapeEvent(QStringLiteral("chat_error"), QString::fromUtf8(chatErrorSentence), false);
        }
    }
    // The summary may also come as JSON inside a text, a string the reader has to parse once more.
    const QJsonValue summary =
        failure == Failure::summaryAsText
            ? QJsonValue(QString::fromUtf8(QJsonDocument(v.summary).toJson(QJsonDocument::Compact)))
            : QJsonValue(v.summary);
    bytes +=
        shapeEvent(QStringLiteral("summary"),
                   QString::fromUtf8(QJsonDocument(QJsonObject{{kActive, summary}}).toJson(QJsonDocument::Compact)),
                   false);

    std::vector<Reply::Chunk> chunks;
    qsizetype totalPause = 0;
    const qsizetype limit = failure == Failure::cutShort ? halfBytes : bytes.size();
    // Chunks of 97 bytes ignore where events end, so one may stop inside a line or a character.
    // 200 bytes go out as 97, 97 and 6.
    for (qsizetype from = 0; from < limit; from += 97) {
        int pause = m_pauseMs;
        // Exactly one chunk holds the half-way byte and waits a minute: with halfBytes at 250 it
        // is the one from 194 to 290.
        if (failure == Failure::hold && from <= halfBytes && halfBytes < from + 97)
            pause = 60'000;
        chunks.push_back({bytes.mid(from, std::min<qsizetype>(97, limit - from)), pause});
        totalPause += pause;
    }
    // The version is ready when all pauses have passed, about when the stream ends. For a held
    // stream that includes the minute.
    v.readyAtMs = now + totalPause;
    // Just a stream cut short ends as failed; one with a chat_error still brings its summary and
    // settles as ready.
    v.fails = failure == Failure::cutShort;
    versions.items.prepend(v);
    QStringList &recents = m_recents[owner];
    // The first generation starts from these two, then moves its shape to the front: "standup"
    // gives standup, general. Removing it first keeps the list free of duplicates.
    if (recents.isEmpty())
        recents = {QStringLiteral("general"), QStringLiteral("standup")};
    recents.removeAll(ref);
    recents.prepend(ref);
    // The note's detail follows once the summary is written.
    QTimer::singleShot(int(totalPause) + 1, &m_server, [this, owner, note] { settle(owner, note); });

    Reply reply = Reply::eventStream(std::move(chunks));
    // Replaces the paced reply built above, so the first half arrives without the pauses, though
    // readyAtMs still counts them.
    if (failure == Failure::cutShort) {
        // Announced whole, cut half way: the connection drops mid-stream.
        reply = Reply::raw(200, bytes, "text/event-stream");
        reply.cutAfterBytes = halfBytes;
    }
    return reply;
}

std::shared_ptr<ShapesService> installShapes(StandinServer &server, std::shared_ptr<NotesBook> book,
                                             NotesService::Owner owner)
{
    auto service = std::make_shared<ShapesService>(server, std::move(book), std::move(owner));
    using Route = ShapesService::Route;
    // The handlers share ownership of the service, which the timer in generate() needs too, as it
    // holds a plain `this`.
    const auto route = [service](Route r) {
        return [service, r](const RecordedRequest &request) { return service->answer(r, request); };
    };
    const QString note = QStringLiteral("/v1/notes/[^/]+");
    server.on("GET", QStringLiteral("/v1/shapes"), route(Route::library));
    server.onMatch("GET", QRegularExpression(note + QStringLiteral("/summaries")), route(Route::versions));
    server.onMatch("POST", QRegularExpression(note + QStringLiteral("/summaries")), route(Route::generate));
    server.onMatch("POST", QRegularExpression(note + QStringLiteral("/summaries/[^/]+/activate")),
                   route(Route::activate));
    // Shares a route with the line above; answer() tells the two apart by the path.
    server.onMatch("POST", QRegularExpression(note + QStringLiteral("/activate-brief")), route(Route::activate));
    server.onMatch("PATCH", QRegularExpression(note + QStringLiteral("/summaries/[^/]+")), route(Route::update));
    return service;
}

} // namespace Velto::Standin
