#include "Platform/Dialogs/FileSaveDialog.h"

#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace Velto::Platform {

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return !saveFile(path, bytes);
}

std::optional<QString> FileSaveDialog::askSavePath(const QString &suggestedName, const QString &extension)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(folder);
    const QString pattern = QStringLiteral("*.") + extension;
    dialog.setNameFilter(extension == u"md" ? QStringLiteral("Markdown (%1)").arg(pattern) : pattern);
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(suggestedName);
    if (!m_native)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace Velto::Platform
