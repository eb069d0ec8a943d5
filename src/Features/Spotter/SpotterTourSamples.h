#pragma once

#include "Features/Spotter/SpotterListenDemoModel.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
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
    /// Each {speaker, text}.
    Q_PROPERTY(QVariantList lines READ lineValues CONSTANT)
    Q_PROPERTY(QString suggestion READ suggestion CONSTANT)
    /// Each {symbol, text}, in the order shown.
    Q_PROPERTY(QVariantList badges READ badgeValues CONSTANT)
public:
    struct Badge {
        QString symbol;
        QString text;
    };

    using QObject::QObject;

    /// The ask demo's answer.
    static QString answer();
    /// The listen demo's conversation: "Me" is the microphone, "Them" this
    /// computer's sound.
    static QList<SpotterListenDemoModel::Line> lines();
    QVariantList lineValues() const;
    /// The listen demo's suggestion.
    static QString suggestion();
    /// The privacy demo's statements.
    static QList<Badge> badges();
    QVariantList badgeValues() const;
};

} // namespace Velto
