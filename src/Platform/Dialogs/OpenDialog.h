#pragma once

#include "Platform/Dialogs/PortalFileChooser.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace Velto::Platform {

/// Asks the user for files to open. Modal: the call returns when the user
/// answers. Runs on the main thread.
class OpenDialog {
public:
    virtual ~OpenDialog() = default;
    /// Several files, never folders; `filters` are name filters ("Text
    /// (*.txt *.md)"), `message` tells what may be chosen. The chosen files,
    /// or nullopt when the user cancels.
    virtual std::optional<QList<QUrl>> pickFiles(const QString &message, const QStringList &filters) = 0;
};

/// The desktop's open dialog: the file-chooser portal where one runs, else
/// the platform's dialog through QFileDialog. Starts in the user's
/// Documents folder.
class FileOpenDialog final : public OpenDialog {
public:
    /// `nativeDialog` false forces Qt's own dialog (tests drive that one).
    explicit FileOpenDialog(bool nativeDialog = true) : m_options{nativeDialog, {}, {}} {}
    explicit FileOpenDialog(ChooserOptions options) : m_options(std::move(options)) {}
    std::optional<QList<QUrl>> pickFiles(const QString &message, const QStringList &filters) override;

private:
    ChooserOptions m_options;
};

} // namespace Velto::Platform
