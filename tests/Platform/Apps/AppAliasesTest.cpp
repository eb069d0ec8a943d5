/*
 * Checks two ways of naming an application from its desktop id, window instance, window class and
 * executable path. One gives a key shared across systems, the other the name this desktop uses,
 * and they rank the same inputs differently.
 */
#include "Platform/Apps/AppAliases.h"

#include <gtest/gtest.h>

using namespace Velto::Platform::Apps;

TEST(AppAliases, IdentityOfAWindowsApplication)
{
    struct Row {
        const char *desktopId, *instance, *cls, *exe;
        const char *identity;
    };
    // Known applications get their fixed key. Others fall back to the desktop id without
    // ".desktop", then the class, then the instance. The fixture run by python3.11 is thus named
    // by its class, not by its interpreter.
    const Row rows[] = {
        {"", "code", "Code", "/usr/share/code/code", "com.microsoft.VSCode"},
        {"org.gnome.TextEditor.desktop", "gnome-text-editor", "Gnome-text-editor", "", "com.apple.TextEdit"},
        {"", "gedit", "Gedit", "", "com.apple.TextEdit"},
        {"", "jetbrains-idea", "jetbrains-idea", "", "com.jetbrains.idea"},
        {"org.example.Unknown.desktop", "unknown", "Unknown", "/usr/bin/unknown", "org.example.Unknown"},
        {"", "gtk-entry-fixture", "Gtk-entry-fixture", "/usr/bin/python3.11", "Gtk-entry-fixture"},
        {"", "only-instance", "", "", "only-instance"},
        {"", "velto", "Velto", "", "com.velto.Velto"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(identityFor(QString::fromLatin1(row.desktopId), QString::fromLatin1(row.instance),
                              QString::fromLatin1(row.cls), QString::fromLatin1(row.exe)),
                  QString::fromLatin1(row.identity))
            << row.instance;
}

// Logs name the application as this desktop does, never by the key another
// system knows it by (xterm is not "com.apple.Terminal").
TEST(AppAliases, DesktopEntryOfAWindowsApplication)
{
    struct Row {
        const char *desktopId, *instance, *cls, *exe;
        const char *entry;
    };
    // The desktop id comes first, with or without its suffix, then the instance, the class and the
    // executable's file name. Instance before class is why xterm gives "xterm" and not "XTerm";
    // with nothing to go on the result is empty.
    const Row rows[] = {
        {"", "xterm", "XTerm", "/usr/bin/xterm", "xterm"},
        {"org.xfce.mousepad.desktop", "mousepad", "Mousepad", "/usr/bin/mousepad", "org.xfce.mousepad"},
        {"org.gnome.TextEditor", "gnome-text-editor", "Gnome-text-editor", "", "org.gnome.TextEditor"},
        {"", "", "Code", "", "Code"},
        {"", "", "", "/usr/lib/firefox-esr/firefox-esr", "firefox-esr"},
        {"", "", "", "", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(entryFor(QString::fromLatin1(row.desktopId), QString::fromLatin1(row.instance),
                           QString::fromLatin1(row.cls), QString::fromLatin1(row.exe)),
                  QString::fromLatin1(row.entry))
            << row.entry;
}
