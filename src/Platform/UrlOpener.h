#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

namespace Velto::Platform {

/// Opens web pages in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// Hands the URL to the desktop; false when nothing could open it.
    virtual bool open(const QUrl &url) = 0;
    /// Hands the URL to the desktop and answers once the desktop has said
    /// whether anything opened it; by default, open()'s answer.
    virtual QCoro::Task<bool> openChecked(QUrl url) { co_return open(url); }

    /// An address from outside (a service, another app) as a web page to
    /// open: http or https with a host; none for any other scheme, so such a
    /// text never reaches a file or program handler.
    static std::optional<QUrl> webAddress(const QString &text);
    /// Opens `url` through openChecked() only when it is such a web page;
    /// false at once, nothing run, for anything else.
    QCoro::Task<bool> openWeb(QUrl url);
};

/// The desktop's opener, xdg-open. Its start alone says nothing (it fails
/// later when no browser is there), so openChecked() waits for its answer.
class DesktopUrlOpener final : public UrlOpener {
public:
    /// An xdg-open still running after this has handed the page to a
    /// browser that stays in the foreground.
    static constexpr std::chrono::milliseconds kAnswerWait{8000};

    bool open(const QUrl &url) override;
    QCoro::Task<bool> openChecked(QUrl url) override;
};

} // namespace Velto::Platform
