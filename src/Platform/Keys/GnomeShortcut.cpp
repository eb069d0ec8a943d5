// GLib's headers name struct members "signals", which Qt's keyword macro
// would rewrite: they come before any Qt header.
#include <gio/gio.h>

#include "Platform/Keys/GnomeShortcut.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QKeySequence>

#include <algorithm>

Q_LOGGING_CATEGORY(lcGnomeShortcut, "velto.keys.gnome")

namespace Velto::Platform::Keys {

namespace {

// Plays two parts: its own keys hold bindings that taken() reads, and its list under kList names
// the custom shortcuts.
const char *const kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
// Relocatable, so it has no path of its own: open() must get one with it, as GSettings aborts
// without.
const char *const kCustom = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
const char *const kList = "custom-keybindings";
// The schemas whose keys GNOME itself binds: the window manager's, the
// shell's, mutter's and the settings daemon's media keys.
const char *const kOwnSchemas[] = {"org.gnome.desktop.wm.keybindings", "org.gnome.shell.keybindings",
                                   "org.gnome.mutter.keybindings", "org.gnome.mutter.wayland.keybindings", kMediaKeys};

// The list is kept as GSettings gives it, byte for byte: decoding would
// drop a leading U+FEFF from the user's entries, and write them back so.
QByteArrayList fromStrv(gchar **strv)
{
    // Takes ownership of strv: the strings are copied, then the whole vector is freed, so callers
    // can pass a g_settings_get_strv() result straight in. A null vector gives an empty list.
    QByteArrayList out;
    for (gchar **s = strv; s && *s; ++s)
        out << QByteArray(*s);
    g_strfreev(strv);
    return out;
}

// In bytes, to compare directly with the undecoded entries of the list.
QByteArray ownPath()
{
    return GnomeShortcut::entryPath().toUtf8();
}

// Takes ownership of s and frees it once it is decoded; null reads as an empty string.
QString takeString(gchar *s)
{
    const QString out = QString::fromUtf8(s ? s : "");
    g_free(s);
    return out;
}

// GSettings aborts on a malformed path: one the user's list holds is
// checked first ("/", then segments, ending in "/").
bool validPath(const QByteArray &path)
{
    // The size check turns away a lone "/", whose one character would pass as both start and end.
    // "/a/b/" passes; "/a//b/" and "/a/b" don't.
    return path.size() > 1 && path.startsWith('/') && path.endsWith('/') && !path.contains("//");
}

// Replaces the whole list, so paths must hold the other programs' entries as well, freshly read.
// False when the key can't be written.
bool writeList(GSettings *settings, const QByteArrayList &paths)
{
    // Only borrows the bytes: paths has to stay unchanged until the call below returns. GSettings
    // finds the end by the closing null.
    std::vector<const gchar *> strv;
    for (const QByteArray &p : paths)
        strv.push_back(p.constData());
    strv.push_back(nullptr);
    return g_settings_set_strv(settings, kList, strv.data());
}

// An accelerator taken apart, so that two spellings of one key compare equal.
struct Parsed {
    QStringList modifiers; // sorted, one name each
    QString key;           // lower case
};

// Peels the leading "<...>" groups off one by one; what remains is the key. Nullopt for an
// unclosed "<" or when no key follows, as in "<Super>". The key's name itself is not checked.
std::optional<Parsed> parse(const QString &accelerator)
{
    QString rest = accelerator.trimmed();
    Parsed parsed;
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        if (end < 0)
            return std::nullopt;
        // end counts from the "<" at 0: in "<Alt>d" it is 4, so the 3 characters from 1 on are the
        // name.
        QString m = rest.mid(1, end - 1).toLower();
        if (m == u"primary" || m == u"ctrl" || m == u"ctl")
            m = QStringLiteral("control");
        else if (m == u"mod1")
            m = QStringLiteral("alt");
        else if (m == u"mod4")
            m = QStringLiteral("super");
        // Aliases can repeat a modifier: "<Primary><Ctrl>t" holds control once.
        if (!parsed.modifiers.contains(m))
            parsed.modifiers << m;
        rest = rest.mid(end + 1);
    }
    if (rest.isEmpty())
        return std::nullopt;
    // Order carries no meaning in an accelerator, so sorting makes "<Super><Alt>d" and
    // "<Alt><Super>d" the same.
    parsed.modifiers.sort();
    parsed.key = rest.toLower();
    return parsed;
}

// A binding is stored as one string or as an array of them, depending on the schema; values of
// other types, such as switches and numbers, are passed over. Empty strings, which stand for no
// key, normalize to nothing and stay out of the set.
void addStrings(GVariant *value, QSet<QString> &into)
{
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        const QString n = GnomeShortcut::normalized(QString::fromUtf8(g_variant_get_string(value, nullptr)));
        if (!n.isEmpty())
            into.insert(n);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar **strings = g_variant_get_strv(value, &count);
        for (gsize i = 0; i < count; ++i) {
            const QString n = GnomeShortcut::normalized(QString::fromUtf8(strings[i]));
            if (!n.isEmpty())
                into.insert(n);
        }
        // Only the array is freed: its strings still belong to value.
        g_free(strings);
    }
}

} // namespace

