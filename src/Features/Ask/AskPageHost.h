#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Rows/RowsModel.h"
#include "Features/Ask/AskComposer.h"
#include "Features/Ask/AskConversationsModel.h"
#include "Features/Ask/AskDeskModel.h"
#include "Features/Ask/AskViewKit.h"
#include "Features/Ask/AskViews.h"

#include <QtCore/QUrl>
#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace Velto {

class Navigation;

class AskStore;
class Settings;
namespace Platform {
class OpenDialog;
class UserDefaults;
} // namespace Platform

/// The turns of a conversation, one row per turn kept by its id, so a turn's
/// view (and its reveal) stays in place while its answer streams.
class AskTurnsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    /// The first row whose view is due. Rows added more than `firstScreen`
    /// at once (an opened conversation) have only their last `firstScreen`
    /// due at once; the view makes the earlier ones after it has drawn
    /// (`buildEarlier`), so a long conversation opens at the speed of a short
    /// one.
    Q_PROPERTY(int buildFrom READ buildFrom NOTIFY buildFromChanged)
    Q_PROPERTY(int firstScreen READ firstScreen WRITE setFirstScreen NOTIFY buildFromChanged)
public:
    enum Role { LookRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setLooks(const QList<QVariantMap> &looks);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_looks.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{LookRole, "look"}}; }

    int buildFrom() const { return m_buildFrom; }
    int firstScreen() const { return m_firstScreen; }
    void setFirstScreen(int rows);
    /// `rows` more of the rows before `buildFrom` are due.
    Q_INVOKABLE void buildEarlier(int rows);

signals:
    void buildFromChanged();

private:
    void setBuildFrom(int row);
    QList<QVariantMap> m_looks;
    int m_buildFrom = 0;
    // More than a tall window shows of short turns.
    int m_firstScreen = 12;
};

/// The Ask page's model: its conversation as the views show it (turns, lead
/// block, composer area, header), and the page's own state and decisions
/// (wide or narrow around 900, the desk beside or over the chat and the
/// turn it follows, the sheet and the delete confirmation, drops, the
/// notice, following the answer), each action handed to the Ask store.
class AskPageHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the Ask page's model.")
    Q_PROPERTY(Velto::AskViewKit *kit READ kit CONSTANT)
    Q_PROPERTY(Velto::AskComposer *composer READ composer CONSTANT)
    Q_PROPERTY(Velto::AskTurnsModel *turns READ turns CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY conversationChanged)
    Q_PROPERTY(int count READ count NOTIFY conversationChanged)
    /// The greeting of the empty state, read when it is drawn.
    Q_PROPERTY(QString greeting READ greeting NOTIFY conversationChanged)
    Q_PROPERTY(QVariantList starters READ starters CONSTANT)
    /// The citation in focus; -1 for none.
    Q_PROPERTY(int focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    /// The evidence desk, on the followed turn.
    Q_PROPERTY(Velto::AskDeskModel *desk READ desk CONSTANT)
    /// The sheet of saved conversations.
    Q_PROPERTY(Velto::AskConversationsModel *conversations READ conversations CONSTANT)

    // ---- the conversation ----
    Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY conversationChanged)
    /// The note chip's words: the note's title, else "This note".
    Q_PROPERTY(QString noteChip READ noteChip NOTIFY conversationChanged)
    Q_PROPERTY(int evidenceCount READ evidenceCount NOTIFY conversationChanged)
    /// "loading", "error", "empty" or "".
    Q_PROPERTY(QString lead READ lead NOTIFY conversationChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY conversationChanged)
    Q_PROPERTY(bool retryShown READ retryShown NOTIFY conversationChanged)
    Q_PROPERTY(QVariant emptyNoteTitle READ emptyNoteTitle NOTIFY conversationChanged)
    Q_PROPERTY(QString followedId READ followedId NOTIFY conversationChanged)
    Q_PROPERTY(QString fileLine READ fileLine NOTIFY conversationChanged)
    Q_PROPERTY(QString fileTip READ fileTip NOTIFY conversationChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY conversationChanged)
    Q_PROPERTY(bool recipesShown READ recipesShown NOTIFY conversationChanged)
    /// The recipes shown (roles label, prompt).
    Q_PROPERTY(QAbstractListModel *recipes READ recipesModel CONSTANT)
    Q_PROPERTY(QString recipesToggle READ recipesToggle NOTIFY stateChanged)

    // ---- the page's own state ----
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY stateChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY stateChanged)
    Q_PROPERTY(bool deskShown READ deskShown NOTIFY stateChanged)
    Q_PROPERTY(bool deskCollapsed READ deskCollapsed NOTIFY stateChanged)
    Q_PROPERTY(bool threadsOpen READ threadsOpen NOTIFY stateChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY stateChanged)
    /// The delete confirmation: {title, line, confirm}.
    Q_PROPERTY(QVariantMap deleteAsk READ deleteAsk NOTIFY stateChanged)
    Q_PROPERTY(bool dropping READ dropping WRITE setDropping NOTIFY stateChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY stateChanged)
    /// The jump button: not pinned, with turns.
    Q_PROPERTY(bool jumpShown READ jumpShown NOTIFY stateChanged)
    Q_PROPERTY(bool recipesOpen READ recipesOpen NOTIFY stateChanged)
