#pragma once

#include "Features/Notes/People.h"
#include "Models/NoteDetail.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace Velto {

/// Texts the note's views show, worked out here rather than in QML.
class NoteViewTexts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NoteTexts)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString initials(const QString &name) { return speakerInitials(name); }
    Q_INVOKABLE static QString turnCount(int turns) { return turnCountText(turns); }
};

/// The people row's list: one {name, turns, isYou} per person, in order.
QVariantList peopleRows(const QList<Speaking> &people);

/// Places its children in lines left to right (see FlowLayout). Its
/// implicit width is the one-line width, trailing spacing included; its
/// implicit height follows the width it is given. Repeaters and hidden
/// children take no place.
class FlowLayoutItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowLayout)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    explicit FlowLayoutItem(QQuickItem *parent = nullptr);
    qreal spacing() const { return m_flow.spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;
    void updatePolish() override;

private:
    QList<QQuickItem *> children() const;
    FlowLayout m_flow;
};

} // namespace Velto
