#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Workspace/Pages/PageTiles.h"
#include "Features/Workspace/WorkspaceStore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <optional>

namespace Velto {

/// One row of the roster: a member or an invitation.
struct RosterEntry {
    /// "member" or "invitation".
    QString kind;
    /// The member's user id or the invitation's id.
    QString rowId;
    QString initials;
    QString title;
    QString subtitle;
    bool pending = false;
    QString role;
    QString roleText;
    /// The role shows as a pill that changes it.
    bool pill = false;
    bool pillEnabled = false;
    /// The row has a menu.
    bool menu = false;
    bool menuEnabled = false;
    QString menuItem;
    QString help;
    QString status;
    /// The status dot is lit.
    bool lit = false;
    bool operator==(const RosterEntry &) const = default;
};

/// What the Members page shows and does over the shared workspace store:
/// its three states, the seat tiles, the invite row, the roster rows with
/// their permissions, the removal question and the notice line. The view
/// only draws these properties and calls these slots; every action is one
/// call of the store.
/// The store as the workspace pages know it (the app makes it).
struct WorkspaceStoreForeign {
    Q_GADGET
    QML_FOREIGN(Velto::WorkspaceStore)
    QML_NAMED_ELEMENT(WorkspaceStore)
    QML_UNCREATABLE("The app makes the workspace store.")
};

class MembersView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::WorkspaceStore *store READ store WRITE setStore NOTIFY changed)
    /// "workspace", "none" (in no workspace) or "loading".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString noWorkspaceLine READ noWorkspaceLine NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool isFull READ isFull NOTIFY changed)
    Q_PROPERTY(bool inviteButtonEnabled READ inviteButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool inviteOpen READ inviteOpen NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool inviting READ inviting NOTIFY changed)
    Q_PROPERTY(QString fullSentence READ fullSentence NOTIFY changed)
    /// The seat tiles (roles symbol, label, value, hint).
    Q_PROPERTY(QAbstractListModel *tiles READ tilesModel CONSTANT)
    /// Member rows then invitation rows (roles: the fields of RosterEntry).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool rosterLoadingRow READ rosterLoadingRow NOTIFY changed)
    Q_PROPERTY(bool rosterEmpty READ rosterEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList roleChoices READ roleChoices CONSTANT)
    /// The removal question {id, title, line, confirm}; empty while none.
    Q_PROPERTY(QVariantMap confirm READ confirm NOTIFY changed)
    /// The notice line: the last error, else the last notice; null for none.
    Q_PROPERTY(QVariant noticeLine READ noticeLine NOTIFY changed)
    Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
public:
    explicit MembersView(QObject *parent = nullptr);
    ~MembersView() override;

    WorkspaceStore *store() const { return m_store; }
    void setStore(WorkspaceStore *store);

    QString state() const;
    QString subtitle() const;
    QString noWorkspaceLine() const;
    bool canManage() const;
    bool isFull() const;
    bool inviteButtonEnabled() const { return !isFull() || m_inviteOpen; }
    bool inviteOpen() const { return m_inviteOpen; }
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString role() const { return m_role; }
    void setRole(const QString &role);
    bool canSend() const;
    bool inviting() const { return m_store && m_store->inviting(); }
    QString fullSentence() const;
    QList<PageTile> tiles() const;
    QAbstractListModel *tilesModel() { return &m_tiles; }
    QList<RosterEntry> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    bool rosterLoadingRow() const;
    bool rosterEmpty() const;
    QVariantList roleChoices() const;
    QVariantMap confirm() const;
    QVariant noticeLine() const;
    bool noticeIsError() const;

    /// "Owner", "Admin", "Member"; any other role with its first letter
    /// upper-cased.
    static QString roleLabel(const QString &role);
    /// Whether a viewer of `viewerRole` may change or remove a member of
    /// `memberRole`: never an owner; an admin only for an owner; anyone
    /// else for an owner or admin.
    static bool canEdit(const QString &viewerRole, const QString &memberRole);

    /// The page came on screen: loads the workspace, then the roster; a
    /// second call starts over. The task ends when the view goes.
    Q_INVOKABLE void show();
    /// "Invite members": opens or closes the invite row.
    Q_INVOKABLE void toggleInvite();
    /// "Send invite" or Return: invites the trimmed address; on success the
    /// address is emptied and the row closes.
    Q_INVOKABLE void send();
    /// A sent invitation empties the address and closes the row.
    void inviteSent();
    /// A choice in a member's role pill.
    Q_INVOKABLE void pickRole(const QString &userId, const QString &role);
    /// "Remove from workspace": asks first.
    Q_INVOKABLE void askRemove(const QString &userId);
    /// The question's confirm button: removes the member it named, once,
    /// also after the dialog closed itself.
    Q_INVOKABLE void confirmRemove(int questionId);
    /// The question closed (either button).
    Q_INVOKABLE void closeConfirm();
    /// "Revoke invitation": at once, no question.
    Q_INVOKABLE void revoke(const QString &invitationId);
    /// The notice line was dismissed: clears the error, then the notice.
    Q_INVOKABLE void dismissNotice();

signals:
    void changed();

private:
    struct Question {
        int id = 0;
        WorkspaceMember member;
    };
    std::optional<WorkspaceMember> member(const QString &userId) const;

    QPointer<WorkspaceStore> m_store;
    bool m_inviteOpen = false;
    QString m_email;
    QString m_role = QStringLiteral("member");
    std::optional<Question> m_question;
    /// The question last closed, until its confirm runs or another is asked.
    std::optional<Question> m_answered;
    int m_questions = 0;
    TaskHandle m_showing;
    PageTileRows m_tiles;
    RowsModel<RosterEntry> m_rows{{
        {"kind", [](const RosterEntry &r) { return QVariant(r.kind); }},
        {"rowId", [](const RosterEntry &r) { return QVariant(r.rowId); }},
        {"initials", [](const RosterEntry &r) { return QVariant(r.initials); }},
        {"title", [](const RosterEntry &r) { return QVariant(r.title); }},
        {"subtitle", [](const RosterEntry &r) { return QVariant(r.subtitle); }},
        {"pending", [](const RosterEntry &r) { return QVariant(r.pending); }},
        {"role", [](const RosterEntry &r) { return QVariant(r.role); }},
        {"roleText", [](const RosterEntry &r) { return QVariant(r.roleText); }},
        {"pill", [](const RosterEntry &r) { return QVariant(r.pill); }},
        {"pillEnabled", [](const RosterEntry &r) { return QVariant(r.pillEnabled); }},
        {"menu", [](const RosterEntry &r) { return QVariant(r.menu); }},
        {"menuEnabled", [](const RosterEntry &r) { return QVariant(r.menuEnabled); }},
        {"menuItem", [](const RosterEntry &r) { return QVariant(r.menuItem); }},
        {"help", [](const RosterEntry &r) { return QVariant(r.help); }},
        {"status", [](const RosterEntry &r) { return QVariant(r.status); }},
        {"lit", [](const RosterEntry &r) { return QVariant(r.lit); }},
    }};
};

} // namespace Velto
