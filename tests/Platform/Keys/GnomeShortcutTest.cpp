// Velto's GNOME custom shortcut against GSettings' memory backend and
// schemas that mirror GNOME's keybinding schemas (compiled for the test).

#include <gio/gio.h>

#include "Platform/Keys/GnomeShortcut.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

// The first id is opened without a path, so its schema has to carry a fixed one. The second is
// relocatable: one schema serves many entries, and opening it means naming the entry's path.
const char *const kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
const char *const kCustom = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
const QString kUsersPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
const QString kOtherPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/");
// A path with a space and a quote: the command must come back as these two arguments.
const QStringList kCommand{QStringLiteral("/opt/My Apps/it's velto/bin/velto"), QStringLiteral("--dictate")};

// Gives each test schemas compiled into its own temporary directory and settings back at their
// defaults. The helpers open a new GSettings object for each call, so they check what the backend
// holds and not what the shortcut under test remembers.
class GnomeShortcutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before anything in this process opens GSettings: nothing reaches
        // the user's dconf.
        qputenv("GSETTINGS_BACKEND", "memory");
    }

    void SetUp() override
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
        if (compiler.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("glib-compile-schemas is not installed (libglib2.0-bin)");
        ASSERT_TRUE(schemas.isValid());
        ASSERT_EQ(QProcess::execute(compiler, {QStringLiteral("--targetdir=") + schemas.path(),
                                               QStringLiteral(VELTO_TEST_GNOME_SCHEMAS)}),
                  0);
        GError *error = nullptr;
        // No parent source is given, so lookups find just the schemas compiled here and a GNOME
        // installed on the machine can't change the outcome.
        source =
            g_settings_schema_source_new_from_directory(schemas.path().toUtf8().constData(), nullptr, FALSE, &error);
        ASSERT_TRUE(source) << (error ? error->message : "");
        // The memory backend lives as long as the process, so without these resets one test's list
        // and entries would still be there in the next.
        reset(open(kMediaKeys));
        for (const QString &path : {kUsersPath, kOtherPath, GnomeShortcut::entryPath()})
            reset(open(kCustom, path));
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp skipped or failed before the source was made, and source
        // is still null then.
        if (source)
            g_settings_schema_source_unref(source);
    }

    // Returns a reference the caller must unref. The null backend means the default one, which
    // SetUpTestSuite made the memory backend.
    GSettings *open(const char *id, const QString &path = {})
    {
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, id, FALSE);
        GSettings *s = g_settings_new_full(schema, nullptr, path.isEmpty() ? nullptr : path.toUtf8().constData());
        g_settings_schema_unref(schema);
        return s;
    }
    // Puts each key back to its schema default and then drops the reference passed in, which is
    // why SetUp can hand it the result of open() directly.
    static void reset(GSettings *s)
    {
        GSettingsSchema *schema = nullptr;
        g_object_get(s, "settings-schema", &schema, nullptr);
        gchar **keys = g_settings_schema_list_keys(schema);
        for (gchar **k = keys; *k; ++k)
            g_settings_reset(s, *k);
        g_strfreev(keys);
        g_settings_schema_unref(schema);
        g_object_unref(s);
    }
    void setList(const QStringList &paths)
    {
        GSettings *s = open(kMediaKeys);
        // Owns the bytes that strv points into, so it has to live until g_settings_set_strv
        // returns.
        std::vector<QByteArray> utf8;
        for (const QString &p : paths)
            utf8.push_back(p.toUtf8());
        std::vector<const gchar *> strv;
        for (const QByteArray &p : utf8)
            strv.push_back(p.constData());
        strv.push_back(nullptr);
        g_settings_set_strv(s, "custom-keybindings", strv.data());
        g_object_unref(s);
    }
    QStringList list()
    {
        GSettings *s = open(kMediaKeys);
        gchar **strv = g_settings_get_strv(s, "custom-keybindings");
        QStringList out;
        for (gchar **p = strv; *p; ++p)
            out << QString::fromUtf8(*p);
        g_strfreev(strv);
        g_object_unref(s);
        return out;
    }
    /// The list as GSettings holds it, byte for byte.
    QByteArrayList rawList()
    {
        GSettings *s = open(kMediaKeys);
        gchar **strv = g_settings_get_strv(s, "custom-keybindings");
        QByteArrayList out;
        // Left undecoded because QString::fromUtf8 drops a leading byte order mark, so list()
        // couldn't tell whether one had been lost.
        for (gchar **p = strv; *p; ++p)
            out << QByteArray(*p);
        g_strfreev(strv);
        g_object_unref(s);
        return out;
    }
    void setEntry(const QString &path, const char *key, const QString &value)
    {
        GSettings *s = open(kCustom, path);
        g_settings_set_string(s, key, value.toUtf8().constData());
        g_object_unref(s);
    }
    QString entry(const QString &path, const char *key)
    {
        GSettings *s = open(kCustom, path);
        gchar *v = g_settings_get_string(s, key);
        const QString out = QString::fromUtf8(v);
        g_free(v);
        g_object_unref(s);
        return out;
    }
    /// The user's own shortcut, on Ctrl+Super+D written GNOME Settings' way.
    void usersShortcut()
    {
        setEntry(kUsersPath, "name", QStringLiteral("Terminal"));
        setEntry(kUsersPath, "command", QStringLiteral("gnome-terminal"));
        setEntry(kUsersPath, "binding", QStringLiteral("<Primary><Super>D"));
        setList({kUsersPath});
    }
    GnomeShortcut::Options options()
    {
        GnomeShortcut::Options o;
        o.command = kCommand;
        o.name = QStringLiteral("Velto dictation");
        o.schemaDir = schemas.path();
        return o;
    }

    QTemporaryDir schemas;
    GSettingsSchemaSource *source = nullptr;
};

