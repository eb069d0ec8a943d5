#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform {

struct OsVersion {
    QString name; ///< "Linux", or the distribution's pretty name where known
    int major = 0;
    int minor = 0;
    int patch = 0;
};

/// What the process was started with: environment variables, launch
/// arguments and the system it runs on.
class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<QString> variable(const QString &name) const = 0;
    /// All arguments, the program first.
    virtual QStringList arguments() const = 0;
    virtual OsVersion osVersion() const = 0;
};

class ProcessEnvironment final : public Environment {
public:
    std::optional<QString> variable(const QString &name) const override;
    QStringList arguments() const override;
    OsVersion osVersion() const override;
};

} // namespace Velto::Platform
