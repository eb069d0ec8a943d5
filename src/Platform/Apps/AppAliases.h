#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform::Apps {

/// The application id this application is known by in the dictation
/// tables, the logs and the service's data. Its desktop-file id is the same.
QString ownAppId();

/// The application id that stands for a Linux application identity, so
/// the dictation tables (classes, code editors, mode bindings) keep one key
/// per application on every system. `linuxId` may be a desktop-file id (with
/// or without ".desktop"), a Flatpak id, a WM_CLASS instance or class, or an
/// executable name or path; it is matched without regard to case. Identities
/// of the JetBrains family ("jetbrains-<product>") map into the
/// "com.jetbrains." prefix. No value for an application the table doesn't know.
std::optional<QString> appIdFor(const QString &linuxId);

/// The first identity of `identities` that maps (the focus reader passes the
/// desktop-file id, the WM_CLASS pair and the executable, best first).
std::optional<QString> appIdFor(const QStringList &identities);

/// The alias tables read backwards: the Linux identities (desktop-file ids,
/// executables, WM_CLASS names; lower case, in table order, the call
/// applications' rows included) that stand for `appId`; empty for one
/// they don't know.
QStringList linuxIdsFor(const QString &appId);

/// The identifier meeting detection knows an application by: appIdFor()'s
/// answer, else that of the call applications and browsers only meeting
/// detection keys on (Firefox, Opera, Zoom, Webex, Teams).
std::optional<QString> meetingIdFor(const QString &linuxId);
/// The first identity of `identities` that maps, as above.
std::optional<QString> meetingIdFor(const QStringList &identities);

/// The identifier a window's application is known by: the alias table's
/// application id when it knows the application, else its desktop-file
/// id (or Flatpak id), else its WM_CLASS class (else instance). Unknown
/// applications so keep a stable key for rules and style memory.
QString identityFor(const QString &desktopId, const QString &wmInstance, const QString &wmClass,
                    const QString &executable);

/// How this desktop names a window's application, for logs and for what
/// users read: its desktop-file id (or Flatpak id, without ".desktop"),
/// else its WM_CLASS instance (else class), else its executable's file name.
QString entryFor(const QString &desktopId, const QString &wmInstance, const QString &wmClass,
                 const QString &executable);

} // namespace Velto::Platform::Apps