TEST_F(GnomeShortcutTest, AddsOnAKeyNeitherGnomeNorTheUserUsesBesideTheUsersShortcuts)
{
    usersShortcut();
    GnomeShortcut shortcut(options());
    ASSERT_TRUE(shortcut.available());
    EXPECT_FALSE(shortcut.bound());
    // GNOME's own Alt+Space and Super+Alt+D, and the user's Ctrl+Super+D, are taken.
    const QSet<QString> taken = shortcut.taken();
    // Taken keys are held in normalized form, in lower case and with the modifiers in a fixed
    // order, so the user's Primary, Super and D turn up as control, super and d.
    EXPECT_TRUE(taken.contains("<alt>space"));
    EXPECT_TRUE(taken.contains("<alt><super>d"));
    EXPECT_TRUE(taken.contains("<control><super>d"));

    const DesktopShortcut::Outcome outcome = shortcut.add();
    ASSERT_TRUE(outcome.bound) << outcome.error.toStdString();
    EXPECT_EQ(outcome.bound->accelerator, "<Super><Alt>space");
    EXPECT_EQ(outcome.bound->label, "Super+Alt+Space");
    EXPECT_EQ(list(), (QStringList{kUsersPath, GnomeShortcut::entryPath()}));
    EXPECT_EQ(entry(kUsersPath, "binding"), "<Primary><Super>D");
    EXPECT_EQ(entry(GnomeShortcut::entryPath(), "name"), "Velto dictation");

    // GNOME splits the command back into the same two arguments.
    gchar **argv = nullptr;
    ASSERT_TRUE(
        g_shell_parse_argv(entry(GnomeShortcut::entryPath(), "command").toUtf8().constData(), nullptr, &argv, nullptr));
    QStringList parsed;
    for (gchar **a = argv; *a; ++a)
        parsed << QString::fromUtf8(*a);
    g_strfreev(argv);
    EXPECT_EQ(parsed, kCommand);

    // A second add binds nothing more.
    EXPECT_EQ(shortcut.add().bound, outcome.bound);
    EXPECT_EQ(list().size(), 2);
}

TEST_F(GnomeShortcutTest, WhatIsBoundIsReadBackFromTheDesktop)
{
    GnomeShortcut shortcut(options());
    int changes = 0;
    shortcut.setChanged([&] { ++changes; });
    ASSERT_TRUE(shortcut.add().bound);
    const QString ours = GnomeShortcut::entryPath();

    // The user picks another key in GNOME's settings.
    const int before = changes;
    setEntry(ours, "binding", QStringLiteral("<Control><Alt>F8"));
    ASSERT_TRUE(shortcut.bound());
    EXPECT_EQ(shortcut.bound()->label, "Ctrl+Alt+F8");
    // add() may have raised changes of its own, so only a count above the one taken before the
    // edit shows that the edit was noticed. The notice may come through the event loop, hence the
    // wait, while bound() must give the new key at once.
    EXPECT_TRUE(waitUntil([&] { return changes > before; }));

    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const QList<Case> unbound{
        {"key cleared", [&] { setEntry(ours, "binding", QString()); }},
        {"entry taken off the list", [&] { setList({}); }},
        {"command of another copy", [&] { setEntry(ours, "command", QStringLiteral("/usr/bin/velto --dictate")); }},
    };
    // Each round begins by adding again, so add() also has to recover from what the round before
    // left behind: first a cleared key, then an emptied list.
    for (const Case &c : unbound) {
        ASSERT_TRUE(shortcut.add().bound) << c.what;
        c.change();
        EXPECT_FALSE(shortcut.bound()) << c.what;
    }
}