// Owns the GLib objects, and keeps their types out of the header. Any of the three pointers may be
// null, which available() reports.
struct GnomeShortcut::Glib {
    GSettingsSchemaSource *source = nullptr;
    GSettings *list = nullptr;  // media-keys, for its list of custom shortcuts
    GSettings *entry = nullptr; // Velto's own custom shortcut
    std::vector<std::pair<GSettings *, gulong>> handlers;

    GSettingsSchema *lookup(const char *id) const
    {
        // TRUE searches the parent sources too, so a source made from a directory still finds the
        // system's schemas. The caller owns the reference returned.
        return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
    }
    // Null when the schema isn't installed. An empty path means the schema's own fixed one; a
    // relocatable schema needs a path that validPath() would accept.
    GSettings *open(const char *id, const QByteArray &path = {}) const
    {
        GSettingsSchema *schema = lookup(id);
        if (!schema)
            return nullptr;
        GSettings *settings = g_settings_new_full(schema, nullptr, path.isEmpty() ? nullptr : path.constData());
        // The settings object holds its own reference to the schema.
        g_settings_schema_unref(schema);
        return settings;
    }
    ~Glib()
    {
        // Handlers go first, while their settings objects are still alive: each carries a pointer
        // to the GnomeShortcut being destroyed, and the objects might outlive our references.
        for (const auto &[settings, id] : handlers)
            g_signal_handler_disconnect(settings, id);
        if (entry)
            g_object_unref(entry);
        if (list)
            g_object_unref(list);
        if (source)
            g_settings_schema_source_unref(source);
    }
};

GnomeShortcut::GnomeShortcut(Options options) : m_options(std::move(options)), m_glib(std::make_unique<Glib>())
{
    GSettingsSchemaSource *system = g_settings_schema_source_get_default();
    if (m_options.schemaDir.isEmpty()) {
        // The default source is only borrowed; the reference taken here is the one ~Glib() gives
        // back.
        m_glib->source = system ? g_settings_schema_source_ref(system) : nullptr;
    } else {
        GError *error = nullptr;
        // On failure this returns null, so every later lookup finds nothing and available() is
        // false.
        m_glib->source = g_settings_schema_source_new_from_directory(m_options.schemaDir.toUtf8().constData(), system,
                                                                     FALSE, &error);
        if (error) {
            qCWarning(lcGnomeShortcut) << "the schemas in" << m_options.schemaDir << "can't be read:" << error->message;
            g_error_free(error);
        }
    }
    // A schema that isn't installed would abort GSettings: each is looked up first.
    m_glib->list = m_glib->open(kMediaKeys);
    // Opening the entry doesn't create it: until add() writes there, its keys read as the schema's
    // defaults.
    m_glib->entry = m_glib->list ? m_glib->open(kCustom, ownPath()) : nullptr;
    // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // m_changed is looked at on each signal, as setChanged() comes after the constructor.
    const auto changed = +[](GSettings *, gchar *, gpointer self) {
        auto *shortcut = static_cast<GnomeShortcut *>(self);
        if (shortcut->m_changed)
            shortcut->m_changed();
    };
    // No key is singled out, so a change to any media key calls back too: the callback means "read
    // bound() again", not that the shortcut changed.
    for (GSettings *settings : {m_glib->list, m_glib->entry})
        if (settings)
            m_glib->handlers.emplace_back(settings, g_signal_connect(settings, "changed", G_CALLBACK(changed), this));
}

// Defined here because unique_ptr needs the complete Glib to delete it.
GnomeShortcut::~GnomeShortcut() = default;

