#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform {

/// Starting the app when the user logs in.
class Autostart {
public:
    virtual ~Autostart() = default;
    /// Whether the app starts at login; read afresh on every call.
    virtual bool enabled() const = 0;
    /// Turns starting at login on or off; nullopt on success, else the reason.
    virtual std::optional<QString> enable() = 0;
    virtual std::optional<QString> disable() = 0;
};

/// An XDG autostart entry, "<config>/autostart/velto.desktop", that runs
/// `command` at login. On when the entry exists and is not hidden.
class XdgAutostart final : public Autostart {
public:
    /// `autostartDir`: $XDG_CONFIG_HOME/autostart; `command`: the program to run.
    XdgAutostart(QString autostartDir, QString command);
    static QString defaultAutostartDir();

    bool enabled() const override;
    std::optional<QString> enable() override;
    std::optional<QString> disable() override;

    QString entryPath() const;

    /// `arguments` as the value of a desktop entry's Exec key: an argument
    /// with a reserved character is quoted, with `"`, `` ` ``, `$` and `\`
    /// escaped inside; `%` is written `%%`; then the value's own string
    /// escapes apply (each backslash doubled again, line breaks and tabs
    /// written as `\n`, `\r`, `\t`).
    static QString execValue(const QStringList &arguments);

private:
    QString m_dir;
    QString m_command;
};

} // namespace Velto::Platform
