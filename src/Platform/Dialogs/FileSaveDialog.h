#pragma once

#include "Platform/Dialogs/PortalFileChooser.h"
#include "Platform/Dialogs/SaveDialog.h"

namespace Velto::Platform {

/// The desktop's save dialog: the file-chooser portal where one runs, else
/// the platform's dialog through QFileDialog. Starts in the user's
/// Documents folder; a name typed without the extension gets it.
class FileSaveDialog final : public SaveDialog {
public:
    /// `nativeDialog` false forces Qt's own dialog (tests drive that one).
    explicit FileSaveDialog(bool nativeDialog = true) : m_options{nativeDialog, {}, {}} {}
    explicit FileSaveDialog(ChooserOptions options) : m_options(std::move(options)) {}
    std::optional<QString> askSavePath(const QString &suggestedName, const QString &extension) override;

private:
    ChooserOptions m_options;
};

} // namespace Velto::Platform
