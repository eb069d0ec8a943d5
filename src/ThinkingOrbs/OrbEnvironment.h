#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

namespace Velto::Orbs {

/// Pauses every orb beneath an item, the way a view hands a setting down to
/// everything inside it: `Item { OrbEnvironment.paused: !page.active }`.
/// The nearest ancestor that sets the value decides, so an inner item can
/// set it back to false for its own subtree.
class OrbEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use it as an attached property: OrbEnvironment.paused")
    QML_ATTACHED(OrbEnvironment)
    Q_PROPERTY(bool paused READ paused WRITE setPaused RESET resetPaused NOTIFY pausedChanged)

public:
    explicit OrbEnvironment(QObject *parent = nullptr);
    static OrbEnvironment *qmlAttachedProperties(QObject *object);

    bool paused() const { return m_paused.value_or(false); }
    void setPaused(bool paused);
    void resetPaused();

    /// Whether the nearest ancestor of `item` (itself included) that sets
    /// the value sets it to true.
    static bool pausedAt(const QQuickItem *item);

    /// The object every orb listens to: it emits anyChanged() whenever any
    /// item's value changes.
    static OrbEnvironment *notifier();

signals:
    void pausedChanged();
    void anyChanged();

private:
    std::optional<bool> m_paused;
};

} // namespace Velto::Orbs
