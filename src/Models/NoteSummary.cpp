/*
 * Decodes notes and pages of notes from the service's JSON and derives from them the states and
 * texts shown to the user. Status and platform stay in the record as the strings that came in and
 * become enum cases only on request, so a spelling not known here still decodes. The platform is
 * settled in steps, from the service's fields to the caller's lookups to mic, and the meta line
 * builds on the result.
 */
#include "Models/NoteSummary.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

namespace {
// Indexed by the numeric value of NoteStatus, so the order must match the enum's declaration:
// ready is case 6 and entry 6 is "ready". Both directions of the conversion read this table, and a
// new status needs its entry at the same position.
const char *const statusNames[] = {"uploading", "uploaded", "transcribing", "extracting", "embedding",
                                   "relating",  "ready",    "failed",       "unknown"};

// Other white space stays: a line feed at either end is kept, which QString::trimmed() would
// remove.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    // For a text of blanks alone the first loop has already moved start up to end, so this one
    // does not run and the result is empty.
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}
} // namespace

QString rawValue(NoteStatus status)
{
    return QString::fromLatin1(statusNames[int(status)]);
}

std::optional<NoteStatus> noteStatusFromRaw(const QString &raw)
{
    // The comparison is case-sensitive. The text "unknown" matches the last entry and gives
    // NoteStatus::unknown, while a text not in the table gives nullopt.
    for (int i = 0; i < int(std::size(statusNames)); ++i)
        if (raw == QLatin1String(statusNames[i]))
            return NoteStatus(i);
    return std::nullopt;
}

bool inFlight(NoteStatus status)
{
    // NoteStatus::unknown counts as in flight too, so a note whose status is not in the table is
    // treated as unfinished, not as failed.
    return status != NoteStatus::ready && status != NoteStatus::failed;
}

const QSet<QString> &silentReasons()
{
    static const QSet<QString> reasons{QStringLiteral("transcript_empty"), QStringLiteral("no_speech")};
    return reasons;
}

const QList<NotePlatform> &allPlatforms()
{
    // Kept by hand: the compiler does not notice when a new platform is missing here.
    static const QList<NotePlatform> all{NotePlatform::zoom,  NotePlatform::meet,      NotePlatform::slack,
                                         NotePlatform::teams, NotePlatform::whatsapp,  NotePlatform::facetime,
                                         NotePlatform::webex, NotePlatform::dictation, NotePlatform::mic};
    return all;
}

QString rawValue(NotePlatform platform)
{
    // There is no default case, so compilers can warn when a new platform has no name; the return
    // below serves only values outside the enum.
    switch (platform) {
    case NotePlatform::zoom: return QStringLiteral("zoom");
    case NotePlatform::meet: return QStringLiteral("meet");
    case NotePlatform::slack: return QStringLiteral("slack");
    case NotePlatform::teams: return QStringLiteral("teams");
    case NotePlatform::whatsapp: return QStringLiteral("whatsapp");
    case NotePlatform::facetime: return QStringLiteral("facetime");
    case NotePlatform::webex: return QStringLiteral("webex");
    case NotePlatform::dictation: return QStringLiteral("dictation");
    case NotePlatform::mic: return QStringLiteral("mic");
    }
    return QStringLiteral("mic");
}

QString label(NotePlatform platform)
{
    switch (platform) {
    case NotePlatform::zoom: return QStringLiteral("Zoom");
    case NotePlatform::meet: return QStringLiteral("Google Meet");
    case NotePlatform::slack: return QStringLiteral("Slack");
    case NotePlatform::teams: return QStringLiteral("Teams");
    case NotePlatform::whatsapp: return QStringLiteral("WhatsApp");
    case NotePlatform::facetime: return QStringLiteral("FaceTime");
    case NotePlatform::webex: return QStringLiteral("Webex");
    case NotePlatform::dictation: return QStringLiteral("Dictation");
    case NotePlatform::mic: return QStringLiteral("Recording");
    }
    return QStringLiteral("Recording");
}

