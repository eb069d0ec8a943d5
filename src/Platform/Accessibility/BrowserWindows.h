#pragma once

// The web addresses of a browser's windows, for meeting rooms. Only each
// window's document address is read, never its title.

#include "Platform/Accessibility/Accessibility.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusMessage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Velto::Platform::Accessibility {

/// A browser's windows and their documents. The walk (firstDocument) is
/// shared; the conversations are the implementation's.
class BrowserWindows {
public:
    virtual ~BrowserWindows() = default;

    /// Whether other applications can be read: accessibility is on. Cheap;
    /// any thread.
    virtual bool accessibilityOn() = 0;

    /// Reads the active window of `pid`'s application, then at most
    /// `maxListed` of its listed windows, each window once, and gives the
    /// first document address `accept` takes. None without trust. Any
    /// thread, one probe at a time.
    std::optional<QString> firstDocument(qint32 pid, const std::function<bool(const QString &)> &accept,
                                         int maxListed = 12);

protected:
    /// A probe begins (the implementation may reset what it learnt of a
    /// stalling peer).
    virtual void beginProbe() {}
    virtual std::optional<ElementRef> application(qint32 pid) = 0;
    virtual std::optional<ElementRef> activeWindow(const ElementRef &app) = 0;
    /// The application's windows in its own order, at most `max`.
    virtual QList<ElementRef> windows(const ElementRef &app, int max) = 0;
    /// The address of the web document shown in `window`.
    virtual std::optional<QString> documentAddress(const ElementRef &window) = 0;

private:
    std::mutex m_probe;
};

/// AT-SPI over a connection of its own to the accessibility bus. Every call
/// waits at most 250 ms, and a browser that lets one call run out is left
/// for the rest of the probe. Trust is org.a11y.Status IsEnabled on the
/// session bus, read once and then followed by its change signal; this
/// class never turns it on.
///
/// The document address is the document's "DocURL" attribute (Firefox,
/// and Chromium-based browsers with their accessibility on), else its
/// "URI" attribute, else the "url" object attribute some toolkits give.
class AtspiBrowserWindows final : public QObject, public BrowserWindows {
    Q_OBJECT
public:
    /// On the main thread (the change signal is received there).
    explicit AtspiBrowserWindows(QObject *parent = nullptr);
    ~AtspiBrowserWindows() override;

    bool accessibilityOn() override;

protected:
    void beginProbe() override;
    std::optional<ElementRef> application(qint32 pid) override;
    std::optional<ElementRef> activeWindow(const ElementRef &app) override;
    QList<ElementRef> windows(const ElementRef &app, int max) override;
    std::optional<QString> documentAddress(const ElementRef &window) override;

private Q_SLOTS:
    void onStatusChanged(const QDBusMessage &signal);

private:
    struct Private;
    std::unique_ptr<Private> d;
    std::atomic<bool> m_enabled{false};
};

} // namespace Velto::Platform::Accessibility
