#include "Platform/Dialogs/OpenDialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace Velto::Platform {

std::optional<QList<QUrl>> FileOpenDialog::pickFiles(const QString &message, const QStringList &filters)
{
    QFileDialog dialog(QApplication::activeWindow(), message);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setNameFilters(filters);
    if (!m_native)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QList<QUrl> chosen;
    for (const QUrl &url : dialog.selectedUrls())
        if (url.isValid() && !url.isEmpty())
            chosen << url;
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace Velto::Platform
