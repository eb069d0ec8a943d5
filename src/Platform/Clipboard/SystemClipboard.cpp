#include "Platform/Clipboard/SystemClipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace Velto::Platform {

void SystemClipboard::setPlainText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // A fresh item with the text alone, so nothing copied before lingers in
    // another format.
    auto *data = new QMimeData;
    data->setText(text);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

} // namespace Velto::Platform