TEST_F(GnomeShortcutTest, RemoveTakesOutOnlyVeltos)
{
    usersShortcut();
    GnomeShortcut shortcut(options());
    ASSERT_TRUE(shortcut.add().bound);
    // Velto's path sits between two others, so removal has to keep the entries on both sides and
    // their order.
    setList({kUsersPath, GnomeShortcut::entryPath(), kOtherPath});
    ASSERT_TRUE(shortcut.remove());
    EXPECT_EQ(list(), (QStringList{kUsersPath, kOtherPath}));
    EXPECT_EQ(entry(kUsersPath, "command"), "gnome-terminal");
    EXPECT_EQ(entry(GnomeShortcut::entryPath(), "binding"), "");
    EXPECT_FALSE(shortcut.bound());
}

// What else the list holds is the user's: adding and removing Velto's
// entry writes every other entry back as it was, odd ones too.
TEST_F(GnomeShortcutTest, TheUsersEntriesAreWrittenBackByteForByte)
{
    const QByteArray bom = kUsersPath.toUtf8().prepend("\xef\xbb\xbf");
    const QByteArray trailingBom = kOtherPath.toUtf8() + "\xef\xbb\xbf";
    const QByteArray odd = QByteArray("/caf\xc3\xa9/\xe2\x80\xae/");
    GSettings *s = open(kMediaKeys);
    // A mark in front, a mark at the end, non-ASCII text and an empty string: all valid UTF-8, as
    // GVariant strings must be, yet easily changed by a trip through QString or a filter for empty
    // entries.
    const gchar *const users[] = {bom.constData(), trailingBom.constData(), odd.constData(), "", nullptr};
    g_settings_set_strv(s, "custom-keybindings", users);
    g_object_unref(s);
    const QByteArrayList before = rawList();
    // Checks the setup first: had the mark or the empty entry been lost already, the comparisons
    // below would prove nothing.
    ASSERT_EQ(before.size(), 4);
    ASSERT_TRUE(before.first().startsWith("\xef\xbb\xbf"));

    GnomeShortcut shortcut(options());
    ASSERT_TRUE(shortcut.add().bound);
    EXPECT_EQ(rawList(), before + QByteArrayList{GnomeShortcut::entryPath().toUtf8()});
    ASSERT_TRUE(shortcut.remove());
    EXPECT_EQ(rawList(), before);
}

TEST_F(GnomeShortcutTest, NoFreeKeyWritesNothingAndSaysWhatToDo)
{
    usersShortcut();
    GnomeShortcut::Options o = options();
    // All three count as taken. The last is the user's own key in another spelling, since Ctrl and
    // Primary both normalize to control.
    o.candidates = {QStringLiteral("<Alt>space"), QStringLiteral("<Super>L"), QStringLiteral("<Ctrl><Super>d")};
    GnomeShortcut shortcut(o);
    const DesktopShortcut::Outcome outcome = shortcut.add();
    EXPECT_FALSE(outcome.bound);
    EXPECT_TRUE(outcome.error.contains("Keyboard Shortcuts")) << outcome.error.toStdString();
    EXPECT_EQ(list(), QStringList{kUsersPath});
    // An entry filled in before the search for a free key would show up here even with the list
    // unchanged.
    EXPECT_EQ(entry(GnomeShortcut::entryPath(), "command"), "");
}

TEST_F(GnomeShortcutTest, OutsideGnomeNothingIsOffered)
{
    GnomeShortcut::Options o = options();
    o.gnomeSession = false;
    GnomeShortcut shortcut(o);
    EXPECT_FALSE(shortcut.available());
    EXPECT_FALSE(shortcut.add().bound);
    EXPECT_TRUE(list().isEmpty());
}

