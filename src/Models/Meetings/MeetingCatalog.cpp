/*
 * Recognises meeting services from application ids, web addresses and browser window titles. The
 * catalogue half keeps constant tables, built on first use; owner() folds a helper process id into
 * an id from those tables, which app(), browserName() and linuxName() can then look up. The
 * address half parses text in room() and picks a rule by host, while roomFromTitle() works from
 * the title alone. Both return a MeetingRoom whose identity begins with the host, so a Meet call
 * found by address and by title compares equal when the code is written in its usual form.
 */
#include "Models/Meetings/MeetingCatalog.h"

#include "Platform/Apps/AppAliases.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace Velto {

namespace {

// These are compared with lower-cased hosts and become part of room identities, so they must stay
// lower case.
const QString kMeetHost = QStringLiteral("meet.google.com");
const QString kZoomDomain = QStringLiteral("zoom.us");
const QString kTeamsHost = QStringLiteral("teams.microsoft.com");
const QString kTeamsConsumerHost = QStringLiteral("teams.live.com");
const QString kWebexDomain = QStringLiteral("webex.com");
const QString kFaceTimeHost = QStringLiteral("facetime.apple.com");

} // namespace

namespace MeetingCatalog {

const QHash<QString, App> &apps()
{
    // The last value in each row is `weak`. Several ids may share a name and platform, as the two
    // Teams and three WhatsApp rows do. Lookups are exact in case; owner() is what turns another
    // casing into the spelling used here.
    static const QHash<QString, App> table = {
        {QStringLiteral("us.zoom.xos"), {QStringLiteral("Zoom"), MeetingPlatform::zoom, false}},
        {QStringLiteral("us.zoom.ZoomPhone"), {QStringLiteral("Zoom Phone"), MeetingPlatform::zoom, false}},
        {QStringLiteral("com.apple.FaceTime"), {QStringLiteral("FaceTime"), MeetingPlatform::facetime, false}},
        {QStringLiteral("com.microsoft.teams2"), {QStringLiteral("Teams"), MeetingPlatform::teams, false}},
        {QStringLiteral("com.microsoft.teams"), {QStringLiteral("Teams"), MeetingPlatform::teams, false}},
        {QStringLiteral("com.webex.meetingmanager"), {QStringLiteral("Webex"), MeetingPlatform::webex, false}},
        {QStringLiteral("com.cisco.webexmeetingsapp"), {QStringLiteral("Webex"), MeetingPlatform::webex, false}},
        {QStringLiteral("com.tinyspeck.slackmacgap"), {QStringLiteral("Slack"), MeetingPlatform::slack, true}},
        {QStringLiteral("net.whatsapp.WhatsApp"), {QStringLiteral("WhatsApp"), MeetingPlatform::whatsApp, true}},
        {QStringLiteral("desktop.WhatsApp"), {QStringLiteral("WhatsApp"), MeetingPlatform::whatsApp, true}},
        {QStringLiteral("WhatsApp"), {QStringLiteral("WhatsApp"), MeetingPlatform::whatsApp, true}},
    };
    return table;
}

const QHash<QString, QString> &browsers()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
        {QStringLiteral("company.thebrowser.dia"), QStringLiteral("Dia")},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Edge")},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("Vivaldi")},
        {QStringLiteral("com.operasoftware.Opera"), QStringLiteral("Opera")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
    };
    return table;
}

const QSet<QString> &known()
{
    // Derived from the two tables, so a row added to either is picked up by owner() without a
    // change here. This application's own ids are not included; owner() goes through them
    // separately.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (auto it = apps().cbegin(); it != apps().cend(); ++it)
            s.insert(it.key());
        for (auto it = browsers().cbegin(); it != browsers().cend(); ++it)
            s.insert(it.key());
        return s;
    }();
    return set;
}

const QSet<QString> &selfAppIds()
{
    // The platform is asked for the id once, on the first call, and the answer is kept for the
    // life of the process.
    static const QSet<QString> set = {Platform::Apps::ownAppId()};
    return set;
}

const QSet<QString> &webKitProcesses()
{
    static const QSet<QString> set = {QStringLiteral("com.apple.WebKit.GPU"),
                                      QStringLiteral("com.apple.WebKit.WebContent")};
    return set;
}

const QSet<QString> &faceTimeDaemons()
{
    static const QSet<QString> set = {QStringLiteral("com.apple.avconferenced")};
    return set;
}