public:
    struct Deps {
        AskStore *store = nullptr;
        AskViewKit::Deps kit;
        Platform::OpenDialog *picker = nullptr;
        /// Where "askDeskCollapsed" is kept; none keeps it for the run.
        Platform::UserDefaults *defaults = nullptr;
        /// The legacy variant: the scroll position never unpins.
        bool forceLegacy = false;
        /// The dictation key named in the composer's hint; none: no hint.
        Settings *settings = nullptr;
        /// The signed-in user's initials.
        std::function<QString()> initials;
        /// The window's navigation: a cited note opens on the notes page.
        Navigation *navigation = nullptr;
        /// The web app, whose task board the desk links to.
        QUrl webBase;
    };
    static constexpr std::chrono::milliseconds followEvery{120};
    static constexpr std::chrono::milliseconds noticeFor{4000};

    explicit AskPageHost(Deps deps, QObject *parent = nullptr);
    ~AskPageHost() override;

    AskViewKit *kit() { return &m_kit; }
    AskComposer *composer() { return &m_composer; }
    AskTurnsModel *turns() { return &m_turns; }
    bool empty() const;
    int count() const;
    QString greeting() const;
    QVariantList starters() const;
    int focus() const { return m_desk.focus(); }
    AskDeskModel *desk() { return &m_desk; }
    AskConversationsModel *conversations() { return &m_conversations; }
    QString notice() const;

    QString title() const;
    bool hasNote() const;
    QString noteChip() const;
    int evidenceCount() const;
    QString lead() const;
    QString loadError() const;
    bool retryShown() const;
    QVariant emptyNoteTitle() const;
    QString followedId() const;
    std::optional<AskTurn> followed() const;
    QString fileLine() const;
    QString fileTip() const;
    QString footer() const;
    bool recipesShown() const;
    QAbstractListModel *recipesModel() { return &m_recipes; }
    QString recipesToggle() const;
    /// The composer's placeholder for the conversation and its uploads.
    QString placeholder() const;

    double width() const { return m_width; }
    void setWidth(double width);
    bool wide() const;
    bool deskShown() const;
    bool deskCollapsed() const;
    bool threadsOpen() const { return m_threadsOpen; }
    bool deleting() const { return m_pendingDelete.has_value(); }
    QVariantMap deleteAsk() const;
    bool dropping() const { return m_dropping; }
    void setDropping(bool dropping);
    bool pinned() const { return m_pinned; }
    bool jumpShown() const { return !m_pinned && count() > 0; }
    bool recipesOpen() const { return m_recipesOpen; }

    /// A starter or recipe: its prompt is asked as it is; the draft stays.
    Q_INVOKABLE void pick(const QString &prompt);
    /// The composer's send: the trimmed draft, unless it is blank or the
    /// page is busy; a refused send keeps the draft.
    Q_INVOKABLE void send();
    Q_INVOKABLE void edit(const QString &question);
    Q_INVOKABLE void again(const QString &turnId);
    /// A citation in the turn `turnId`: the desk shows that turn's sources
    /// with the citation lit (the newest turn's stays followed, not pinned).
    Q_INVOKABLE void cite(int number, const QString &turnId = {});
    Q_INVOKABLE void showSources(const QString &turnId);
    /// The header's New: a fresh chat and an empty draft.
    Q_INVOKABLE void newChat();
    /// The sheet's pick: opens that saved conversation.
    Q_INVOKABLE void openThread(const QString &id);
    /// Loads the saved conversations (the sheet shows them).
    Q_INVOKABLE void loadThreads();
    /// The load error's "Try again".
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openDesk();
    Q_INVOKABLE void toggleDesk();
    Q_INVOKABLE void toggleThreads();
    Q_INVOKABLE void closeThreads();
    /// A row's Delete: the confirmation opens over the sheet.
    void askDelete(const ChatThreadSummary &thread);
    /// The confirmation's Cancel, Escape or scrim.
    Q_INVOKABLE void cancelDelete();
    /// The confirmation's Delete or Return: it closes, then the store deletes.
    Q_INVOKABLE void confirmDelete();
    /// The confirmation's action once the dialog has closed itself.
    Q_INVOKABLE void deleteThread(const QString &id);
    /// Files dropped on the page: each its own attach. Always accepted.
    Q_INVOKABLE bool drop(const QList<QUrl> &urls);
    Q_INVOKABLE void toggleRecipes();
    /// The transcript's scroll position changed.
    Q_INVOKABLE void track(double contentHeight, double contentY, double visibleHeight);
    /// The jump button.
    Q_INVOKABLE void jump();
    /// The page came on screen or left it.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