QStringList GnomeShortcut::defaultCandidates()
{
    // In order of preference, since add() takes the first free one.
    return {QStringLiteral("<Super><Alt>d"), QStringLiteral("<Control><Super>d"), QStringLiteral("<Super><Alt>space"),
            QStringLiteral("<Control><Alt>d"), QStringLiteral("<Super>F9")};
}

QString GnomeShortcut::entryPath()
{
    // The path is also how bound(), taken() and remove() recognise the entry: with another value,
    // one already in a user's list would pass for somebody else's shortcut.
    return QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/velto-dictation/");
}

QString GnomeShortcut::normalized(const QString &accelerator)
{
    const auto parsed = parse(accelerator);
    if (!parsed)
        return {};
    // "<Super><Alt>D" and "<Mod1><Mod4>d" both come out as "<alt><super>d". For comparing only:
    // what add() stores is the candidate as spelled.
    QString out;
    for (const QString &m : parsed->modifiers)
        out += u'<' + m + u'>';
    return out + parsed->key;
}

QString GnomeShortcut::label(const QString &accelerator)
{
    const auto parsed = parse(accelerator);
    if (!parsed)
        return {};
    Qt::KeyboardModifiers modifiers;
    for (const QString &m : parsed->modifiers) {
        if (m == u"control")
            modifiers |= Qt::ControlModifier;
        else if (m == u"alt")
            modifiers |= Qt::AltModifier;
        else if (m == u"shift")
            modifiers |= Qt::ShiftModifier;
        else if (m == u"super")
            modifiers |= Qt::MetaModifier;
    }
    // Only ASCII letters and digits, space and F1 to F35 are translated; key stays 0 for the rest,
    // and the accelerator is then shown as it is. "f9" gives Key_F1 + 9 - 1, which is F9; "f"
    // alone is caught before as a letter, and "find" has no number after the f.
    const QString &k = parsed->key;
    int key = 0;
    if (k.size() == 1 && k.at(0).isLetterOrNumber() && k.at(0).unicode() < 128)
        key = k.at(0).toUpper().unicode();
    else if (k == u"space")
        key = Qt::Key_Space;
    else if (k.size() > 1 && k.startsWith(u'f') && k.mid(1).toInt() >= 1 && k.mid(1).toInt() <= 35)
        key = Qt::Key_F1 + k.mid(1).toInt() - 1;
    QString text = key ? QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::NativeText)
                       : QString();
    if (text.isEmpty())
        return accelerator;
    // Qt calls the logo key Meta; keyboards and desktops call it Super.
    text.replace(QStringLiteral("Meta+"), QStringLiteral("Super+"));
    return text;
}

// The same arguments have to give the same text each time: bound() compares it with the stored
// command to tell whether the entry is ours.
QString GnomeShortcut::commandLine(const QStringList &command)
{
    QStringList quoted;
    for (const QString &argument : command) {
        gchar *q = g_shell_quote(argument.toUtf8().constData());
        quoted << QString::fromUtf8(q);
        g_free(q);
    }
    // Field codes are expanded before the quotes are read: "%f" would
    // vanish and "50%off" lose its "%o" even inside quotes.
    return quoted.join(u' ').replace(u'%', QStringLiteral("%%"));
}

// False also where the settings daemon's schemas aren't installed. The other methods check this
// before they touch list or entry.
bool GnomeShortcut::available() const
{
    return m_options.gnomeSession && m_glib->list && m_glib->entry;
}

QSet<QString> GnomeShortcut::taken() const
{
    QSet<QString> keys;
    for (const char *id : kOwnSchemas) {
        GSettingsSchema *schema = m_glib->lookup(id);
        if (!schema)
            continue;
        // A null path is enough, as these schemas have fixed paths.
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        gchar **names = g_settings_schema_list_keys(schema);
        for (gchar **name = names; name && *name; ++name) {
            // Holds paths, not keys; the shortcuts behind them are read below.
            if (qstrcmp(*name, kList) == 0)
                continue;
            // Gives the default where the user set nothing, so GNOME's stock bindings count as
            // taken.
            GVariant *value = g_settings_get_value(settings, *name);
            addStrings(value, keys);
            g_variant_unref(value);
        }
        g_strfreev(names);
        g_object_unref(settings);
        g_settings_schema_unref(schema);
    }
    if (m_glib->list) {
        for (const QByteArray &path : fromStrv(g_settings_get_strv(m_glib->list, kList))) {
            // Velto's own key must not count against it when add() chooses again.
            if (path == ownPath() || !validPath(path))
                continue;
            if (GSettings *custom = m_glib->open(kCustom, path)) {
                const QString n = normalized(takeString(g_settings_get_string(custom, "binding")));
                if (!n.isEmpty())
                    keys.insert(n);
                g_object_unref(custom);
            }
        }
    }
    return keys;
}

