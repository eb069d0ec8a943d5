#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/SpotterDemoKit.h"
#include "Features/Spotter/SpotterLearnLook.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class SpotterController;

/// The guided tour card's view model: what SpotterLearnLook decides from the
/// controller's running tour and shortcut labels, and the card's buttons,
/// which only call the controller.
class SpotterTourModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the Spotter panel")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    /// Per step in tour order: 0 passed, 1 current, 2 to come.
    Q_PROPERTY(QList<int> marks READ marks NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY changed)
    Q_PROPERTY(QString bodyKey READ bodyKey NOTIFY changed)
    /// 0 none, 1 the key cap, 2 the check mark.
    Q_PROPERTY(int cue READ cue NOTIFY changed)
    Q_PROPERTY(QString press READ press NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool back READ back NOTIFY changed)
    Q_PROPERTY(QString mainTitle READ mainTitle NOTIFY changed)
    Q_PROPERTY(bool mainPrimary READ mainPrimary NOTIFY changed)
    Q_PROPERTY(int mainMinWidth READ mainMinWidth NOTIFY changed)
    /// What the step's demo needs from outside the card.
    Q_PROPERTY(Velto::SpotterDemoKit *kit READ kit CONSTANT)
    /// The welcome step's tiles (roles symbol, title, subtitle).
    Q_PROPERTY(QAbstractListModel *welcomeTiles READ welcomeTilesModel CONSTANT)
    /// The step boxes of the hide-and-show and move steps and how many are done.
    Q_PROPERTY(QStringList boxes READ boxes NOTIFY changed)
    Q_PROPERTY(int boxesDone READ boxesDone NOTIFY changed)
public:
    explicit SpotterTourModel(SpotterController *controller, QObject *parent = nullptr);

    const SpotterLearnLook &look() const { return m_look; }
    bool shown() const { return m_look.shown; }
    QList<int> marks() const;
    int step() const { return m_step; }
    int phase() const { return m_phase; }
    QString title() const { return m_look.title; }
    QString body() const { return m_look.body; }
    QString titleKey() const { return m_look.titleKey; }
    QString bodyKey() const { return m_look.bodyKey; }
    int cue() const { return int(m_look.cue); }
    QString press() const { return m_look.press; }
    QString caption() const { return m_look.caption; }
    bool back() const { return m_look.back; }
    QString mainTitle() const { return m_look.mainTitle; }
    bool mainPrimary() const { return m_look.mainPrimary; }
    int mainMinWidth() const { return m_look.mainMinWidth; }
    SpotterDemoKit *kit() const { return m_kit; }
    /// The controller the card reads; the modes and done demos read its
    /// modes and shortcuts.
    SpotterController *controller() const;
    QAbstractListModel *welcomeTilesModel() { return &m_welcomeTiles; }
    QStringList boxes() const { return m_look.boxes; }
    int boxesDone() const { return m_look.boxesDone; }

    /// The main button: the next step, or on the last one the tour's end.
    Q_INVOKABLE void pressMain();
    Q_INVOKABLE void pressBack();
    Q_INVOKABLE void skip();

signals:
    void changed();

private:
    void refresh();

    QPointer<SpotterController> m_controller;
    SpotterDemoKit *m_kit;
    SpotterLearnLook m_look;
    int m_step = -1;
    int m_phase = -1;
    RowsModel<SpotterLearnLook::Tile> m_welcomeTiles{{
        {"symbol", [](const SpotterLearnLook::Tile &t) { return QVariant(t.symbol); }},
        {"title", [](const SpotterLearnLook::Tile &t) { return QVariant(t.title); }},
        {"subtitle", [](const SpotterLearnLook::Tile &t) { return QVariant(t.subtitle); }},
    }};
};

} // namespace Velto