signals:
    void conversationChanged();
    void stateChanged();
    void focusChanged();
    void noticeChanged();
    /// Bring the transcript's end into view.
    void scrollToEnd(bool animated);

private:
    void refresh();
    void refreshComposer();
    void react(const AskConversation &page);
    void setPinned(bool pinned);
    void setDeskPinned(const std::optional<QUuid> &turn);
    void follow();
    void watchNotice();
    AskDeskModel::Deps deskDeps();
    AskConversationsModel::Deps conversationsDeps();
    Deps m_deps;
    AskViewKit m_kit;
    AskComposer m_composer;
    AskTurnsModel m_turns;
    AskViews::ClockLabels m_clocks;
    AskDeskModel m_desk;
    AskConversationsModel m_conversations;

    double m_width = 1000;
    bool m_collapsedForRun = false;
    bool m_deskOver = false;
    std::optional<QUuid> m_deskPinned;
    bool m_threadsOpen = false;
    std::optional<ChatThreadSummary> m_pendingDelete;
    bool m_dropping = false;
    bool m_pinned = true;
    bool m_recipesOpen = false;
    RowsModel<AskRecipe> m_recipes{{
        {"label", [](const AskRecipe &r) { return QVariant(r.label); }},
        {"prompt", [](const AskRecipe &r) { return QVariant(r.prompt); }},
    }};
    bool m_onScreen = false;

    // What the reactions compare with; unset before the first look.
    bool m_seen = false;
    qsizetype m_lastCount = 0;
    std::optional<QString> m_lastThread;
    int m_lastPending = 0;
    bool m_lastLoading = false;
    bool m_lastAsking = false;

    TaskHandle m_follow;
    TaskHandle m_noticeWait;
    TaskHandle m_threadsLoad;
};

} // namespace Velto
