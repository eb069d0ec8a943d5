#pragma once

#include "Features/Ask/AskComposer.h"
#include "Features/Ask/AskConversationsModel.h"
#include "Features/Ask/AskDeskModel.h"
#include "Features/Ask/AskViewKit.h"

#include <QtCore/QUrl>
#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

class AskStore;
class Settings;
namespace Platform {
class OpenDialog;
}

/// The turns of a conversation, one row per turn kept by its id, so a turn's
/// view (and its reveal) stays in place while its answer streams.
class AskTurnsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { LookRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setLooks(const QList<QVariantMap> &looks);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_looks.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{LookRole, "look"}}; }

private:
    QList<QVariantMap> m_looks;
};

/// The Ask page's conversation as its views show it: the turns, the empty
/// state and the composer, each action handed to the Ask store.
class AskPageHost : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Velto::AskViewKit *kit READ kit CONSTANT)
    Q_PROPERTY(Velto::AskComposer *composer READ composer CONSTANT)
    Q_PROPERTY(Velto::AskTurnsModel *turns READ turns CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY conversationChanged)
    Q_PROPERTY(int count READ count NOTIFY conversationChanged)
    /// The greeting of the empty state, read when it is drawn.
    Q_PROPERTY(QString greeting READ greeting NOTIFY conversationChanged)
    Q_PROPERTY(QVariantList starters READ starters CONSTANT)
    Q_PROPERTY(QVariantList recipes READ recipes CONSTANT)
    /// The citation in focus; -1 for none.
    Q_PROPERTY(int focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    /// The evidence desk, on the page's last turn.
    Q_PROPERTY(Velto::AskDeskModel *desk READ desk CONSTANT)
    /// The sheet of saved conversations.
    Q_PROPERTY(Velto::AskConversationsModel *conversations READ conversations CONSTANT)
public:
    struct Deps {
        AskStore *store = nullptr;
        AskViewKit::Deps kit;
        Platform::OpenDialog *picker = nullptr;
        /// The dictation key named in the composer's hint; none reads "fn".
        Settings *settings = nullptr;
        /// The signed-in user's initials.
        std::function<QString()> initials;
        /// Opens a note at a moment (none: from the start) on the notes page.
        std::function<void(const QString &noteId, std::optional<qint64> moment)> openNote;
        /// The web app, whose task board the desk links to.
        QUrl webBase;
    };
    explicit AskPageHost(Deps deps, QObject *parent = nullptr);
    ~AskPageHost() override;

    AskViewKit *kit() { return &m_kit; }
    AskComposer *composer() { return &m_composer; }
    AskTurnsModel *turns() { return &m_turns; }
    bool empty() const;
    int count() const;
    QString greeting() const;
    QVariantList starters() const;
    QVariantList recipes() const;
    int focus() const { return m_desk.focus(); }
    AskDeskModel *desk() { return &m_desk; }
    AskConversationsModel *conversations() { return &m_conversations; }
    QString notice() const;

    /// A starter or recipe: its prompt is asked.
    Q_INVOKABLE void pick(const QString &prompt);
    Q_INVOKABLE void edit(const QString &question);
    Q_INVOKABLE void again(const QString &turnId);
    Q_INVOKABLE void cite(int number);
    Q_INVOKABLE void newChat();
    /// The sheet's pick: opens that saved conversation.
    Q_INVOKABLE void openThread(const QString &id);
    /// Loads the saved conversations (the sheet shows them).
    Q_INVOKABLE void loadThreads();
    /// The page's delete confirmation said yes.
    Q_INVOKABLE void deleteThread(const QString &id);

signals:
    void conversationChanged();
    void focusChanged();
    void noticeChanged();
    /// The sheet asks to be hidden (closed, or a conversation picked or started).
    void sheetClosed();
    /// A row's Delete: the page confirms first.
    void deleteAsked(const QString &id, const QString &title);

private:
    void refresh();
    void refreshComposer();
    AskDeskModel::Deps deskDeps();
    AskConversationsModel::Deps conversationsDeps();
    Deps m_deps;
    AskViewKit m_kit;
    AskComposer m_composer;
    AskTurnsModel m_turns;
    AskDeskModel m_desk;
    AskConversationsModel m_conversations;
};

} // namespace Velto
