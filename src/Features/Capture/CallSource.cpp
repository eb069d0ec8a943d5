/*
 * Works out where a note's call took place and which icon tile stands for it. A recording's
 * metadata, or failing that its title, becomes a source; an index keeps these sources by note id
 * behind one mutex. The tile is chosen from the service's own fields first, then the index, then
 * the title. mic doubles as "no platform named", so a step that yields it lets the next kind of
 * evidence speak.
 */
#include "Features/Capture/CallSource.h"

#include "Features/Capture/RecordingFiles.h"
#include "Models/Meetings/MeetingCatalog.h"

namespace Velto {

NotePlatform notePlatform(MeetingPlatform platform)
{
    switch (platform) {
    case MeetingPlatform::googleMeet: return NotePlatform::meet;
    case MeetingPlatform::zoom: return NotePlatform::zoom;
    case MeetingPlatform::teams: return NotePlatform::teams;
    case MeetingPlatform::webex: return NotePlatform::webex;
    case MeetingPlatform::facetime: return NotePlatform::facetime;
    case MeetingPlatform::slack: return NotePlatform::slack;
    case MeetingPlatform::whatsApp: return NotePlatform::whatsapp;
    case MeetingPlatform::unknown: break;
    }
    return NotePlatform::mic;
}

namespace CallSource {

namespace {

// The names the meeting detector puts before " call", in its order.
const QList<std::pair<QString, MeetingPlatform>> &titleNames()
{
    static const QList<std::pair<QString, MeetingPlatform>> names{
        {QStringLiteral("Google Meet"), MeetingPlatform::googleMeet},
        {QStringLiteral("Zoom"), MeetingPlatform::zoom},
        {QStringLiteral("Teams"), MeetingPlatform::teams},
        {QStringLiteral("Webex"), MeetingPlatform::webex},
        {QStringLiteral("FaceTime"), MeetingPlatform::facetime},
        {QStringLiteral("Slack"), MeetingPlatform::slack},
        {QStringLiteral("WhatsApp"), MeetingPlatform::whatsApp},
    };
    return names;
}

QString trimBlanks(const QString &text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

std::optional<Source> fromTitle(const QString &title)
{
    const QString t = trimBlanks(title);
    if (t == QLatin1String("Slack huddle"))
        return Source{NotePlatform::slack, std::nullopt};
    const QString callSuffix = QStringLiteral(" call");
    if (t.endsWith(callSuffix)) {
        // "Zoom call" loses the five characters of " call" and leaves "Zoom", which matches. "zoom
        // call" matches nothing, as case counts, and falls through to the next shape.
        const QString name = t.left(t.size() - callSuffix.size());
        for (const auto &[display, platform] : titleNames())
            if (display == name)
                return Source{notePlatform(platform), std::nullopt};
    }
    const QString callIn = QStringLiteral("Call in ");
    if (t.startsWith(callIn)) {
        const QString name = t.mid(callIn.size());
        const auto &browsers = MeetingCatalog::browsers();
        // The catalog is a hash: take the smallest matching id so the answer
        // never depends on hash order.
        std::optional<QString> found;
        for (auto it = browsers.constBegin(); it != browsers.constEnd(); ++it)
            if (it.value() == name && (!found || it.key() < *found))
                found = it.key();
        if (found)
            return Source{NotePlatform::mic, found};
    }
    return std::nullopt;
}

std::optional<Source> source(const RecordingMeta &meta)
{
    if (meta.platform) {
        const NotePlatform p = platformFrom(meta.platform, std::nullopt);
        // A stored platform that reads as mic settles nothing, so the application is still looked
        // at.
        if (p != NotePlatform::mic)
            return Source{p, meta.appId};
    }
    // The title counts only without an application id. With an id the result is never empty: at
    // worst it is mic with that id, which tile() shows as the application's icon.
    if (!meta.appId)
        return fromTitle(meta.title);
    if (const auto app = MeetingCatalog::app(*meta.appId); app && app->platform != MeetingPlatform::unknown)
        return Source{notePlatform(app->platform), meta.appId};
    return Source{NotePlatform::mic, meta.appId};
}

void Index::load()
{
    // Set even when the root is empty, so known() does not come back here on later lookups; after
    // that only reload() reads a folder.
    m_read = true;
    ++m_reads;
    if (m_root.isEmpty())
        return;
    for (const RecordingFiles::Entry &e : RecordingFiles::all(m_root)) {
        const auto note = e.meta.noteId();
        if (!note)
            continue;
        if (const auto s = source(e.meta))
            m_byNote.insert(*note, *s); // a later recording of the note wins
    }
}

void Index::reload(const QString &root)
{
    std::lock_guard guard(m_lock);
    m_root = root;
    // Entries made by remember() go too, unless the folder yields them again.
    m_byNote.clear();
    load();
}

void Index::setRoot(const QString &root)
{
    std::lock_guard guard(m_lock);
    m_root = root;
}

std::optional<Source> Index::known(const QString &noteId)
{
    std::lock_guard guard(m_lock);
    if (!m_read)
        load();
    const auto it = m_byNote.constFind(noteId);
    if (it == m_byNote.constEnd())
        return std::nullopt;
    // Returned as a copy, since another thread may change the table as soon as the lock is gone.
    return *it;
}

void Index::remember(const RecordingMeta &meta, const QString &noteId)
{
    const auto s = source(meta);
    if (!s)
        return;
    // The source is worked out before the lock is taken. The table is not marked as read here: a
    // first known() still reads the folder, and what it finds for this note replaces the entry.
    std::lock_guard guard(m_lock);
    m_byNote.insert(noteId, *s);
}

bool Index::isRead() const
{
    std::lock_guard guard(m_lock);
    return m_read;
}

int Index::reads() const
{
    std::lock_guard guard(m_lock);
    return m_reads;
}

TileSource tile(const QString &noteId, const std::optional<QString> &meetingPlatform,
                const std::optional<QString> &source, const std::optional<QString> &title, Index *index)
{
    const NotePlatform service = platformFrom(meetingPlatform, source);
    if (service != NotePlatform::mic)
        return TileSource::of(service);
    // An index entry ends the search even when it is plain mic without an application; the title
    // is tried only when the index has no entry or none was given.
    std::optional<Source> s = index ? index->known(noteId) : std::nullopt;
    if (!s) {
        if (!title)
            return TileSource::of(NotePlatform::mic);
        s = fromTitle(*title);
        if (!s)
            return TileSource::of(NotePlatform::mic);
    }
    if (s->platform != NotePlatform::mic)
        return TileSource::of(s->platform);
    if (s->appId)
        return TileSource::app(*s->appId);
    return TileSource::of(NotePlatform::mic);
}

} // namespace CallSource

} // namespace Velto
