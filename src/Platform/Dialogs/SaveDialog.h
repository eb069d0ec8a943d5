#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace Velto::Platform {

/// Asks the user where to save a file. Modal: the call returns when the user
/// answers. Runs on the main thread.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    /// `suggestedName` fills the name field; `extension` (no dot, "md") is
    /// the one file type offered. The chosen path, or nullopt when the user
    /// cancels or the dialog gives no path.
    virtual std::optional<QString> askSavePath(const QString &suggestedName, const QString &extension) = 0;
};

/// Writes `bytes` to `path` as a whole or not at all: the old file (if any)
/// stays untouched until the new one is complete. False on any failure.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace Velto::Platform
