#pragma once

#include "Features/Dictation/Foundation/DictationLog.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class UserDefaults;
}

/// The system's own action on the fn key, turned off ("held") while fn is
/// the dictation key and put back afterwards. The action that was in force
/// is remembered in the user defaults, so a restart still restores it.
/// Linux has no system fn action: the live system reads "nothing" and
/// cannot write, so nothing is ever held there.
class FnKeyUsage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dictation controller owns the one fn-key usage.")
    Q_PROPERTY(int current READ currentValue NOTIFY currentChanged)
    Q_PROPERTY(int heldFrom READ heldFromValue NOTIFY heldFromChanged)
public:
    enum class Usage { nothing = 0, inputSource = 1, emoji = 2, appleDictation = 3 };
    static std::optional<Usage> usage(qint64 raw);

    /// How the system setting is read and written; `write` is empty when it
    /// cannot be set.
    struct System {
        std::function<int()> read;
        std::function<void(int)> write;
        static System live();
    };

    static inline const QString storeKey = QStringLiteral("fnUsageBeforeVelto");

    /// `log` is the dictation log (none: no lines).
    FnKeyUsage(System system, Platform::UserDefaults &store, QObject *parent = nullptr,
               DictationLog *log = nullptr);

    Usage current() const { return m_current; }
    std::optional<Usage> heldFrom() const { return m_heldFrom; }
    bool canWrite() const { return bool(m_system.write); }
    int currentValue() const { return int(m_current); }
    int heldFromValue() const { return m_heldFrom ? int(*m_heldFrom) : -1; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void hold(bool force);
    Q_INVOKABLE void release();

signals:
    void currentChanged();
    void heldFromChanged();

private:
    std::optional<qint64> remembered() const;

    System m_system;
    Platform::UserDefaults &m_store;
    DictationLog *m_log;
    Usage m_current = Usage::nothing;
    std::optional<Usage> m_heldFrom;
};

} // namespace Velto
