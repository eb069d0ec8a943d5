#pragma once

#include "Models/Meetings/MeetingPlatform.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// A meeting room read from a web address. `identity` is the normalised
/// address that names one room across windows, browsers and time.
struct MeetingRoom {
    QString identity;
    MeetingPlatform platform = MeetingPlatform::unknown;
    QString host; ///< lower-cased

    bool operator==(const MeetingRoom &) const = default;
};

/// The call applications and browsers meeting detection knows, keyed by the
/// application ids the rest of the app uses for applications (Linux
/// identities reach these keys through the platform's alias table). The
/// tables are constant; the WebKit and FaceTime daemon rules only ever match
/// on systems that have those processes.
namespace MeetingCatalog {

struct App {
    QString name;
    MeetingPlatform platform = MeetingPlatform::unknown;
    /// Holding the microphone alone doesn't make a call: such an app needs
    /// two-way audio, a long hold or a recent call, and ranks last.
    bool weak = false;
};

/// A service the Meetings settings list, in the order they are shown.
struct Watched {
    MeetingPlatform platform = MeetingPlatform::unknown;
    std::optional<QString> appId;
    bool inBrowser = false; ///< also recognised in browser windows

    QString id() const { return rawValue(platform); }
};

const QHash<QString, App> &apps();
/// Browser application id to its short name ("Chrome", "Safari" ...).
const QHash<QString, QString> &browsers();
/// Every identifier of apps() and browsers().
const QSet<QString> &known();
/// This application's own identifiers: never a call, whatever it runs.
const QSet<QString> &selfAppIds();
/// Helper processes that count as Safari's while Safari runs.
const QSet<QString> &webKitProcesses();
/// System processes that count as FaceTime's while FaceTime runs.
const QSet<QString> &faceTimeDaemons();
const QList<Watched> &watched();

std::optional<App> app(const QString &appId);
std::optional<QString> browserName(const QString &appId);
inline bool isCallApp(const QString &appId)
{
    return apps().contains(appId);
}
inline bool isBrowser(const QString &appId)
{
    return browsers().contains(appId);
}
inline bool isSelf(const QString &appId)
{
    return selfAppIds().contains(appId);
}

/// The application a process with identifier `id` belongs to, given the
/// identifiers of the running applications: a helper named under a known
/// identifier and a dot ("com.google.Chrome.helper") is that application's;
/// matching ignores case, the longest known identifier wins, and the table's
/// spelling is returned. An identifier nobody owns is its own owner.
QString owner(const QString &id, const QSet<QString> &running);

/// How the meetings log names an application on this system: the call
/// application's or browser's name, "Velto" for this one, else the first
/// Linux identity (desktop-file id or executable) the alias table gives it;
/// "proc:"/"pid:" keys and identities the table doesn't know stay as they are.
QString linuxName(const QString &appId);

} // namespace MeetingCatalog

namespace MeetingURL {

/// The meeting room a web address (with or without a scheme) points at, or
/// nullopt when it is not a recognised room of a known service.
std::optional<MeetingRoom> room(const QString &text);

/// The call service a browser window's title shows (the active tab's page
/// title, the browser's name after it): Google Meet's "Meet - <code>" names
/// its room; a page of Microsoft Teams, Webex or Zoom's web client names
/// only its service, whose host stands for the room. Nullopt for any other
/// title.
std::optional<MeetingRoom> roomFromTitle(const QString &title);

} // namespace MeetingURL

} // namespace Velto
