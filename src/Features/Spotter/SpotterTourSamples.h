#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/SpotterListenDemoModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The fixed sample content the tour card hands its demos: one pretend
/// meeting (a launch moved to May 4 for a security review, and a beta list
/// to offer) and the privacy step's statements. Nothing here is read from
/// the screen, heard or sent.
class SpotterTourSamples : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString answer READ answer CONSTANT)
    /// The conversation (roles speaker, text).
    Q_PROPERTY(QAbstractListModel *lines READ linesModel CONSTANT)
    Q_PROPERTY(QString suggestion READ suggestion CONSTANT)
    /// The privacy statements in the order shown (roles symbol, text).
    Q_PROPERTY(QAbstractListModel *badges READ badgesModel CONSTANT)
public:
    struct Badge {
        QString symbol;
        QString text;
        bool operator==(const Badge &) const = default;
    };

    explicit SpotterTourSamples(QObject *parent = nullptr);

    /// The ask demo's answer.
    static QString answer();
    /// The listen demo's conversation: "Me" is the microphone, "Them" this
    /// computer's sound.
    static QList<SpotterListenDemoModel::Line> lines();
    QAbstractListModel *linesModel() { return &m_lines; }
    /// The listen demo's suggestion.
    static QString suggestion();
    /// The privacy demo's statements.
    static QList<Badge> badges();
    QAbstractListModel *badgesModel() { return &m_badges; }

private:
    RowsModel<SpotterListenDemoModel::Line> m_lines{{
        {"speaker", [](const SpotterListenDemoModel::Line &l) { return QVariant(l.speaker); }},
        {"text", [](const SpotterListenDemoModel::Line &l) { return QVariant(l.text); }},
    }};
    RowsModel<Badge> m_badges{{
        {"symbol", [](const Badge &b) { return QVariant(b.symbol); }},
        {"text", [](const Badge &b) { return QVariant(b.text); }},
    }};
};

} // namespace Velto
