#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/ProactiveCardsModel.h"
#include "Features/Spotter/SpotterLook.h"
#include "Features/Spotter/SpotterTourModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class SpotterController;

/// The floating panel's view model: what the pill and the card show, as
/// SpotterLook decides it from the controller's state, and the calls the
/// panel's controls make.
class SpotterPanelModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpotterModel)
    QML_UNCREATABLE("made with the Spotter panel")
    /// 0 no card, 1 the guided tour, 2 the working area.
    Q_PROPERTY(int card READ card NOTIFY changed)
    Q_PROPERTY(QString modeName READ modeName NOTIFY changed)
    Q_PROPERTY(bool listenButton READ listenButton NOTIFY changed)
    Q_PROPERTY(QString listenTitle READ listenTitle NOTIFY changed)
    Q_PROPERTY(bool listenAccent READ listenAccent NOTIFY changed)
    Q_PROPERTY(QString listenHelp READ listenHelp NOTIFY changed)
    Q_PROPERTY(bool liveDot READ liveDot NOTIFY changed)
    Q_PROPERTY(QString liveHelp READ liveHelp CONSTANT)
    Q_PROPERTY(bool openUp READ openUp NOTIFY changed)
    Q_PROPERTY(QString openHelp READ openHelp NOTIFY changed)
    Q_PROPERTY(QString keycap READ keycap NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool stopButton READ stopButton NOTIFY changed)
    Q_PROPERTY(QString askTitle READ askTitle NOTIFY changed)
    Q_PROPERTY(QString earsError READ earsError NOTIFY changed)
    /// 0 the idle line, 1 the exchange, 2 nothing.
    Q_PROPERTY(int answerKind READ answerKind NOTIFY changed)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    /// 0 nothing, 1 working (an orb and the words), 2 failed.
    Q_PROPERTY(int statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool answerShown READ answerShown NOTIFY changed)
    Q_PROPERTY(QString answer READ answer NOTIFY changed)
    Q_PROPERTY(bool strip READ strip NOTIFY changed)
    /// The strip's lines (roles label, text).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    // The proactive mode's switch (in the card) and mark (in the pill).
    Q_PROPERTY(bool proactiveSwitch READ proactiveSwitch NOTIFY changed)
    Q_PROPERTY(bool proactiveOn READ proactiveOn NOTIFY changed)
    Q_PROPERTY(QString proactiveState READ proactiveState NOTIFY changed)
    Q_PROPERTY(QString proactiveProblem READ proactiveProblem NOTIFY changed)
    /// 0 nothing, 1 the spark alone, 2 the button with the count of cards.
    Q_PROPERTY(int mark READ mark NOTIFY changed)
    Q_PROPERTY(QString markText READ markText NOTIFY changed)
    /// The proactive cards in the working area, and the greatest height of
    /// their answer list (negative: none, they fill the card).
    Q_PROPERTY(bool cardsShown READ cardsShown NOTIFY changed)
    Q_PROPERTY(qreal cardsCap READ cardsCap NOTIFY changed)
    Q_PROPERTY(Velto::ProactiveCardsModel *proactiveCards READ proactiveCards CONSTANT)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(int focusToken READ focusToken NOTIFY focusTokenChanged)
    /// The guided tour's card, drawn in the card's place while a tour runs.
    Q_PROPERTY(SpotterTourModel *tour READ tour CONSTANT)
public:
    /// The height the cards' answer list is held to while an exchange shows.
    static constexpr qreal cardsCapHeight = 200;

    explicit SpotterPanelModel(SpotterController *controller, QObject *parent = nullptr);
    /// `kit` gives the cards' answer text its clock (for the reveal), its
    /// clipboard and its link opener.
    SpotterPanelModel(SpotterController *controller, AskViewKit::Deps kit, QObject *parent = nullptr);

    /// What the controller's state gives the view now.
    SpotterFacts facts() const;
    const SpotterLook &look() const { return m_look; }

    int card() const { return int(m_look.card); }
    QString modeName() const { return m_modeName; }
    bool listenButton() const { return m_look.listenButton; }
    QString listenTitle() const { return m_look.listenTitle; }
    bool listenAccent() const { return m_look.listenAccent; }
    QString listenHelp() const { return m_look.listenHelp; }
    bool liveDot() const { return m_look.liveDot; }
    QString liveHelp() const { return SpotterLook::liveHelp(); }
    bool openUp() const { return m_look.openUp; }
    QString openHelp() const { return m_look.openHelp; }
    QString keycap() const { return m_look.keycap; }
    QString placeholder() const { return m_look.placeholder; }
    bool stopButton() const { return m_look.stopButton; }
    QString askTitle() const { return m_look.askTitle; }
    QString earsError() const { return m_look.earsError; }
    int answerKind() const { return int(m_look.answer); }
    QString emptyLine() const { return m_look.emptyLine; }
    QString header() const { return m_look.header; }
    QStringList chips() const { return m_look.chips; }
    int statusKind() const { return int(m_look.status); }
    QString statusText() const { return m_look.statusText; }
    bool answerShown() const { return m_look.answerText; }
    QString answer() const { return m_answer; }
    bool strip() const { return m_look.strip; }
    const QList<SpotterStripRow> &rows() const { return m_look.rows; }
    QAbstractListModel *rowsModel() { return &m_rows; }
    bool proactiveSwitch() const { return m_look.proactiveSwitch; }
    bool proactiveOn() const { return m_look.proactiveOn; }
    QString proactiveState() const { return m_look.proactiveState; }
    QString proactiveProblem() const { return m_look.proactiveProblem; }
    int mark() const { return int(m_look.mark); }
    QString markText() const { return m_look.markText; }
    bool cardsShown() const { return m_look.cards; }
    qreal cardsCap() const { return m_look.cardsCapped ? cardsCapHeight : -1; }
    ProactiveCardsModel *proactiveCards() const { return m_cards; }
    QString input() const;
    void setInput(const QString &input);
    int focusToken() const;
    SpotterTourModel *tour() const { return m_tour; }

    /// The mode menu's rows: {id, name, checked}, in the modes' order.
    Q_INVOKABLE QVariantList modeRows() const;
    Q_INVOKABLE void selectMode(const QString &id);
    Q_INVOKABLE void editModes();
    Q_INVOKABLE void toggleOpen();
    Q_INVOKABLE void ask();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void hide();
    /// The open panel's content is this tall (the pill, the gap and the
    /// card as laid out): the panel's window follows it.
    Q_INVOKABLE void contentHeight(qreal height);
    /// Asks the engine for the other position; the switch keeps showing
    /// what the engine says.
    Q_INVOKABLE void setProactiveOn(bool on);
    /// The mark's button: opens the panel to its cards, leaving the focus
    /// where it is.
    Q_INVOKABLE void openCards();
    /// Listen or Stop in the pill.
    Q_INVOKABLE void toggleListening();

signals:
    void changed();
    void inputChanged();
    void focusTokenChanged();
    /// Scroll the answer by `dy` (down positive).
    void scrollRequested(qreal dy);

private:
    void refresh();
    void watchProactive();

    QPointer<SpotterController> m_controller;
    SpotterLook m_look;
    QString m_modeName;
    QString m_answer;
    QMetaObject::Connection m_proactiveOn, m_proactiveCards, m_proactiveProblem;
    RowsModel<SpotterStripRow> m_rows{{
        {"label", [](const SpotterStripRow &r) { return QVariant(r.label); }},
        {"text", [](const SpotterStripRow &r) { return QVariant(r.text); }},
    }};
    SpotterTourModel *m_tour;
    ProactiveCardsModel *m_cards;
};

} // namespace Velto
