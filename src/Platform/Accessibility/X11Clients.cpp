/*
 * Works out which application owns an X11 window and, from that, lists the applications that have
 * windows on the desktop. identify() gathers the clues from window properties and /proc, and
 * WindowIdentity turns them into a key through the Apps tables. running() opens a connection for
 * the one call, collects candidate windows, drops those that don't count and folds the rest into
 * one row per key. Each request waits for its reply, and a failed reply reads as a missing
 * property or window, since a window may close at any moment.
 */
#include "Platform/Accessibility/X11Clients.h"

#include "Platform/Accessibility/X11RunningApps.h"
#include "Platform/Apps/AppAliases.h"
#include "Platform/Apps/AppIcons.h"
#include "Platform/Apps/DesktopEntries.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtGui/QGuiApplication>

#include <cstring>

namespace Velto::Platform::Accessibility {

namespace Internal::X11 {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // Made when missing: the atoms are kept for the connection's life, and
    // one asked "only if it exists" before any client named it (a fresh
    // server; no window manager yet, no window with a process id) would
    // stay none, and that property unread, for good.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    // A failed request gives XCB_ATOM_NONE, which property() answers with empty bytes without
    // asking the server.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    // The length counts four-byte units, so at most 4096 bytes come back. When the property has
    // another type than the one asked for, the server sends no value and the result is empty.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// Costs a round trip per atom, so call it once for a connection and pass the result along for each
// window.
IdentityAtoms IdentityAtoms::intern(xcb_connection_t *c)
{
    IdentityAtoms atoms;
    atoms.pid = atom(c, "_NET_WM_PID");
    atoms.gtkId = atom(c, "_GTK_APPLICATION_ID");
    atoms.kdeId = atom(c, "_KDE_NET_WM_DESKTOP_FILE");
    atoms.utf8 = atom(c, "UTF8_STRING");
    return atoms;
}

namespace {
// The Flatpak application id of a sandboxed process.
QString flatpakId(qint32 pid)
{
    // /proc/<pid>/root is the file system as that process sees it, so the file is found only for a
    // process inside a Flatpak sandbox whose root may be read.
    QFile info(QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    // The first matching line decides: "name=org.example.App" gives "org.example.App".
    for (const QByteArray &line : info.read(16 * 1024).split('\n'))
        if (line.startsWith("name="))
            return QString::fromUtf8(line.mid(5)).trimmed();
    return {};
}
} // namespace

QString WindowIdentity::key() const
{
    return Apps::identityFor(desktopId, instance, wmClass, executable);
}

QString WindowIdentity::entry() const
{
    return Apps::entryFor(desktopId, instance, wmClass, executable);
}

WindowIdentity identify(xcb_connection_t *c, xcb_window_t window, const IdentityAtoms &atoms,
                        const QByteArray &pidBytes)
{
    WindowIdentity id;
    // Fewer than four bytes can't hold a process id, so the property is then read here.
    const QByteArray pid = pidBytes.size() >= 4 ? pidBytes : property(c, window, atoms.pid, XCB_ATOM_CARDINAL);
    // xcb delivers 32-bit property values in this machine's byte order, so the bytes are read as
    // they lie. Without them pid stays 0, and the /proc lookups below are skipped.
    if (pid.size() >= 4)
        id.pid = qint32(*reinterpret_cast<const quint32 *>(pid.constData()));
    // WM_CLASS holds two null-terminated strings, instance then class: "xterm\0XTerm\0" splits
    // into "xterm", "XTerm" and an empty rest.
    const QList<QByteArray> wmClass = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    id.instance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass[0]) : QString();
    id.wmClass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass[1]) : QString();
    // The first source with an answer wins: the Flatpak id, then the GTK id, then the KDE desktop
    // file.
    id.desktopId = id.pid > 0 ? flatpakId(id.pid) : QString();
    if (id.desktopId.isEmpty())
        id.desktopId = QString::fromUtf8(property(c, window, atoms.gtkId, atoms.utf8));
    if (id.desktopId.isEmpty())
        id.desktopId = QString::fromUtf8(property(c, window, atoms.kdeId, atoms.utf8));
    // The link can't be read for some processes, such as another user's; the path is then empty.
    id.executable = id.pid > 0 ? QFileInfo(QStringLiteral("/proc/%1/exe").arg(id.pid)).symLinkTarget() : QString();
    return id;
}

} // namespace Internal::X11

