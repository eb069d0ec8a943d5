#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// Keycap texts for QML, by the key's raw value (unknown values read as
/// the default key).
class KeyCaps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit KeyCaps(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString label(const QString &key) const;
    /// What the keycap shows: its label, or "…" while waiting for a key.
    Q_INVOKABLE QString legend(const QString &key, bool recording) const;
};

} // namespace Velto
