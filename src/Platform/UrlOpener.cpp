#include "Platform/UrlOpener.h"

#include <QtGui/QDesktopServices>

namespace Velto::Platform {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Velto::Platform
