#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Ask/AskComposer.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskViewKit.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velto {

class AskStore;
class AudioPlayer;
class NoteDetailPage;
class NotesPageHost;

/// The Ask column beside an opened note: one chat about that note, kept in
/// the Ask store under "note:" + its id, so it outlives the column. What the
/// column shows (chat or placeholder by the note's state, header buttons,
/// turns with their task rows and cited moments) and what its actions do
/// are decided here; the note page plays and opens notes.
class NoteAskColumnModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The note page the column stands on (NoteDetailPage).
    Q_PROPERTY(QObject *page READ pageObject WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(Velto::AskViewKit *kit READ kit NOTIFY pageChanged)
    Q_PROPERTY(Velto::AskComposer *composer READ composer CONSTANT)
    Q_PROPERTY(Velto::AskTurnsModel *turns READ turns CONSTANT)
    Q_PROPERTY(QString noteKey READ noteKey NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    /// "chat", "processing" or "failed".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QVariantMap placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(bool openShown READ openShown NOTIFY changed)
    Q_PROPERTY(bool newShown READ newShown NOTIFY changed)
    /// The note's starters (roles symbol, label, prompt).
    Q_PROPERTY(QAbstractListModel *starters READ startersModel CONSTANT)
    /// Changes whenever the shared player does: capsules read it to redraw.
    Q_PROPERTY(int playerTick READ playerTick NOTIFY playerChanged)
public:
    explicit NoteAskColumnModel(QObject *parent = nullptr);
    ~NoteAskColumnModel() override;

    QObject *pageObject() const;
    void setPage(QObject *page);
    AskViewKit *kit() const { return m_kit.get(); }
    AskComposer *composer() { return &m_composer; }
    AskTurnsModel *turns() { return &m_turns; }
    QString noteId() const;
    QString noteKey() const;
    QString title() const;
    QString content() const;
    QVariantMap placeholder() const;
    bool empty() const;
    bool asking() const;
    bool openShown() const;
    bool newShown() const;
    QAbstractListModel *startersModel() { return &m_starters; }
    int playerTick() const { return m_playerTick; }

    /// The composer's send: the trimmed draft, unless blank or answering.
    Q_INVOKABLE void send();
    Q_INVOKABLE void stop();
    /// A note starter: its prompt is asked at once; the draft stays.
    Q_INVOKABLE void pick(const QString &prompt);
    Q_INVOKABLE void edit(const QString &question);
    Q_INVOKABLE void again(const QString &turnId);
    /// A citation in a turn: this note's moment plays, another note opens.
    Q_INVOKABLE void cite(int number, const QString &turnId);
    /// A capsule: this note plays from its moment, another opens at it (-1: none).
    Q_INVOKABLE void openMoment(const QString &noteId, double moment);
    Q_INVOKABLE void toggleTask(const QString &turnId, int row);
    /// Open in Ask Velto: the Ask page loads the saved conversation by id.
    Q_INVOKABLE void openInAsk();
    Q_INVOKABLE void newConversation();
    /// Whether a capsule plays now (see AskPageRules::momentPlaying).
    Q_INVOKABLE bool playing(const QString &noteId, double moment) const;
    /// A focus request made before the column showed: taken now.
    Q_INVOKABLE void takeFocusRequest();
    /// The column left the screen: its box no longer holds the focus.
    Q_INVOKABLE void leave();

signals:
    void pageChanged();
    void changed();
    void playerChanged();
    /// Play this note from `ms`.
    void playAsked(qint64 ms);
    /// Open another note, at `ms` when it is a number.
    void openAsked(const QString &noteId, const QVariant &ms);

private:
    AskStore *store() const;
    AudioPlayer *player() const;
    void refresh();
    void connectPage();
    std::optional<AskTurn> turn(const QString &id) const;

    QPointer<NoteDetailPage> m_page;
    /// The host the store, player and key were taken from.
    QPointer<NotesPageHost> m_connectedHost;
    std::unique_ptr<AskViewKit> m_kit;
    AskComposer m_composer;
    AskTurnsModel m_turns;
    AskViews::ClockLabels m_clocks;
    int m_playerTick = 0;
    QList<QMetaObject::Connection> m_links;
    RowsModel<AskStarter> m_starters{{
        {"symbol", [](const AskStarter &s) { return QVariant(s.symbol); }},
        {"label", [](const AskStarter &s) { return QVariant(s.label); }},
        {"prompt", [](const AskStarter &s) { return QVariant(s.prompt); }},
    }};
};

} // namespace Velto
