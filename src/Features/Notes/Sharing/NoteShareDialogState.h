#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Rows/RowsModel.h"
#include "Features/Notes/Sharing/NoteShareModel.h"
#include "Models/User.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clipboard;
class Clock;
} // namespace Platform

/// One row of "People with access".
struct SharePerson {
    /// "owner" for the signed-in user, else the grant's id.
    QString key;
    QString initials;
    /// The owner's circle is lit.
    bool lit = false;
    QString name;
    /// The second line: "Owner", or the address and the invitation's state.
    QString line;
    QString role;
    bool removable = false;
    /// The remove button's tooltip.
    QString tip;
    bool operator==(const SharePerson &) const = default;
};

/// What the share dialog shows and does, over one note's share model: the
/// e-mail check before an invitation, the link and include switches (which
/// show the model, never the click), copying the link, the two questions,
/// the people rows and the footer's timed messages. The view only draws
/// these properties and calls these slots.
class NoteShareDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool linkOn READ linkOn NOTIFY changed)
    Q_PROPERTY(bool linkEnabled READ linkEnabled NOTIFY changed)
    Q_PROPERTY(QString linkSubtitle READ linkSubtitle NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString linkToken READ linkToken NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    Q_PROPERTY(QString includeLabel READ includeLabel CONSTANT)
    Q_PROPERTY(bool audioOn READ audioOn NOTIFY changed)
    Q_PROPERTY(bool includeEnabled READ includeEnabled NOTIFY changed)
    /// The people with access, the owner first (roles key, initials, lit,
    /// name, line, role, removable, tip).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    /// The open question: {id, title, line, confirm}; empty while none is.
    Q_PROPERTY(QVariantMap question READ question NOTIFY changed)
    Q_PROPERTY(bool escapes READ escapes NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString linkStatus READ linkStatus NOTIFY changed)
public:
    struct Deps {
        Platform::Clipboard *clipboard = nullptr;
        /// The waits of "Copied" and the footer.
        Platform::Clock *clock = nullptr;
    };

    static constexpr std::chrono::milliseconds copiedWait{1500};
    static constexpr std::chrono::milliseconds errorWait{5000};
    static constexpr std::chrono::milliseconds noticeWait{2500};

    NoteShareDialogState(std::shared_ptr<NoteShareModel> model, bool hasVideo, std::optional<User> me, Deps deps,
                         QObject *parent = nullptr);
    ~NoteShareDialogState() override;

    NoteShareModel &model() const { return *m_model; }

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    bool canSend() const;
    bool sending() const { return m_model->sending(); }
    bool linkOn() const { return m_model->live().has_value(); }
    bool linkEnabled() const { return m_model->loaded() && !m_model->working(); }
    QString linkSubtitle() const;
    QString address() const;
    QString linkToken() const;
    bool copied() const { return m_copied; }
    QString includeLabel() const;
    bool audioOn() const { return m_model->audioOn(); }
    bool includeEnabled() const { return !m_model->working(); }
    QList<SharePerson> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    bool asking() const { return m_question.has_value(); }
    QVariantMap question() const;
    bool escapes() const { return !m_question; }
    /// The footer's message: the model's error, else its notice.
    QString message() const;
    QString linkStatus() const;

    /// The trimmed address when it passes the check, else nullopt.
    static std::optional<QString> checkedAddress(const QString &typed);
    /// The second line of a grant's row; empty for none.
    static QString line(const NoteGrant &grant);

    /// Reads the model (the dialog was shown); ends with the dialog.
    Q_INVOKABLE void appear();
    /// The dialog went away: its own waits end; started work goes on.
    Q_INVOKABLE void disappear();
    /// "Send" or Return in the field.
    Q_INVOKABLE void send();
    /// The link switch flipped to `on`.
    Q_INVOKABLE void toggleLink(bool on);
    /// The include switch flipped to `on`.
    Q_INVOKABLE void setAudio(bool on);
    /// The copy button.
    Q_INVOKABLE void copyLink();
    /// The trash button of the grant `id`.
    Q_INVOKABLE void askRemove(const QString &id);
    /// Confirms the question `id`: it closes, then its work starts. The
    /// question dialog closes itself just before it confirms, so a question
    /// dismissed a moment ago can still be confirmed, once.
    Q_INVOKABLE void confirmQuestion(int id);
    Q_INVOKABLE void dismissQuestion();

signals:
    void changed();

private:
    struct Question {
        int id = 0;
        QString title;
        QString line;
        QString confirm;
        std::function<void()> action;
    };
    void modelChanged();
    void copy(const QUrl &address);
    void followMessage();
    static QCoro::Task<> runInvite(std::shared_ptr<NoteShareModel> model, QString email,
                                   QPointer<NoteShareDialogState> self);
    static QCoro::Task<> runTurnOn(std::shared_ptr<NoteShareModel> model, QPointer<NoteShareDialogState> self,
                                   Platform::Clipboard *clipboard);

    std::shared_ptr<NoteShareModel> m_model;
    const bool m_hasVideo;
    const std::optional<User> m_me;
    Deps m_deps;
    QString m_email;
    bool m_copied = false;
    std::list<TaskHandle> m_copyWaits;
    std::optional<Question> m_question;
    std::optional<Question> m_dismissed;
    int m_questionSerial = 0;
    QString m_shownMessage;
    TaskHandle m_messageWait;
    TaskHandle m_load;
    RowsModel<SharePerson> m_rows{{
        {"key", [](const SharePerson &p) { return QVariant(p.key); }},
        {"initials", [](const SharePerson &p) { return QVariant(p.initials); }},
        {"lit", [](const SharePerson &p) { return QVariant(p.lit); }},
        {"name", [](const SharePerson &p) { return QVariant(p.name); }},
        {"line", [](const SharePerson &p) { return QVariant(p.line); }},
        {"role", [](const SharePerson &p) { return QVariant(p.role); }},
        {"removable", [](const SharePerson &p) { return QVariant(p.removable); }},
        {"tip", [](const SharePerson &p) { return QVariant(p.tip); }},
    }};
};

} // namespace Velto
