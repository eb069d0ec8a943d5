#pragma once

// Pieces of the Linux desktop, private to this library.

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/WindowTexts.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <memory>
#include <optional>

namespace Velto::Platform::Accessibility::Internal {

/// Every accessibility call waits at most this long.
constexpr int callLimitMs = 250;

inline constexpr const char *accessibleIface = "org.a11y.atspi.Accessible";
inline constexpr const char *textIface = "org.a11y.atspi.Text";
inline constexpr const char *editableIface = "org.a11y.atspi.EditableText";
inline constexpr const char *actionIface = "org.a11y.atspi.Action";

/// The AtspiStateType bit of an active window.
inline constexpr int stateActive = 1;

/// Whether AtspiStateType `bit` is set in a state set's low word.
inline bool has(quint64 state, int bit)
{
    return (state >> bit) & 1u;
}

// What an application answers is read only when it has the type asked
// for: anything else is no answer (see Platform/DBusAnswer.h).

/// The element an AT-SPI (bus name, object path) structure `v` names; none
/// for the null object or a value of another type.
std::optional<ElementRef> refFrom(const QVariant &v);
/// The elements of an AT-SPI array of references (a reply's argument);
/// none when `v` is not such an array. Null objects are left out.
std::optional<QList<ElementRef>> refsFrom(const QVariant &v);
/// The state bits of an AT-SPI state set (two 32-bit words), from a
/// GetState answer; none for anything else.
std::optional<quint64> stateFrom(const QVariant &v);
/// An element's attributes (a{ss}), from a GetAttributes answer.
std::optional<QMap<QString, QString>> attributesFrom(const QVariant &v);
/// The value inside a D-Bus variant, or `v` itself.
QVariant unwrap(QVariant v);

/// Keeps the element that last reported gaining the focus. Lives on the
/// main thread; read from any.
class FocusTracker final : public QObject {
    Q_OBJECT
public:
    /// The element of the last focus event.
    std::optional<ElementRef> last() const;
    /// The focus last found by searching an application (bus name), for a
    /// cheap re-check before the next search.
    std::optional<ElementRef> found(const QString &busName) const;
    void remember(const ElementRef &element);

public Q_SLOTS:
    void onStateChanged(const QDBusMessage &message);
    void onFocus(const QDBusMessage &message);

private:
    mutable QMutex m_mutex;
    std::optional<ElementRef> m_last;
    QHash<QString, ElementRef> m_found;
};

/// AT-SPI over the accessibility bus.
class AtspiReader final : public Reader {
public:
    AtspiReader(QDBusConnection bus, FocusTracker &tracker) : m_bus(std::move(bus)), m_tracker(tracker) {}
    /// A new connection after the accessibility bus came (back); calls in
    /// flight finish on the old one.
    void setBus(const QDBusConnection &bus);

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
    /// Every showing text object inside the application's frame that covers
    /// `window`, level by level; none when the application or its frame
    /// can't be found.
    std::optional<QList<TextPiece>> windowTexts(const DesktopWindow &window);
    /// The element's place on the screen, in pixels.
    std::optional<QRect> extents(const ElementRef &element);

private:
    std::optional<QDBusMessage> call(const ElementRef &element, const char *interface, const char *method,
                                     const QVariantList &args = {});
    std::optional<QVariant> property(const ElementRef &element, const char *interface, const char *name);
    std::optional<QString> textRange(const ElementRef &element, qint64 startCp, qint64 endCp);
    std::optional<QStringList> interfaces(const ElementRef &element);
    /// The focused element under a window by the Collection interface.
    std::optional<ElementRef> collectionSearch(const ElementRef &window);

    QDBusConnection bus() const;

    mutable QMutex m_busMutex;
    QDBusConnection m_bus;
    FocusTracker &m_tracker;
    QMutex m_cacheMutex;
    QHash<QString, qint32> m_pids;            // bus name to process
    QHash<QString, QStringList> m_interfaces; // "bus path" to interfaces, which never change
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

/// The front application from the X server; none without X11. Keeps one
/// connection of its own; main thread. Under a window manager the answer is
/// kept until the server announces another active window, so a read while
/// nobody switches windows asks the server nothing.
class X11Front {
public:
    X11Front();
    ~X11Front();
    std::optional<Frontmost> read();
    /// The top-level windows, front to back: the window manager's stacking
    /// list, or the root's children when none runs. Only ordinary windows
    /// are named (process and application); the rest carry their process
    /// when they give one.
    QList<DesktopWindow> windows();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Velto::Platform::Accessibility::Internal