// GNOME's settings daemon starts a custom shortcut's command the way GLib
// starts a desktop entry's Exec line: here GLib itself runs each command
// line, from a folder whose name holds what the line must carry through,
// and the program started writes down the arguments it got.
TEST(GnomeCommandLine, GnomeStartsTheCommandGivenWhateverItsArgumentsHold)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The name mixes field codes, both kinds of quotes, command substitutions and a newline, so
    // the program's own path needs the same escaping as its arguments. Its last slash makes two
    // levels, hence mkpath.
    const QString folder = root.filePath(QStringLiteral("Apps 50%off %f %U %c 'it''s' \"$(x)\" `y`\nz/bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/velto");
    const QString written = root.filePath(QStringLiteral("args"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes $0 and each argument followed by a NUL, since the arguments may themselves hold
        // newlines. The output goes to a .part file that is then renamed, so once the final name
        // exists its content is complete and the wait below can't catch it half written.
        script.write("#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + written.toUtf8() + ".part' && mv '"
                     + written.toUtf8() + ".part' '" + written.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QList<QStringList> cases{
        {QStringLiteral("--dictate")},
        {QStringLiteral("two words"), QStringLiteral("it's"), QStringLiteral("\"quoted\""),
         QStringLiteral("back\\slash")},
        {QStringLiteral("$(touch pwned)"), QStringLiteral("`touch pwned`"), QStringLiteral("$HOME"),
         QStringLiteral("a;b|c&")},
        {QStringLiteral("line\nbreak"), QStringLiteral("tab\there"), QString()},
        {QStringLiteral("%f"), QStringLiteral("%U"), QStringLiteral("%c"), QStringLiteral("%k"),
         QStringLiteral("50%off"), QStringLiteral("%%"), QStringLiteral("%"), QStringLiteral("ends%")},
    };
    for (const QStringList &arguments : cases) {
        const QStringList command = QStringList{program} + arguments;
        const QString line = GnomeShortcut::commandLine(command);
        SCOPED_TRACE(line.toStdString());
        // Without this the wait would end at once on the file from the case before and compare old
        // arguments.
        QFile::remove(written);
        GError *error = nullptr;
        // GLib applies the quoting rules of an Exec line here, where a percent sign starts a field
        // code and a literal one has to be doubled.
        GAppInfo *info =
            g_app_info_create_from_commandline(line.toUtf8().constData(), nullptr, G_APP_INFO_CREATE_NONE, &error);
        ASSERT_TRUE(info) << (error ? error->message : "");
        const bool launched = g_app_info_launch(info, nullptr, nullptr, &error);
        g_object_unref(info);
        ASSERT_TRUE(launched) << (error ? error->message : "");
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(written); }));
        QFile got(written);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        QStringList argv;
        // Every argument ends in a NUL, so the split gives one piece too many: two arguments yield
        // three pieces, the last one empty. Just that last piece may go, because the fourth case
        // passes a real empty argument that has to be counted.
        for (const QByteArray &a : got.readAll().split('\0'))
            argv << QString::fromUtf8(a);
        argv.removeLast(); // after the last argument's end
        EXPECT_EQ(argv, command);
    }
    // Had a shell run either touch command, the file would be in the working directory, which the
    // launched programs inherit from the test.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(GnomeAccelerators, NormalizedAndLabelled)
{
    struct Case {
        const char *accelerator;
        const char *normalized;
        const char *label;
    };
    // Ctrl and Primary become control and Mod1 becomes alt. The label has an order of its own:
    // alt, control, space is shown as Ctrl+Alt+Space. Modifiers without a key, an empty string and
    // an unclosed bracket give an empty result from both functions.
    const Case cases[] = {
        {"<Super><Alt>d", "<alt><super>d", "Super+Alt+D"},
        {"<Alt><Super>D", "<alt><super>d", "Super+Alt+D"},
        {"<Primary><Shift>F9", "<control><shift>f9", "Ctrl+Shift+F9"},
        {"<Ctrl><Mod1>space", "<alt><control>space", "Ctrl+Alt+Space"},
        {"<Super>", "", ""},
        {"", "", ""},
        {"<Alt", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GnomeShortcut::normalized(QString::fromLatin1(c.accelerator)), QLatin1String(c.normalized))
            << c.accelerator;
        EXPECT_EQ(GnomeShortcut::label(QString::fromLatin1(c.accelerator)), QLatin1String(c.label)) << c.accelerator;
    }
}

} // namespace