const QList<Watched> &watched()
{
    // Each platform has one row because Watched::id() comes from the platform alone; a second row
    // would share its id. Google Meet has no application id and is recognised only in browsers.
    static const QList<Watched> list = {
        {MeetingPlatform::zoom, QStringLiteral("us.zoom.xos"), true},
        {MeetingPlatform::googleMeet, std::nullopt, true},
        {MeetingPlatform::teams, QStringLiteral("com.microsoft.teams2"), true},
        {MeetingPlatform::slack, QStringLiteral("com.tinyspeck.slackmacgap"), false},
        {MeetingPlatform::whatsApp, QStringLiteral("net.whatsapp.WhatsApp"), false},
        {MeetingPlatform::facetime, QStringLiteral("com.apple.FaceTime"), true},
        {MeetingPlatform::webex, QStringLiteral("com.webex.meetingmanager"), true},
    };
    return list;
}

std::optional<App> app(const QString &appId)
{
    // Searching with constFind keeps an unknown id apart from an entry with default values, which
    // value() would return for both.
    if (auto it = apps().constFind(appId); it != apps().constEnd())
        return *it;
    return std::nullopt;
}

std::optional<QString> browserName(const QString &appId)
{
    if (auto it = browsers().constFind(appId); it != browsers().constEnd())
        return *it;
    return std::nullopt;
}

QString linuxName(const QString &appId)
{
    if (auto known = app(appId))
        return known->name;
    if (auto browser = browserName(appId))
        return *browser;
    if (isSelf(appId))
        return QStringLiteral("Velto");
    // Reached only by ids that are no call application, browser or Velto itself. With several
    // aliases the first is used, so the alias table's order decides the name.
    const QStringList linuxIds = Platform::Apps::linuxIdsFor(appId);
    return linuxIds.isEmpty() ? appId : linuxIds.first();
}

QString owner(const QString &id, const QSet<QString> &running)
{
    static const QString safari = QStringLiteral("com.apple.Safari");
    static const QString faceTime = QStringLiteral("com.apple.FaceTime");
    // These rules come before the prefix search because the names don't nest:
    // "com.apple.WebKit.GPU" does not start with "com.apple.Safari". When Safari isn't running,
    // the id goes on to the general search below.
    if (webKitProcesses().contains(id) && running.contains(safari))
        return safari;
    if (faceTimeDaemons().contains(id) && running.contains(faceTime))
        return faceTime;

    const QString lower = id.toLower();
    QString best;
    auto consider = [&](const QString &candidate) {
        const QString c = candidate.toLower();
        // The dot after the prefix is what separates neighbours: "com.microsoft.teams2" starts
        // with "com.microsoft.teams", but the next character is "2", so it isn't taken for a
        // helper of the other. The size check keeps that index in range.
        const bool matches = lower == c || (lower.startsWith(c) && lower.size() > c.size() && lower[c.size()] == u'.');
        // Keeping only a longer match makes the result independent of the order in which the sets
        // are walked, which QSet doesn't define.
        if (matches && candidate.size() > best.size())
            best = candidate;
    };
    for (const QString &k : known())
        consider(k);
    // With its own ids included, a helper of this application resolves to the application and
    // isSelf() recognises it.
    for (const QString &k : selfAppIds())
        consider(k);
    // Without a match the id is returned in its own spelling, not the lower-cased one used for
    // comparing.
    return best.isEmpty() ? id : best;
}

} // namespace MeetingCatalog

namespace MeetingURL {

namespace {

// "abc-defg-hij": three runs of a-z, 3, 4 and 3 long; extra hyphens between
// them are tolerated.
bool isMeetCode(const QString &piece)
{
    const QStringList parts = piece.toLower().split(u'-', Qt::SkipEmptyParts);
    // The three parts must exist before their sizes are read, so the count is tested first.
    if (parts.size() != 3 || parts[0].size() != 3 || parts[1].size() != 4 || parts[2].size() != 3)
        return false;
    for (const QString &part : parts) {
        for (QChar c : part) {
            if (c < u'a' || c > u'z')
                return false;
        }
    }
    return true;
}

bool allNumeric(const QString &piece)
{
    // Without this test an empty piece would pass, since the loop below would find nothing to
    // reject.
    if (piece.isEmpty())
        return false;
    for (QChar c : piece) {
        if (!c.isNumber())
            return false;
    }
    return true;
}

// Brings the different forms of a Zoom link to one identity: "/j/123", "/s/123" and "/wc/123/join"
// on zoom.us all give "zoom.us/j/123". The host stays in the identity, so the same personal name
// under two subdomains gives two rooms.
std::optional<QString> zoomIdentity(const QString &host, const QStringList &pieces)
{
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &p = pieces[i];
        if (p == u"j" || p == u"wc" || p == u"s") {
            if (i + 1 < pieces.size() && allNumeric(pieces[i + 1]))
                return host + QStringLiteral("/j/") + pieces[i + 1];
            break; // only the first such piece counts
        }
    }
    // Personal links are lower-cased, so "/my/Team" and "/my/team" name the same room.
    if (pieces.size() >= 2 && pieces[0] == u"my")
        return host + QStringLiteral("/my/") + pieces[1].toLower();
    return std::nullopt;
}

} // namespace

