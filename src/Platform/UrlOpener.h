#pragma once

#include <QtCore/QUrl>

namespace Velto::Platform {

/// Opens web pages in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// Hands the URL to the desktop; false when nothing could open it.
    virtual bool open(const QUrl &url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

} // namespace Velto::Platform
