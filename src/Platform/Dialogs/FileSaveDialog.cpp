/*
 * Asks for a path to save to, through the desktop portal first and through QFileDialog when the
 * portal gives no answer at all. Writing is a separate step, left to writeFileAtomically().
 */
#include "Platform/Dialogs/FileSaveDialog.h"

#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <memory>

namespace Velto::Platform {

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return !saveFile(path, bytes);
}

std::optional<QString> FileSaveDialog::askSavePath(const QString &suggestedName, const QString &extension)
{
    const QString folder = m_options.folder.isEmpty() ? documentsFolder() : m_options.folder;
    const QString pattern = QStringLiteral("*.") + extension;
    // "md" gives "Markdown (*.md)"; another extension such as "txt" gives the bare pattern
    // "*.txt".
    const QString filter = extension == u"md" ? QStringLiteral("Markdown (%1)").arg(pattern) : pattern;
    const QString suffix = u'.' + extension;

    if (m_options.native) {
        auto portal = m_options.portalBus.isEmpty() ? std::make_unique<PortalFileChooser>()
                                                    : std::make_unique<PortalFileChooser>(m_options.portalBus);
        if (const auto answer = portal->saveFile(QStringLiteral("Save"), suggestedName, filter, folder)) {
            // The portal did answer here, so a cancelled dialog, an empty list or a URL that is no
            // local file ends the request instead of opening a second dialog.
            if (!*answer || (*answer)->isEmpty() || !(*answer)->constFirst().isLocalFile())
                return std::nullopt;
            QString path = (*answer)->constFirst().toLocalFile();
            if (path.isEmpty())
                return std::nullopt;
            // Only a name without a dot gets the suffix: for "md", "notes" becomes "notes.md",
            // while "notes.txt" stays.
            if (!QFileInfo(path).fileName().contains(u'.'))
                path += suffix;
            return path;
        }
    }

    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(folder);
    dialog.setNameFilter(filter);
    // On this path Qt adds the extension to a name that has none.
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(suggestedName);
    if (!m_options.native)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace Velto::Platform
