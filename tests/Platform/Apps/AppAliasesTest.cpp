#include "Platform/Apps/AppAliases.h"

#include <gtest/gtest.h>

using namespace Velto::Platform::Apps;

TEST(AppAliases, IdentityOfAWindowsApplication)
{
    struct Row {
        const char *desktopId, *instance, *cls, *exe;
        const char *identity;
    };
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
