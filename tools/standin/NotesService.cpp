#include "NotesService.h"

#include "Auth.h"
#include "Durations.h"
#include "JsonKeys.h"
#include "NoteSearch.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "StandinServer.h"
#include "TasksService.h"
#include "UploadService.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace Velto::Standin {

namespace {

// list() and search() both refuse a larger limit, and their error sentences spell out the number
// 100, so the three must change together.
constexpr int kMaxLimit = 100;

const QString kCreatedAt = QStringLiteral("createdAt");
// Used both for an absent note and for one of another account, so the answer doesn't tell the two
// apart.
Reply missing()
{
    return problem(404, QStringLiteral("Note not found"));
}

// These two statuses end processing. settle() leaves such notes as they are, and resummarize is
// accepted for these alone.
bool settledStatus(const QString &status)
{
    return status == u"ready" || status == u"failed";
}

// The segments of a path after `prefix`, each percent-decoded on its own,
// so an encoded "/" stays inside its segment.
QStringList segmentsAfter(const QString &rawPath, const QString &prefix)
{
    // For "/v1/notes/n1/audio" the result is "n1", "audio". A path equal to the prefix gives one
    // empty segment rather than an empty list, which is why callers test the first segment as well
    // as the count.
    if (!rawPath.startsWith(prefix))
        return {};
    QStringList out;
    for (const QString &part : rawPath.mid(prefix.size()).split(u'/'))
        out << QUrl::fromPercentEncoding(part.toLatin1());
    return out;
}
// Counts the action items whose status isn't "done"; an item with no status counts as open. The
// list may arrive as an array or as JSON text, and text that doesn't parse gives an empty array
// and so a count of 0.
qint64 openItems(const QJsonValue &actionItems)
{
    QJsonArray items;
    if (actionItems.isArray())
        items = actionItems.toArray();
    else if (actionItems.isString())
        items = QJsonDocument::fromJson(actionItems.toString().toUtf8()).array();
    qint64 open = 0;
    for (const QJsonValue &item : items)
        if (item.toObject().value(kStatus).toString() != u"done")
            ++open;
    return open;
}

// The list record of a full note: only the fields the list sends, each only
// when it has the list's type, so the page always reads.
QJsonObject itemFrom(const QJsonObject &note, qint64 createdAt)
{
    QJsonObject item{{kId, note.value(kId)}, {kStatus, note.value(kStatus).toString()}, {kCreatedAt, createdAt}};
    for (const char *key : {"title", "abstract", "failureReason", "source", "meetingType", "meetingPlatform"}) {
        const QJsonValue value = note.value(QLatin1String(key));
        if (value.isString())
            item.insert(QLatin1String(key), value);
    }
    for (const char *key : {"durationMs", "speakerCount"}) {
        const QJsonValue value = note.value(QLatin1String(key));
        // toInteger() falls back to 0 for a number with a fraction, so 1500 passes and 1500.5 is
        // left out instead of being rounded.
        if (value.isDouble() && value.toDouble() == double(value.toInteger()))
            item.insert(QLatin1String(key), value.toInteger());
    }
    const QJsonValue bullets = note.value(QStringLiteral("summaryBullets"));
    if (bullets.isArray()) {
        bool strings = true;
        // One bullet that isn't text drops the whole list, while an empty list is kept.
        for (const QJsonValue &b : bullets.toArray())
            strings = strings && b.isString();
        if (strings)
            item.insert(QStringLiteral("summaryBullets"), bullets);
    }
    // Items the client can't read (one without its text) make it drop the
    // part: the list then leaves the count out rather than disagree.
    const QJsonValue actions = note.value(QStringLiteral("actionItems"));
    const QJsonArray readable = actions.isString() ? QJsonDocument::fromJson(actions.toString().toUtf8()).array()
                                                   : actions.toArray();
    // Starts true, so a note with no action items at all still gets a count, namely 0.
    bool wellFormed = true;
    for (const QJsonValue &a : readable)
        wellFormed = wellFormed && a.toObject().value(QStringLiteral("text")).isString();
    if (wellFormed)
        item.insert(QStringLiteral("openItemsCount"), openItems(actions));
    return item;
}

// One line of the demo table. A null pointer or a negative duration means the record leaves that
// field out. The position in the table matters too: it gives the note its id, speaker count,
// settling delay and workspace visibility, so inserting a row in the middle changes all of these
// for the rows after it.
struct DemoRow {
    const char *title; // nullptr: no title
    const char *platform;
    const char *source;
    const char *status;
    const char *reason;
    qint64 durationMs; // < 0: none
    qint64 age;        // ms before now; negative is the future
    int openItems;
    const char *abstract;
};

// The made-up notes of the demo account, newest first.
const DemoRow kDemoRows[] = {
    {"Planning poker (scheduled)", "zoom", nullptr, "ready", nullptr, 1'800'000, -2 * kDay, 0, nullptr},
    {"Tomorrow's dry run", "google_meet", nullptr, "ready", nullptr, 600'000, -kHour, 1, nullptr},
    {"Quick sync with Mary", "zoom", nullptr, "uploading", nullptr, -1, 2 * kMinute, 0, nullptr},
    {"Design crit", "meet", nullptr, "uploaded", nullptr, 2'400'000, 10 * kMinute, 0, nullptr},
    {"Customer call: Lumen", "teams", nullptr, "transcribing", nullptr, 3'300'000, 30 * kMinute, 0, nullptr},
    {"Hiring loop debrief", "ms_teams", nullptr, "extracting", nullptr, 1'500'000, kHour, 0, nullptr},
    {"Incident review", "webex", nullptr, "embedding", nullptr, 2'700'000, 2 * kHour, 0, nullptr},
    {"Roadmap walk-through", "slack", nullptr, "relating", nullptr, 1'200'000, 3 * kHour, 0, nullptr},
    {"Odd status from the service", "whatsapp", nullptr, "unknown", nullptr, 300'000, 4 * kHour, 0, nullptr},
    {"Queued by a newer server", "facetime", nullptr, "queued", nullptr, 420'000, 5 * kHour, 0, nullptr},
    {"Dictated reminder", nullptr, "dictation", "ready", nullptr, 30'000, 6 * kHour, 0, "Buy more punch cards."},
    {"Dictated memo to the board", "zoom", "dictation", "ready", nullptr, 90'000, 7 * kHour, 0, nullptr},
    {"Silent room", nullptr, nullptr, "failed", "no_speech", 45'000, 8 * kHour, 0, nullptr},
    {"Muted microphone", "zoom", nullptr, "failed", "transcript_empty", 120'000, 9 * kHour, 0, nullptr},
    {"Upload cut short", nullptr, nullptr, "failed", "upload_incomplete", 754'000, 20 * kHour, 0, nullptr},
    {"Weekly sync", "zoom", nullptr, "ready", nullptr, 754'000, kDay, 3,
     "The team agreed to ship the loom controller on Friday."},
    {"  Weekly sync (padded)  ", "Zoom", nullptr, "ready", nullptr, 59'999, kDay + 2 * kHour, 0, nullptr},
    {"Zoom call", nullptr, nullptr, "ready", nullptr, 60'000, 2 * kDay, 1, nullptr},
    {"Call in Firefox", nullptr, nullptr, "ready", nullptr, 119'999, 2 * kDay + kHour, 0, nullptr},
    {"Slack huddle", nullptr, nullptr, "ready", nullptr, 3'600'000, 3 * kDay, 2, nullptr},
    {nullptr, nullptr, nullptr, "ready", nullptr, -1, 3 * kDay + kHour, 0, nullptr},
    {"   ", "discord", nullptr, "ready", nullptr, 200'000, 4 * kDay, 0, nullptr},
    {"Board prep", "google_meet", nullptr, "ready", nullptr, 5'400'000, 5 * kDay, 4,
     "Numbers for the quarter are final; the deck needs one more pass before Thursday."},
    {"Vendor negotiation", "teams", nullptr, "ready", nullptr, 2'100'000, 5 * kDay + 23 * kHour, 2, nullptr},
    {"One-on-one with Grace", "facetime", nullptr, "ready", nullptr, 1'700'000, 6 * kDay, 0, nullptr},
    {"Sprint retro", "webex", nullptr, "ready", nullptr, 3'000'000, 7 * kDay, 5, nullptr},
    {"Café Zürich offsite", "whatsapp", nullptr, "ready", nullptr, 2'000'000, 8 * kDay, 1,
     "Über die Straße: the offsite moves to the Café by the lake."},
    {"Security review", "slack", nullptr, "failed", "extraction_degraded", 1'000'000, 9 * kDay, 0, nullptr},
    {"Analytics deep dive", "ms_teams", nullptr, "ready", nullptr, 4'000'000, 12 * kDay, 3, nullptr},
    {"Pricing workshop", "meet", nullptr, "ready", nullptr, 6'000'000, 20 * kDay, 0, nullptr},
    {"Interview: backend", "zoom", nullptr, "ready", nullptr, 2'700'000, 31 * kDay, 0, nullptr},
    {"Quarterly planning", "google_meet", nullptr, "ready", nullptr, 7'200'000, 45 * kDay, 6, nullptr},
    {"Office hours", nullptr, "upload", "ready", nullptr, 1'300'000, 60 * kDay, 0, nullptr},
    {"Kick-off with Lumen", "teams", nullptr, "ready", nullptr, 3'100'000, 90 * kDay, 2, nullptr},
    {"Failed without a reason", "zoom", nullptr, "failed", nullptr, 100'000, 120 * kDay, 0, nullptr},
    {"Mid-year review", "webex", nullptr, "ready", nullptr, 3'900'000, 200 * kDay, 0, nullptr},
    {"Old dictation", nullptr, "dictation", "ready", nullptr, 20'000, 300 * kDay, 0, nullptr},
    {"Last year's offsite", "zoom", nullptr, "ready", nullptr, 10'800'000, 400 * kDay, 1, nullptr},
    {"Founding call", "facetime", nullptr, "ready", nullptr, 5'000'000, 1000 * kDay, 0, nullptr},
    {"Ancient history", nullptr, nullptr, "ready", nullptr, 900'000, 1900 * kDay, 0, nullptr},
};

QJsonObject demoItem(int index, const DemoRow &row, qint64 now)
{
    // The index is padded to two digits, so row 5 becomes "demo_05" with 1 + 5 % 4 = 2 speakers.
    // Subtracting a negative age puts the creation time in the future, as for the two scheduled
    // rows.
    QJsonObject item{{kId, QStringLiteral("demo_%1").arg(index, 2, 10, QLatin1Char('0'))},
                     {kStatus, QLatin1String(row.status)},
                     {kCreatedAt, now - row.age},
                     {QStringLiteral("openItemsCount"), row.openItems},
                     {QStringLiteral("speakerCount"), 1 + index % 4}};
    // Title and abstract are read as UTF-8 because the table has accented letters in them; the
    // other texts are plain ASCII keywords.
    if (row.title)
        item.insert(QStringLiteral("title"), QString::fromUtf8(row.title));
    if (row.platform)
        item.insert(QStringLiteral("meetingPlatform"), QLatin1String(row.platform));
    if (row.source)
        item.insert(QStringLiteral("source"), QLatin1String(row.source));
    if (row.reason)
        item.insert(QStringLiteral("failureReason"), QLatin1String(row.reason));
    if (row.durationMs >= 0)
        item.insert(QStringLiteral("durationMs"), row.durationMs);
    if (row.abstract)
        item.insert(QStringLiteral("abstract"), QString::fromUtf8(row.abstract));
    // Notes still being processed get no bullets, nor do rows without a title. A title of blanks
    // still counts as one here.
    if (settledStatus(item.value(kStatus).toString()) && row.title)
        item.insert(QStringLiteral("summaryBullets"),
                    QJsonArray{QStringLiteral("Agreed on next steps"), QStringLiteral("Owners named for each item")});
    return item;
}

// Odd spellings of the seeded full notes ("archived") stay as they are: the
// client must cope with them.
bool noteStatusKnown(const QString &status)
{
    // True just for the statuses of a note in progress. "ready" and "failed" give false as well as
    // the odd spellings, so callers can't use this to tell whether a status is valid.
    for (const char *known : {"uploading", "uploaded", "transcribing", "extracting", "embedding", "relating"})
        if (status == QLatin1String(known))
            return true;
    return false;
}

} // namespace

// The task service gets the members, not the parameters, because both parameters have been moved
// from by then. Members are initialised in the order of their declaration, so m_book and m_owner
// have to be declared ahead of m_tasks.
NotesService::NotesService(StandinServer &server, std::shared_ptr<NotesBook> book, Owner owner)
    : m_server(server), m_book(std::move(book)), m_owner(std::move(owner)),
      m_tasks(std::make_shared<TasksService>(m_book, m_owner))
{
    // The key is drawn anew for each service, so audio addresses signed by an earlier instance are
    // refused with 403.
    m_audioKey.resize(32);
    QRandomGenerator::system()->generate(m_audioKey.begin(), m_audioKey.end());
}

// Gives an empty array when the resource can't be opened. serveAudio() then sees a size of 0: a
// plain request gets an empty 200 and a range request a 416.
QByteArray NotesService::recording()
{
    QFile file(QStringLiteral(":/standin/media/recording.m4a"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Checks the signature, then the expiry, then picks the source of the bytes and answers with the
// whole recording or the range asked for. The account is never looked up, since the signature
// alone vouches for the request.
Reply NotesService::serveAudio(const RecordedRequest &request) const
{
    const QUrlQuery query(request.query);
    const QByteArray expiresText = query.queryItemValue(QStringLiteral("expires")).toLatin1();
    const QByteArray given = query.queryItemValue(QStringLiteral("signature")).toLatin1();
    // The signed text is the path, a newline and the expiry exactly as received. The audio case of
    // note() has to build the same text, or its own addresses are refused here.
    const QByteArray wanted = QMessageAuthenticationCode::hash(request.path.toUtf8() + '\n' + expiresText, m_audioKey,
                                                               QCryptographicHash::Sha256)
                                  .toHex();
    bool number = false;
    const qint64 expires = expiresText.toLongLong(&number);
    // Both compared whole, in time independent of where they differ.
    quint8 diff = given.size() == wanted.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(given.size(), wanted.size()); ++i)
        diff |= quint8(given.at(i) ^ wanted.at(i));
    // Tested before the expiry, so the "expired" answer is given just for an address this service
    // did sign.
    if (!number || diff != 0)
        return problem(403, QStringLiteral("This address is not signed by the service."));
    // An address is already expired in the very millisecond it names.
    if (now().toMSecsSinceEpoch() >= expires)
        return problem(403, QStringLiteral("This address has expired."));

    // A note's own upload is read from its file, the seeded recording from
    // memory.
    QFile file;
    const QString prefix = QStringLiteral("/standin/audio/");
    const QString name = request.path.startsWith(prefix) ? request.path.mid(prefix.size()) : QString();
    // Chopping the four characters of ".m4a" leaves the note id. If no recording is kept for it,
    // or its file doesn't open, `file` stays closed, and the code below takes that as the sign to
    // serve the built-in recording.
    if (name.endsWith(QLatin1String(".m4a"))) {
        if (const QString kept = UploadService::keptRecording(m_recordings, name.chopped(4)); !kept.isEmpty()) {
            file.setFileName(kept);
            if (!file.open(QIODevice::ReadOnly))
                file.setFileName(QString());
        }
    }
    const QByteArray seeded = file.isOpen() ? QByteArray() : recording();
    const qint64 size = file.isOpen() ? file.size() : seeded.size();
    // Hides which of the two sources is in use, so the range arithmetic below is written once. It
    // seeks before each read and so doesn't depend on where the file stood.
    const auto bytes = [&](qint64 first, qint64 count) {
        if (!file.isOpen())
            return seeded.mid(first, count);
        file.seek(first);
        return file.read(count);
    };
    const QByteArray range = request.header("Range");
    static const QRegularExpression rangeForm(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
    const auto m = rangeForm.match(QString::fromLatin1(range));
    // No range, "bytes=-", another unit or several ranges in one header are all answered with the
    // full recording and status 200. Accept-Ranges tells the player that it may ask for parts.
    if (range.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
        Reply reply = Reply::raw(200, bytes(0, size), "audio/mp4");
        reply.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
        return reply;
    }
    // With a size of 1000, "bytes=900-" gives 900 to 999, "bytes=100-5000" is trimmed to 100 to
    // 999, and "bytes=-200" means the last 200 bytes, 800 to 999. A suffix longer than the
    // recording starts at 0.
    qint64 first = 0, last = size - 1;
    if (m.captured(1).isEmpty()) {
        first = std::max<qint64>(0, size - m.captured(2).toLongLong());
    } else {
        first = m.captured(1).toLongLong();
        if (!m.captured(2).isEmpty())
            last = std::min(last, m.captured(2).toLongLong());
    }
    // A start at or past the end can't be served, and with a size of 0 that holds for each range.
    // The reply carries the real size so the client can ask again.
    if (first >= size || first > last) {
        Reply refused = Reply::raw(416, {}, "audio/mp4");
        refused.headers.append(
            qMakePair(QByteArray("Content-Range"), QByteArray("bytes */" + QByteArray::number(size))));
        return refused;
    }
    // Both ends are inclusive, hence the + 1: "bytes=0-99" returns 100 bytes.
    Reply part = Reply::raw(206, bytes(first, last - first + 1), "audio/mp4");
    part.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    part.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-'
                                                                   + QByteArray::number(last) + '/'
                                                                   + QByteArray::number(size)));
    return part;
}

qint64 NotesService::openItemsOf(const QJsonValue &actionItems)
{
    return openItems(actionItems);
}

// Makes up a full answer from a list record, for notes the book holds without one. The count of
// open items is turned back into that many items: a count of 2 gives "Follow up 1" and "Follow up
// 2", both open, so counting them again agrees with the list. A record without a count gets an
// empty list.
QJsonObject NotesService::detailFor(const QJsonObject &item)
{
    QJsonObject note = item;
    note.remove(QStringLiteral("openItemsCount"));
    QJsonArray actions;
    const qint64 open = item.value(QStringLiteral("openItemsCount")).toInteger();
    for (qint64 i = 0; i < open; ++i)
        actions.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("Follow up %1").arg(i + 1)},
                                   {kStatus, QStringLiteral("open")}});
    note.insert(QStringLiteral("actionItems"), actions);
    return {{kNote, note},
            {QStringLiteral("speakers"), QJsonArray{}},
            {QStringLiteral("meetingAttendees"), QJsonArray{}}};
}

// Fills the gaps of a list record from its full note. Fields the record already has win, even
// where the note says otherwise, and the creation time is taken from the record because itemFrom()
// doesn't read it from the note.
QJsonObject NotesService::listedWith(QJsonObject item, const QJsonObject &note)
{
    const QJsonObject listed = itemFrom(note, item.value(kCreatedAt).toInteger());
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        if (!item.contains(it.key()))
            item.insert(it.key(), it.value());
    return item;
}

namespace {

// The demo's full notes: a recording wherever the list knows a length, the
// owner's own access, and who in the workspace may see them (every seventh
// visible to the admins). Two of them belong to others: one shared with the
// account, one a workspace note.
QJsonObject demoDetail(const QJsonObject &item, int index)
{
    QJsonObject answer = NotesService::detailFor(item);
    QJsonObject note = answer.value(kNote).toObject();
    if (item.contains(QStringLiteral("durationMs")))
        note.insert(QStringLiteral("audioKey"), item.value(kId).toString() + QStringLiteral(".m4a"));
    // The two foreign notes are picked by their exact title, so changing those titles in the table
    // turns them into ordinary notes of the owner.
    const QString title = item.value(QStringLiteral("title")).toString();
    if (title == QStringLiteral("Vendor negotiation")) {
        note.insert(QStringLiteral("access"), QStringLiteral("shared"));
        note.insert(QStringLiteral("ownerName"), QStringLiteral("Ada Lovelace"));
    } else if (title == QStringLiteral("Analytics deep dive")) {
        note.insert(QStringLiteral("access"), QStringLiteral("workspace_admin"));
        note.insert(QStringLiteral("ownerName"), QStringLiteral("Grace Hopper"));
        note.insert(QStringLiteral("workspaceVisible"), true);
    } else {
        note.insert(QStringLiteral("access"), QStringLiteral("owner"));
        // True for rows 3, 10, 17 and so on.
        note.insert(QStringLiteral("workspaceVisible"), index % 7 == 3);
    }
    answer.insert(kNote, note);
    return answer;
}

} // namespace

// Fills the book for one owner. The ids don't depend on the owner and put() keeps the first one,
// so seeding the same book for a second account would leave these notes with the first. Seeding
// the same owner again puts the seeded notes back to their starting state.
void NotesService::seedDemo(const QString &owner, const QDateTime &now)
{
    const qint64 at = now.toMSecsSinceEpoch();
    int index = 0;
    for (const DemoRow &row : kDemoRows) {
        const QJsonObject item = demoItem(index, row, at);
        m_book->put(owner, item, demoDetail(item, index));
        // Each unsettled row is due after one to four minutes, so they don't all turn ready
        // together: row 3 after four minutes, row 4 after one. Statuses such as "queued" get a
        // deadline here too, unlike in the loop below.
        if (!settledStatus(item.value(kStatus).toString()))
            m_readyAt.insert(item.value(kId).toString(), at + (1 + index % 4) * kMinute);
        ++index;
    }
    // The seeded full notes, one every two days back from yesterday; the
    // seed accounts keep their own.
    int step = 0;
    // The local date is passed on so that due days count from the same moment as the creation
    // times.
    const QMap<QString, QJsonObject> details = seededNoteDetails(now.toLocalTime().date());
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        if (it.key().startsWith(QStringLiteral("note_ada_")) || it.key().startsWith(QStringLiteral("note_grace_")))
            continue;
        // Step 0 lies one day back, step 1 three days and one hour, step 2 five days and two
        // hours. Skipped notes don't raise `step`, so they leave no gap.
        const QJsonObject item = itemFrom(it->value(kNote).toObject(), at - (1 + 2 * step) * kDay - step * kHour);
        m_book->put(owner, item, *it);
        const QString status = item.value(kStatus).toString();
        if (!settledStatus(status) && noteStatusKnown(status))
            m_readyAt.insert(it.key(), at + (1 + step % 4) * kMinute);
        ++step;
    }
}

// Sets or replaces the time at which the note turns "ready". Nothing happens at that moment
// itself: the first request answered afterwards makes the change.
void NotesService::readyAt(const QString &id, const QDateTime &when)
{
    m_readyAt.insert(id, when.toMSecsSinceEpoch());
}

// The book's JSON holds no deadlines, so notes restored in the middle of processing would
// otherwise stay there for good. Each gets a minute from `now`, replacing any deadline it had. An
// "uploading" note is passed over and keeps its status until something else moves it on.
void NotesService::resume(const QDateTime &now)
{
    for (const NotesBook::Entry &entry : m_book->all()) {
        const QString status = entry.item.value(kStatus).toString();
        if (noteStatusKnown(status) && status != QStringLiteral("uploading"))
            readyAt(entry.item.value(kId).toString(), now.addSecs(60));
    }
}

// Turns each note whose deadline has come to "ready". There is no timer: answer() calls this
// before it reads the book, so a reply never shows a note as unfinished past its deadline.
// update() runs the book's `changed` inside this loop, so that callback must not remove deadlines.
void NotesService::settle()
{
    const qint64 at = now().toMSecsSinceEpoch();
    for (auto it = m_readyAt.begin(); it != m_readyAt.end();) {
        if (it.value() > at) {
            ++it;
            continue;
        }
        // Deadlines are kept by note id alone, so the owner that update() asks for has to be
        // looked up first. A note that has gone in the meantime just loses its deadline.
        if (const auto entry = m_book->find(it.key())) {
            m_book->update(entry->owner, it.key(), [](NotesBook::Entry &e) {
                // A note that reached "ready" or "failed" by another way keeps that status.
                if (settledStatus(e.item.value(kStatus).toString()))
                    return;
                e.item.insert(kStatus, QStringLiteral("ready"));
                // An empty full answer stays empty, because detailFor() would build it from the
                // list record, whose status has just been set.
                if (!e.detail.isEmpty()) {
                    QJsonObject note = e.detail.value(kNote).toObject();
                    note.insert(kStatus, QStringLiteral("ready"));
                    e.detail.insert(kNote, note);
                }
            });
        }
        it = m_readyAt.erase(it);
    }
}

// Failures queue up per route, and each request to that route uses up one, oldest first. This
// happens before the account is checked, so a request without a valid account consumes one too.
std::optional<NotesService::Failure> NotesService::takeFailure(Route route)
{
    auto it = m_failures.find(route);
    if (it == m_failures.end() || it->second.empty())
        return std::nullopt;
    const Failure f = it->second.front();
    it->second.pop_front();
    return f;
}

Reply NotesService::answer(Route route, const RecordedRequest &request)
{
    const std::optional<Failure> failure = takeFailure(route);
    if (failure) {
        // The first four failures replace the answer outright: nothing is read or changed in the
        // book. The rest let the request run and then spoil its reply. isoCreatedAt matters just
        // to list() and missingId to search(); on other routes they are used up without effect.
        switch (*failure) {
        case Failure::unauthorized: return problem(401, QStringLiteral("Not authenticated"));
        case Failure::serverMessage: return problem(500, QString::fromLatin1(serverSentence));
        case Failure::serverBare: return Reply::raw(503, QByteArray(), QByteArray());
        case Failure::notFound: return problem(404, QStringLiteral("Not Found"));
        case Failure::isoCreatedAt:
        case Failure::cutBody:
        case Failure::slow:
        case Failure::missingId:
        case Failure::late: break;
        }
    }
    const std::optional<QString> owner = m_owner(request);
    if (!owner)
        return problem(401, QStringLiteral("Not authenticated"));
    // Has to come before the routes below, so that they all see the current statuses.
    settle();
    Reply reply;
    if (route == Route::list) {
        reply = list(*owner, request, failure);
    } else if (route == Route::search) {
        reply = search(*owner, request, failure);
    } else if (route == Route::task) {
        // The task service receives the "late" delay as an argument and deals with it itself,
        // which is why that route is excluded further down.
        reply = m_tasks->edit(*owner, request, failure == Failure::late ? slowMs : 0);
    } else {
        // The raw path is needed here: in a decoded one, an encoded "/" within an id would look
        // like a separator.
        reply = note(route, *owner, segmentsAfter(request.rawPath, QStringLiteral("/v1/notes/")), request);
    }
    // A body of 200 bytes breaks off after 100. Empty bodies, such as that of a removal, have
    // nothing to cut.
    if (failure == Failure::cutBody && !reply.body.isEmpty())
        reply.cutAfterBytes = reply.body.size() / 2;
    if (failure == Failure::slow)
        reply.delayMs = slowMs;
    // The request has already done its work at this point, so a rename is in the book while the
    // client still waits for the answer.
    if (failure == Failure::late && route != Route::task)
        reply.delayMs = slowMs;
    return reply;
}

// Answers one page of the owner's notes, newest first. A limit or cursor that is out of range or
// not a number is refused with 400 instead of being corrected.
Reply NotesService::list(const QString &owner, const RecordedRequest &request, std::optional<Failure> failure)
{
    int limit = 50;
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = request.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 1 || limit > kMaxLimit)
            return problem(400, QStringLiteral("limit must be a number from 1 to 100"));
    }
    qsizetype from = 0;
    if (request.query.hasQueryItem(QStringLiteral("cursor"))) {
        const QString cursor = request.query.queryItemValue(QStringLiteral("cursor"));
        bool ok = false;
        // A cursor is a position in the filtered list: "after-50" goes on with the 51st note.
        // Without the prefix `ok` stays false and the cursor is refused. A position past the end
        // gives an empty page.
        from = cursor.startsWith(QStringLiteral("after-")) ? cursor.mid(6).toLongLong(&ok) : 0;
        if (!ok || from < 0)
            return problem(400, QStringLiteral("That cursor is not one this service gave out."));
    }
    // Just the exact text "false" hides failed notes. The filter runs before paging, so a client
    // must send the same value with each page for the positions to fit.
    const bool includeFailed = request.query.queryItemValue(QStringLiteral("includeFailed")) != u"false";
    QList<QJsonObject> items;
    for (const QJsonObject &item : m_book->items(owner))
        if (includeFailed || item.value(kStatus).toString() != u"failed")
            items << item;
    QJsonArray page;
    for (qsizetype i = from; i < items.size() && i < from + limit; ++i)
        page.append(items.at(i));
    // Writes the first note's time as ISO text where the client expects a number. The page holds
    // copies, so the book isn't touched.
    if (failure == Failure::isoCreatedAt && !page.isEmpty()) {
        QJsonObject first = page.at(0).toObject();
        first.insert(
            kCreatedAt,
            QDateTime::fromMSecsSinceEpoch(first.value(kCreatedAt).toInteger(), Qt::UTC).toString(Qt::ISODateWithMs));
        page.replace(0, first);
    }
    QJsonObject body{{QStringLiteral("items"), page}};
    // With 120 notes and a limit of 50 the cursors are "after-50" and "after-100"; the third page
    // has none, which tells the client to stop.
    if (from + limit < items.size())
        body.insert(QStringLiteral("nextCursor"), QStringLiteral("after-%1").arg(from + limit));
    return Reply::json(body);
}

Reply NotesService::search(const QString &owner, const RecordedRequest &request, std::optional<Failure> failure)
{
    int limit = 20;
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = request.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 1 || limit > kMaxLimit)
            return problem(400, QStringLiteral("limit must be a number from 1 to 100"));
    }
    // Full decoding matters because the default form leaves some percent codes, such as "%25", in
    // the text.
    const QString q = request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    QJsonArray items = searchNotes(*m_book, owner, q, limit);
    // Takes the id from the first hit in the reply alone, so the client meets a result it can't
    // open.
    if (failure == Failure::missingId && !items.isEmpty()) {
        QJsonObject first = items.at(0).toObject();
        first.remove(kId);
        items.replace(0, first);
    }
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

// Serves the routes that concern a single note. It checks that the path fits the route, finds the
// note and then reads or edits it. Edits go to the list record, the full answer or both, depending
// on which of them carries the field.
Reply NotesService::note(Route route, const QString &owner, const QStringList &segments, const RecordedRequest &request)
{
    if (segments.isEmpty() || segments.at(0).isEmpty())
        return missing();
    const QString id = segments.at(0);
    // Everything after the id is joined again, so "n1/audio/x" gives "audio/x", which matches no
    // route.
    const QString action = segments.size() > 1 ? segments.mid(1).join(u'/') : QString();
    const auto expected = [&]() -> QString {
        switch (route) {
        case Route::resummarize: return QStringLiteral("resummarize");
        case Route::audio: return QStringLiteral("audio");
        case Route::context: return QStringLiteral("context");
        default: return QString();
        }
    }();
    // installNotes() picks a route by method and a rough look at the path, so this is where a
    // wrong action is caught: a POST to a bare note or a GET of "n1/other" ends in 404.
    if (action != expected)
        return problem(404, QStringLiteral("Not Found"));
    std::optional<NotesBook::Entry> entry = m_book->find(owner, id);
    // Reading another account's note takes the consent of m_foreignReader, and just the detail
    // route asks for it. Other routes answer 404 for such a note.
    if (!entry && route == Route::detail && m_foreignReader)
        if (const auto other = m_book->find(id); other && m_foreignReader(owner, other->owner))
            entry = other;
    if (!entry)
        return missing();
    // A made-up answer serves this request and isn't stored; the edits below build and store their
    // own.
    const QJsonObject detail = entry->detail.isEmpty() ? detailFor(entry->item) : entry->detail;

    switch (route) {
    case Route::detail: {
        // The list's word on the status is the latest.
        QJsonObject answer = detail;
        QJsonObject note = answer.value(kNote).toObject();
        note.insert(kStatus, entry->item.value(kStatus));
        answer.insert(kNote, note);
        return Reply::json(answer);
    }
    case Route::rename: {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("title")).isString())
            return problem(400, QStringLiteral("A title is needed."));
        const QString title = body->value(QStringLiteral("title")).toString();
        // The title stands in both the list record and the full answer, and both are changed in
        // one update so that they can't differ. The record goes first, since a missing full answer
        // is built from it.
        m_book->update(owner, id, [&](NotesBook::Entry &e) {
            e.item.insert(QStringLiteral("title"), title);
            QJsonObject full = e.detail.isEmpty() ? detailFor(e.item) : e.detail;
            QJsonObject note = full.value(kNote).toObject();
            note.insert(QStringLiteral("title"), title);
            full.insert(kNote, note);
            e.detail = full;
        });
        return Reply::json(QJsonObject{});
    }
    case Route::remove:
        m_book->remove(owner, id);
        // Without this, a note added later under the same id would be turned ready by the old
        // deadline.
        m_readyAt.remove(id);
        return Reply::noContent();
    case Route::resummarize: {
        // A second request during processing gets 409, so it can't push the deadline back.
        if (!settledStatus(entry->item.value(kStatus).toString()))
            return problem(409, QStringLiteral("This note is already being written."));
        // The reason for an earlier failure is removed from both copies; otherwise settle() would
        // leave a "ready" note that still names one. The old summary stays in place meanwhile.
        m_book->update(owner, id, [&](NotesBook::Entry &e) {
            e.item.insert(kStatus, QStringLiteral("extracting"));
            e.item.remove(QStringLiteral("failureReason"));
            QJsonObject full = e.detail.isEmpty() ? detailFor(e.item) : e.detail;
            QJsonObject note = full.value(kNote).toObject();
            note.insert(kStatus, QStringLiteral("extracting"));
            note.remove(QStringLiteral("failureReason"));
            full.insert(kNote, note);
            e.detail = full;
        });
        // The note counts as written again 30 seconds from now, at the first request after that.
        m_readyAt.insert(id, now().toMSecsSinceEpoch() + 30'000);
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    // Hands out an address instead of the recording. The expiry is part of the signed text, so
    // changing it in the address makes serveAudio() refuse it. The path must keep the prefix and
    // the ".m4a" ending that serveAudio() strips to find the id.
    case Route::audio: {
        const qint64 expires = now().toMSecsSinceEpoch() + m_audioLifetimeMs;
        QUrl url = m_server.baseUrl();
        url.setPath(QStringLiteral("/standin/audio/") + id + QStringLiteral(".m4a"));
        const QByteArray signature =
            QMessageAuthenticationCode::hash(url.path().toUtf8() + '\n' + QByteArray::number(expires), m_audioKey,
                                             QCryptographicHash::Sha256)
                .toHex();
        url.setQuery(QStringLiteral("expires=%1&signature=%2").arg(expires).arg(QString::fromLatin1(signature)));
        return Reply::json(QJsonObject{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                                       {QStringLiteral("expiresAt"), expires}});
    }
    case Route::context: {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("workspaceVisible")).isBool())
            return problem(400, QStringLiteral("workspaceVisible must be true or false."));
        // An entry in m_locked wins over the value asked for. The reply therefore reports the
        // value that was stored, and the client has to go by that rather than by what it sent.
        const bool visible = m_locked.value(id, body->value(QStringLiteral("workspaceVisible")).toBool());
        m_book->update(owner, id, [&](NotesBook::Entry &e) {
            QJsonObject full = e.detail.isEmpty() ? detailFor(e.item) : e.detail;
            QJsonObject note = full.value(kNote).toObject();
            note.insert(QStringLiteral("workspaceVisible"), visible);
            full.insert(kNote, note);
            e.detail = full;
        });
        return Reply::json(QJsonObject{{QStringLiteral("workspaceVisible"), visible}});
    }
    // answer() sends these three elsewhere; they are named so that the switch covers them without
    // a default.
    case Route::list:
    case Route::task:
    case Route::search: break;
    }
    return missing();
}

// Creates the service and registers its routes. The handlers share ownership of it, so it lives as
// long as they do, even if the caller drops the returned pointer.
std::shared_ptr<NotesService> installNotes(StandinServer &server, std::shared_ptr<NotesBook> book,
                                           NotesService::Owner owner)
{
    auto service = std::make_shared<NotesService>(server, std::move(book), std::move(owner));
    using Route = NotesService::Route;
    const auto route = [service](Route r) {
        return [service, r](const RecordedRequest &request) { return service->answer(r, request); };
    };
    server.on("GET", QStringLiteral("/v1/notes"), route(Route::list));
    server.on("GET", QStringLiteral("/v1/search"), route(Route::search));
    const QString notes = QStringLiteral("/v1/notes/");
    // The last segment names the action: ".../audio", ".../context".
    const auto action = [notes](const RecordedRequest &request) {
        const QStringList segments = segmentsAfter(request.rawPath, notes);
        // Any other number of segments gives an empty action, which leads to the detail or rename
        // route, where note() judges the path.
        return segments.size() == 2 ? segments.at(1) : QString();
    };
    server.onPrefix("GET", notes, [service, action](const RecordedRequest &request) {
        return service->answer(action(request) == u"audio" ? Route::audio : Route::detail, request);
    });
    server.onPrefix("PATCH", notes, [service, action](const RecordedRequest &request) {
        return service->answer(action(request) == u"context" ? Route::context : Route::rename, request);
    });
    server.onPrefix("DELETE", notes, route(Route::remove));
    // POST has one action, so it isn't looked at here; note() insists on "resummarize".
    server.onPrefix("POST", notes, route(Route::resummarize));
    server.onPrefix("PATCH", QStringLiteral("/v1/tasks/"), route(Route::task));
    installTasks(server, service->tasks());
    // Goes straight to serveAudio(), past the account check and the queued failures. A player can
    // thus open the address without sending a token.
    server.onPrefix("GET", QStringLiteral("/standin/audio/"),
                    [service](const RecordedRequest &request) { return service->serveAudio(request); });
    // The web app's page of a note, so "Open on ..." opens something. A
    // browser brings no token: the page names the note and shows nothing of
    // it.
    const QString web = QStringLiteral("/dashboard/notes/");
    server.onPrefix("GET", web, [web](const RecordedRequest &request) {
        const QStringList segments = segmentsAfter(request.rawPath, web);
        if (segments.size() != 1 || segments.at(0).isEmpty())
            return Reply::raw(404, QByteArrayLiteral("<!doctype html><title>Not found</title>"),
                              "text/html; charset=utf-8");
        // The id comes from the address and ends up in markup, so a "<" in it has to become "&lt;"
        // to be shown as text.
        const QString id = segments.at(0).toHtmlEscaped();
        // "%1" stands in the page twice, and a single arg() fills both places.
        const QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Velto note %1"
                                            "</title></head><body><h1>Velto</h1><p>Note %1</p></body></html>")
                                 .arg(id);
        return Reply::raw(200, html.toUtf8(), "text/html; charset=utf-8");
    });
    // The web app's account settings, which the Account pane's "Manage" opens.
    server.on("GET", QStringLiteral("/dashboard/settings"),
              Reply::raw(200,
                         QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Velto settings"
                                           "</title></head><body><h1>Velto</h1><p>Account settings</p></body></html>"),
                         "text/html; charset=utf-8"));
    return service;
}

// Finds the owner through the signed-in account, asked anew for each request. The user's id is
// what the book stores as owner; no user gives nullopt, which answer() turns into a 401.
NotesService::Owner accountOwner(std::shared_ptr<const Accounts> accounts)
{
    return [accounts](const RecordedRequest &request) -> std::optional<QString> {
        const auto user = accounts->userFor(request);
        if (!user)
            return std::nullopt;
        return user->value(kId).toString();
    };
}

// Ties one fixed token to one owner, with no accounts involved. The whole header is compared, so
// "Bearer " must be written exactly so, with a single space.
NotesService::Owner bearerOwner(const QByteArray &token, const QString &owner)
{
    return [token, owner](const RecordedRequest &request) -> std::optional<QString> {
        if (request.header("Authorization") != "Bearer " + token)
            return std::nullopt;
        return owner;
    };
}

} // namespace Velto::Standin