// Set up means three things at once: the list names the entry, the entry starts this very command,
// and its key can be parsed. The key is read afresh, so one the user changed in GNOME's settings
// is returned as it now is.
std::optional<DesktopShortcut::Bound> GnomeShortcut::bound() const
{
    if (!available() || !fromStrv(g_settings_get_strv(m_glib->list, kList)).contains(ownPath()))
        return std::nullopt;
    // An entry that starts another command (an older copy of Velto somewhere
    // else) would not reach this one: it counts as not set up.
    if (takeString(g_settings_get_string(m_glib->entry, "command")) != commandLine(m_options.command))
        return std::nullopt;
    const QString binding = takeString(g_settings_get_string(m_glib->entry, "binding"));
    if (normalized(binding).isEmpty())
        return std::nullopt;
    return Bound{binding, label(binding)};
}

DesktopShortcut::Outcome GnomeShortcut::add()
{
    if (!available())
        return {std::nullopt, QStringLiteral("This desktop has no GNOME keyboard shortcuts to add one to.")};
    // Leaves a working entry alone, with the key the user may have given it; adding twice changes
    // nothing.
    if (auto already = bound())
        return {already, {}};
    const QSet<QString> used = taken();
    // Both sides are normalized: if GNOME holds "<Alt><Super>d", the candidate "<Super><Alt>d" is
    // passed over and "<Control><Super>d" tried next.
    const auto free = std::find_if(m_options.candidates.cbegin(), m_options.candidates.cend(),
                                   [&](const QString &c) { return !used.contains(normalized(c)); });
    if (free == m_options.candidates.cend())
        return {std::nullopt, QStringLiteral("Every key Velto would use is taken. Add a shortcut that runs \"%1\" "
                                             "yourself in Settings, Keyboard, Keyboard Shortcuts.")
                                  .arg(commandLine(m_options.command))};
    // The entry first, then its place in the list: the settings daemon
    // reads an entry when the list names it.
    GSettings *e = m_glib->entry;
    // Stops at the first key that can't be written, and the list is then left as it was.
    const bool written = g_settings_set_string(e, "name", m_options.name.toUtf8().constData())
                         && g_settings_set_string(e, "command", commandLine(m_options.command).toUtf8().constData())
                         && g_settings_set_string(e, "binding", free->toUtf8().constData());
    // The list is read again just before it is written, and only added to.
    QByteArrayList paths = fromStrv(g_settings_get_strv(m_glib->list, kList));
    // Already true when the entry is listed but starts another command: it is rewritten in place,
    // not listed twice.
    bool listed = paths.contains(ownPath());
    if (written && !listed) {
        paths << ownPath();
        listed = writeList(m_glib->list, paths);
    }
    // Writes are queued; this waits until they have been handed to the backend.
    g_settings_sync();
    if (!written || !listed)
        return {std::nullopt, QStringLiteral("GNOME's keyboard settings could not be written.")};
    // Reads everything back instead of relying on the return values, so the key reported is the
    // one the settings hold.
    if (auto now = bound())
        return {now, {}};
    return {std::nullopt, QStringLiteral("GNOME did not keep the shortcut.")};
}

bool GnomeShortcut::remove()
{
    if (!available())
        return false;
    QByteArrayList paths = fromStrv(g_settings_get_strv(m_glib->list, kList));
    bool ok = true;
    // Drops duplicates of the path too. When it isn't listed, the list is not written and that
    // counts as success.
    if (paths.removeAll(ownPath()) > 0) {
        ok = writeList(m_glib->list, paths);
    }
    // Reset after the list has let go of the entry, the reverse of add(), so that a listed entry
    // is never left half empty. Done even if it wasn't listed, to clear leftovers.
    for (const char *key : {"name", "command", "binding"})
        g_settings_reset(m_glib->entry, key);
    g_settings_sync();
    return ok;
}

void GnomeShortcut::setChanged(std::function<void()> changed)
{
    // Replaces the callback before it; an empty function turns the notice off.
    m_changed = std::move(changed);
}

} // namespace Velto::Platform::Keys