NotePlatform platformFrom(const std::optional<QString> &meetingPlatform, const std::optional<QString> &source)
{
    // A platform text that matches none of these falls through to the source, just as an absent
    // one does.
    if (meetingPlatform) {
        const QString &p = *meetingPlatform;
        if (p == u"google_meet" || p == u"meet")
            return NotePlatform::meet;
        if (p == u"zoom")
            return NotePlatform::zoom;
        if (p == u"teams" || p == u"ms_teams")
            return NotePlatform::teams;
        if (p == u"webex")
            return NotePlatform::webex;
        if (p == u"whatsapp")
            return NotePlatform::whatsapp;
        if (p == u"slack")
            return NotePlatform::slack;
        if (p == u"facetime")
            return NotePlatform::facetime;
    }
    // An empty optional never equals a text, so with both fields absent the answer is mic.
    if (source == QStringLiteral("dictation"))
        return NotePlatform::dictation;
    return NotePlatform::mic;
}

NoteSummary NoteSummary::fromJson(const QJsonObject &o)
{
    using namespace Json;
    NoteSummary n;
    // Only id, status and createdAt are required; a note that lacks one of them fails, and in a
    // list it takes the page with it.
    n.id = required<QString>(o, QStringLiteral("id"));
    n.title = optional<QString>(o, QStringLiteral("title"));
    n.abstract = optional<QString>(o, QStringLiteral("abstract"));
    n.summaryBullets = optional<QStringList>(o, QStringLiteral("summaryBullets"));
    n.durationMs = optional<qint64>(o, QStringLiteral("durationMs"));
    n.status = required<QString>(o, QStringLiteral("status"));
    n.failureReason = optional<QString>(o, QStringLiteral("failureReason"));
    n.source = optional<QString>(o, QStringLiteral("source"));
    n.meetingType = optional<QString>(o, QStringLiteral("meetingType"));
    n.meetingPlatform = optional<QString>(o, QStringLiteral("meetingPlatform"));
    n.speakerCount = optional<qint64>(o, QStringLiteral("speakerCount"));
    n.openItemsCount = optional<qint64>(o, QStringLiteral("openItemsCount"));
    n.createdAt = required<qint64>(o, QStringLiteral("createdAt"));
    return n;
}

NoteStatus NoteSummary::noteStatus() const
{
    return noteStatusFromRaw(status).value_or(NoteStatus::unknown);
}

NotePlatform NoteSummary::platform(const LocalOrigins &origins) const
{
    // Here mic also stands for "the service named nothing", so it is the one answer that goes on
    // to the lookups.
    const NotePlatform service = platformFrom(meetingPlatform, source);
    if (service != NotePlatform::mic)
        return service;
    // The recording's own record wins, even when it says mic.
    if (origins.recording)
        if (const auto recorded = origins.recording(id))
            return *recorded;
    // Calling an empty std::function throws, so each lookup is tested first. This one receives the
    // title untrimmed.
    if (title && origins.title)
        if (const auto named = origins.title(*title))
            return *named;
    return NotePlatform::mic;
}

QString untitledRecording()
{
    return QStringLiteral("Untitled recording");
}

QString NoteSummary::displayTitle() const
{
    const QString trimmed = title ? trimSpacesAndTabs(*title) : QString();
    return trimmed.isEmpty() ? untitledRecording() : trimmed;
}

QString NoteSummary::meta(const LocalOrigins &origins) const
{
    QStringList parts;
    const NotePlatform p = platform(origins);
    // A microphone recording adds no label: with 125,000 ms it reads "2 min", and "Recording"
    // appears only when the duration is absent as well.
    if (p != NotePlatform::mic)
        parts << label(p);
    if (durationMs) {
        // The division drops the remainder: 59,999 ms is "under a minute" and 119,999 ms is "1
        // min".
        if (*durationMs < 60'000)
            parts << QStringLiteral("under a minute");
        else
            parts << QString::number(*durationMs / 60'000) + QStringLiteral(" min");
    }
    return parts.isEmpty() ? QStringLiteral("Recording") : parts.join(QStringLiteral(" · "));
}

bool NoteSummary::heardNothing() const
{
    // Both must hold: a silent reason on a note that has not failed does not count, nor does a
    // failure without a reason.
    return status == u"failed" && silentReasons().contains(failureReason.value_or(QString()));
}

NotesList NotesList::fromJson(const QJsonObject &object)
{
    return {Json::required<QList<NoteSummary>>(object, QStringLiteral("items")),
            Json::optional<QString>(object, QStringLiteral("nextCursor"))};
}

} // namespace Velto
