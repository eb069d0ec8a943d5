#pragma once

// Pieces of the Linux desktop, private to this library.

#include "Platform/Accessibility/Accessibility.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace Velto::Platform::Accessibility::Internal {

/// Every accessibility call waits at most this long.
constexpr int callLimitMs = 250;

/// Keeps the element that last reported gaining the focus. Lives on the
/// main thread; read from any.
class FocusTracker final : public QObject {
    Q_OBJECT
public:
    std::optional<ElementRef> last() const;

public Q_SLOTS:
    void onStateChanged(const QDBusMessage &message);
    void onFocus(const QDBusMessage &message);

private:
    mutable QMutex m_mutex;
    std::optional<ElementRef> m_last;
};

/// AT-SPI over the accessibility bus.
class AtspiReader final : public Reader {
public:
    AtspiReader(QDBusConnection bus, const FocusTracker &tracker) : m_bus(std::move(bus)), m_tracker(tracker) {}

    std::optional<ElementRef> applicationElement(qint32 pid) override;
    std::optional<ElementRef> focusedWindow(const ElementRef &app) override;
    std::optional<ElementRef> focusedElement() override;
    std::optional<ElementRef> focusedElementOf(const ElementRef &app) override;
    std::optional<QString> text(const ElementRef &element, Attribute attribute) override;
    QStringList domClassList(const ElementRef &element) override;
    std::optional<ElementRef> parent(const ElementRef &element) override;
    std::optional<TextRange> selectedRange(const ElementRef &element) override;
    bool isSettable(const ElementRef &element, Settable what) override;
    std::optional<qint64> characterCount(const ElementRef &element) override;
    std::optional<QString> stringForRange(const ElementRef &element, TextRange range) override;

    /// The process behind a bus name.
    std::optional<qint32> pidOf(const QString &busName);
    /// The state bits of an element (two 32-bit words).
    std::optional<quint64> state(const ElementRef &element);
    std::optional<QList<ElementRef>> children(const ElementRef &element);

private:
    std::optional<QDBusMessage> call(const ElementRef &element, const char *interface, const char *method,
                                     const QVariantList &args = {});
    std::optional<QVariant> property(const ElementRef &element, const char *interface, const char *name);
    std::optional<QString> textRange(const ElementRef &element, qint64 startCp, qint64 endCp);

    QDBusConnection m_bus;
    const FocusTracker &m_tracker;
    QMutex m_pidMutex;
    QHash<QString, qint32> m_pids;
};

/// This process's own windows, through QAccessible; main thread only.
class OwnReader final : public Reader {
public:
    std::optional<ElementRef> applicationElement(qint32 pid) override;
    std::optional<ElementRef> focusedWindow(const ElementRef &app) override;
    std::optional<ElementRef> focusedElement() override;
    std::optional<ElementRef> focusedElementOf(const ElementRef &app) override;
    std::optional<QString> text(const ElementRef &element, Attribute attribute) override;
    QStringList domClassList(const ElementRef &) override { return {}; }
    std::optional<ElementRef> parent(const ElementRef &element) override;
    std::optional<TextRange> selectedRange(const ElementRef &element) override;
    bool isSettable(const ElementRef &element, Settable what) override;
    std::optional<qint64> characterCount(const ElementRef &element) override;
    std::optional<QString> stringForRange(const ElementRef &element, TextRange range) override;
};

/// The front application from the X server; none without X11.
std::optional<Frontmost> x11Frontmost();

} // namespace Velto::Platform::Accessibility::Internal
