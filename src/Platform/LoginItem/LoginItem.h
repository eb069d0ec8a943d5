#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform {

/// Starting the app when the user logs in.
class LoginItem {
public:
    enum class Status { enabled, notRegistered, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    /// Read afresh on every call; only `enabled` counts as on.
    virtual Status status() const = 0;
    /// Turns starting at login on; nullopt on success, else the reason.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
};

/// An XDG autostart entry, "<config>/autostart/velto.desktop", that runs
/// `command` at login. On when the entry exists and is not hidden.
class XdgAutostartLoginItem final : public LoginItem {
public:
    /// `autostartDir`: $XDG_CONFIG_HOME/autostart; `command`: the program to run.
    XdgAutostartLoginItem(QString autostartDir, QString command);
    static QString defaultAutostartDir();

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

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
