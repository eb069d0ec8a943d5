#pragma once

#include "Features/Ask/AskKeyedRows.h"
#include "Features/Ask/AskViewKit.h"
#include "Features/Spotter/ProactiveCardsLook.h"
#include "Features/Spotter/ProactiveEngine.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>

namespace Velto {

/// The proactive cards' view model: the engine's cards as chips and answer
/// cards (ProactiveCardsLook), kept by card id so a card that changes is
/// redrawn in place, and the user's choices sent back to the engine with
/// the card's id. It keeps no state of its own beyond what it last read.
class ProactiveCardsModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProactiveCardsModel)
    QML_UNCREATABLE("made with the Spotter panel")
    /// One row per unopened offer: {id, label, help}.
    Q_PROPERTY(Velto::AskKeyedRows *offers READ offers CONSTANT)
    /// One row per answer card: {id, title, question, answer (0 working,
    /// 1 text, 2 failed), text, live, usedIt, pairs [{theyMightSay, youCouldSay}]}.
    Q_PROPERTY(Velto::AskKeyedRows *answers READ answers CONSTANT)
    /// What the answer text reveals itself by.
    Q_PROPERTY(Velto::AskViewKit *kit READ kit CONSTANT)
    Q_PROPERTY(QString workingText READ workingText CONSTANT)
    Q_PROPERTY(QString usedItHelp READ usedItHelp CONSTANT)
public:
    explicit ProactiveCardsModel(AskViewKit::Deps kit, QObject *parent = nullptr);

    /// Shows the cards of `engine` (none without one) and follows them.
    void setEngine(ProactiveEngine *engine);
    ProactiveEngine *engine() const { return m_engine; }
    const ProactiveCardsLook &look() const { return m_look; }

    AskKeyedRows *offers() { return &m_offers; }
    AskKeyedRows *answers() { return &m_answers; }
    AskViewKit *kit() { return &m_kit; }
    QString workingText() const { return ProactiveCardsLook::workingText(); }
    QString usedItHelp() const { return ProactiveCardsLook::usedItHelp(); }

    /// The offer chip's main area: the offer opens into an answer card.
    Q_INVOKABLE void open(const QString &id);
    /// "Used it": the card leaves, reported as used.
    Q_INVOKABLE void use(const QString &id);
    /// A close button: the card leaves, reported as not used.
    Q_INVOKABLE void dismiss(const QString &id);

signals:
    void changed();

private:
    void refresh();

    QPointer<ProactiveEngine> m_engine;
    QMetaObject::Connection m_cardsChanged;
    ProactiveCardsLook m_look;
    AskKeyedRows m_offers{QStringLiteral("id")};
    AskKeyedRows m_answers{QStringLiteral("id")};
    AskViewKit m_kit;
};

// The Ask types the cards' properties name, known to this module's types.
struct ProactiveKeyedRowsKnown {
    Q_GADGET
    QML_FOREIGN(Velto::AskKeyedRows)
    QML_ANONYMOUS
};
struct ProactiveViewKitKnown {
    Q_GADGET
    QML_FOREIGN(Velto::AskViewKit)
    QML_ANONYMOUS
};

} // namespace Velto