using namespace Internal::X11;

namespace {

// Owns one connection to the X server for its scope. Construction may stop halfway, so check ok()
// before using c or root.
struct Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    Connection()
    {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return;
        int screenNumber = 0;
        c = xcb_connect(display.constData(), &screenNumber);
        // xcb_connect returns an object even on failure, and that one must be released too; the
        // destructor does it.
        if (xcb_connection_has_error(c))
            return;
        // Steps to the screen the display string names: for ":0.1" screenNumber is 1, so the
        // second screen's root is taken.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            root = it.data->root;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool ok() const { return c && !xcb_connection_has_error(c) && root != XCB_WINDOW_NONE; }
};

QList<xcb_window_t> windows(const QByteArray &bytes)
{
    QList<xcb_window_t> out;
    // Leftover bytes that don't fill a window id are ignored: ten bytes give two windows.
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4)
        out << *reinterpret_cast<const xcb_window_t *>(bytes.constData() + i);
    return out;
}

} // namespace

X11RunningApps::X11RunningApps(QStringList dataDirs)
    : m_dataDirs(dataDirs.isEmpty() ? Apps::DesktopEntryIcons::defaultDataDirs() : std::move(dataDirs))
{
}

QList<Apps::RunningApp> X11RunningApps::running()
{
    // Wayland keeps its windows to itself; XWayland's few would mislead.
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        return {};
    Connection x;
    if (!x.ok())
        return {};
    xcb_connection_t *c = x.c;
    const IdentityAtoms atoms = IdentityAtoms::intern(c);
    const xcb_atom_t windowType = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normalType = atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t wmState = atom(c, "WM_STATE");

    // The window manager's clients, in its order; without one, the root's
    // children that are shown, bottom to top.
    QList<xcb_window_t> candidates = windows(property(c, x.root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
    // Remembered because it decides below whether a window that isn't shown may still count.
    const bool managed = !candidates.isEmpty();
    if (!managed) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            candidates = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }

    const qint64 ownPid = QCoreApplication::applicationPid();
    const Apps::DesktopEntries entries(m_dataDirs);
    QList<Apps::RunningApp> apps;
    // Maps each key to its row in apps, which keeps the rows in the order the applications were
    // first met.
    QHash<QString, qsizetype> index;
    for (const xcb_window_t window : candidates) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        // No attributes means the window has closed since it was listed. Override-redirect
        // windows, such as menus and tooltips, bypass the window manager.
        if (!attributes || attributes->override_redirect)
            continue;
        // A managed window that is minimised is still the user's; an
        // unmanaged one counts only while shown.
        bool mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!mapped && managed) {
            // WM_STATE is also the name of the property's own type, hence the same atom twice. Its
            // first 32-bit value is the state.
            const QByteArray state = property(c, window, wmState, wmState);
            mapped = state.size() >= 4 && *reinterpret_cast<const quint32 *>(state.constData()) == 3; // Iconic
        }
        if (!mapped)
            continue;
        const WindowIdentity id = identify(c, window, atoms, {});
        if (id.pid == ownPid)
            continue;
        const QString key = id.key();
        // Without this, unrelated windows that can't be named would all share one row under the
        // empty key.
        if (key.isEmpty())
            continue;
        // No type is a normal window; else the first type it names decides.
        const QByteArray types = property(c, window, windowType, XCB_ATOM_ATOM);
        // A window that lists the dialog type first and the normal type second is not normal here.
        const bool normal = types.size() < 4 || *reinterpret_cast<const xcb_atom_t *>(types.constData()) == normalType;
        const auto entry = entries.forWindow(id.desktopId, id.instance, id.wmClass, id.executable);
        Apps::RunningApp app;
        app.appId = key;
        if (entry && !entry->name.isEmpty())
            app.name = entry->name;
        // An application without a desktop entry, or with a hidden one, is still listed but not as
        // regular.
        app.regular = normal && entry && !entry->hidden;
        if (const auto it = index.constFind(key); it != index.constEnd()) {
            // One row per application: a later ordinary window of it counts.
            if (app.regular && !apps[*it].regular)
                apps[*it] = app;
            continue;
        }
        // Taken before the append, so the size is the new row's index: with two rows present, the
        // third gets 2.
        index.insert(key, apps.size());
        apps << app;
    }
    return apps;
}

} // namespace Velto::Platform::Accessibility
