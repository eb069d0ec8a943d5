#pragma once

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform {

/// The desktop's accessibility preference for motion. Main thread.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
public:
    using QObject::QObject;
    /// The user asked for less motion: animations hold still.
    bool reduceMotion() const { return m_reduceMotion; }

signals:
    void reduceMotionChanged();

protected:
    void setReduceMotion(bool reduce)
    {
        if (m_reduceMotion == reduce)
            return;
        m_reduceMotion = reduce;
        emit reduceMotionChanged();
    }

private:
    bool m_reduceMotion = false;
};

/// Reads the preference through the desktop's settings portal
/// (org.freedesktop.portal.Settings) and follows its changes: the
/// desktop-neutral "reduced motion" preference where the desktop offers it,
/// and GNOME's animations switched off, each mean reduce motion. Without a
/// portal the preference reads as full motion.
class PortalAppearance final : public Appearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QObject *parent = nullptr);
    /// A connection to a bus other than the session bus (tests).
    PortalAppearance(const QString &busAddress, QObject *parent);

private slots:
    void onSettingChanged(const QDBusMessage &signal);

private:
    void start(const QDBusConnection &bus);
    void read(const QDBusConnection &bus, const QString &ns, const QString &key);
    void apply(const QString &ns, const QString &key, const QVariant &value);

    bool m_reducedMotion = false;
    bool m_animationsOff = false;
};

} // namespace Velto::Platform
