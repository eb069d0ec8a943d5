/*
 * Asks for files through the desktop portal first, and through QFileDialog when the portal can't
 * serve the request. A portal answer is final even when nothing was chosen: its nullopt goes to
 * the caller and no second dialog opens. With `native` off the portal is skipped too.
 */
#include "Platform/Dialogs/OpenDialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <memory>

namespace Velto::Platform {

std::optional<QList<QUrl>> FileOpenDialog::pickFiles(const QString &message, const QStringList &filters)
{
    const QString folder = m_options.folder.isEmpty() ? documentsFolder() : m_options.folder;
    if (m_options.native) {
        auto portal = m_options.portalBus.isEmpty() ? std::make_unique<PortalFileChooser>()
                                                    : std::make_unique<PortalFileChooser>(m_options.portalBus);
        if (const auto answer = portal->openFiles(message, filters, folder))
            return *answer;
    }
    QFileDialog dialog(QApplication::activeWindow(), message);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(folder);
    dialog.setNameFilters(filters);
    if (!m_options.native)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Invalid and empty URLs are dropped; if none remain, the result is the same as a cancelled
    // dialog.
    QList<QUrl> chosen;
    for (const QUrl &url : dialog.selectedUrls())
        if (url.isValid() && !url.isEmpty())
            chosen << url;
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace Velto::Platform
