#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// Rows of looks (maps) kept by a key field: a row whose key stays is
/// updated in place or moved, so its delegate, and whatever the delegate
/// keeps (a hover, an opened body), stays with it.
class AskKeyedRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { LookRole = Qt::UserRole + 1 };
    explicit AskKeyedRows(QString keyField, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_keyField(std::move(keyField))
    {
    }
    void setLooks(const QList<QVariantMap> &looks);
    const QList<QVariantMap> &looks() const { return m_looks; }
    int count() const { return int(m_looks.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{LookRole, "look"}}; }

signals:
    void countChanged();

private:
    QString keyOf(const QVariantMap &look) const { return look.value(m_keyField).toString(); }
    QString m_keyField;
    QList<QVariantMap> m_looks;
};

} // namespace Velto
