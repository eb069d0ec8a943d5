#pragma once

#include "Platform/Dialogs/SaveDialog.h"

namespace Velto::Platform {

/// The desktop's save dialog through QFileDialog (the file-chooser portal
/// where Qt uses one). Starts in the user's documents folder and lets the
/// user make folders; a name typed without the extension gets it.
class FileSaveDialog final : public SaveDialog {
public:
    /// `nativeDialog` false forces Qt's own dialog (tests drive that one).
    explicit FileSaveDialog(bool nativeDialog = true) : m_native(nativeDialog) {}
    std::optional<QString> askSavePath(const QString &suggestedName, const QString &extension) override;

private:
    bool m_native;
};

} // namespace Velto::Platform