std::optional<MeetingRoom> room(const QString &text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    // Without a scheme QUrl would take "zoom.us/j/123" for a relative path and report no host, and
    // the address would be turned down below.
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("https://"));

    // Tolerant, as browsers are: a stray space or percent sign is encoded
    // rather than failing the whole address.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return std::nullopt;

    const QStringList pieces = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    const QString joined = pieces.join(u'/');

    auto make = [&](QString identity, MeetingPlatform platform) {
        return std::optional<MeetingRoom>(MeetingRoom{std::move(identity), platform, host});
    };

    // Each service's branch returns on its own, so an address on a known host that isn't a room,
    // such as Meet's start page, ends as nullopt and is not tried against the other services.
    if (host == kMeetHost) {
        if (!pieces.isEmpty() && isMeetCode(pieces[0]))
            return make(kMeetHost + u'/' + pieces[0].toLower(), MeetingPlatform::googleMeet);
        return std::nullopt;
    }
    // The added dot accepts "us02web.zoom.us" but not "notzoom.us".
    if (host == kZoomDomain || host.endsWith(u'.' + kZoomDomain)) {
        if (auto identity = zoomIdentity(host, pieces))
            return make(*identity, MeetingPlatform::zoom);
        return std::nullopt;
    }
    if (host == kTeamsHost || host.endsWith(u'.' + kTeamsHost) || host == kTeamsConsumerHost) {
        // The join marker often sits in the fragment of a single-page address.
        const QString haystack = (joined + url.fragment(QUrl::FullyDecoded)).toLower();
        // The lower-cased text serves only for finding a marker; the identity keeps the path's own
        // case. "teams.live.com/meet/42" passes through "meet/" and becomes its own identity.
        if (haystack.contains(QStringLiteral("meetup-join")) || haystack.contains(QStringLiteral("light-meetings"))
            || haystack.contains(QStringLiteral("meet/")))
            return make(host + u'/' + joined, MeetingPlatform::teams);
        return std::nullopt;
    }
    if (host.endsWith(kWebexDomain)) {
        const QString lower = joined.toLower();
        if (lower.contains(QStringLiteral("meet")) || lower.contains(QStringLiteral("j.php"))
            || lower.contains(QStringLiteral("wbxmjs")))
            return make(host + u'/' + joined, MeetingPlatform::webex);
        return std::nullopt;
    }
    if (host == kFaceTimeHost) {
        // There is no marker to look for here: a path of at least one piece makes a room, the bare
        // host doesn't.
        if (!joined.isEmpty())
            return make(host + u'/' + joined, MeetingPlatform::facetime);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<MeetingRoom> roomFromTitle(const QString &title)
{
    // Runs of whitespace become single spaces, so the phrases searched for below match even when a
    // title has a line break or double space between the words.
    const QString text = title.simplified();
    if (text.isEmpty())
        return std::nullopt;
    // "Meet - abc-defg-hij" (a hyphen, or an en or em dash, as browsers and
    // the page write it), the browser's name after.
    static const QRegularExpression meet(QStringLiteral("^Meet\\s*[-\u2013\u2014]\\s*([a-z]{3}-[a-z]{4}-[a-z]{3})\\b"));
    // Tried first because it alone yields a particular room: "Meet - abc-defg-hij - Chrome" gives
    // "meet.google.com/abc-defg-hij". A Meet title without a code goes on to the checks below.
    if (const auto m = meet.match(text); m.hasMatch())
        return MeetingRoom{kMeetHost + u'/' + m.captured(1), MeetingPlatform::googleMeet, kMeetHost};
    // The host doubles as the identity, so two different Teams windows give equal rooms and can't
    // be told apart by title.
    auto service = [](const QString &host, MeetingPlatform platform) {
        return std::optional<MeetingRoom>(MeetingRoom{host, platform, host});
    };
    // The first phrase found wins, so a title containing both "Microsoft Teams" and "Webex" counts
    // as Teams.
    if (text.contains(QStringLiteral("Microsoft Teams")))
        return service(kTeamsHost, MeetingPlatform::teams);
    if (text.contains(QStringLiteral("Webex")))
        return service(kWebexDomain, MeetingPlatform::webex);
    // The word "Zoom" alone is not enough; one of the two full phrases has to appear, in this
    // exact case.
    if (text.contains(QStringLiteral("Zoom Meeting")) || text.contains(QStringLiteral("Zoom Workplace")))
        return service(kZoomDomain, MeetingPlatform::zoom);
    return std::nullopt;
}

} // namespace MeetingURL

} // namespace Velto
