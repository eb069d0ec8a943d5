#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Models/Integrations/IntegrationRecords.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class IntegrationsStore;

/// Sending a note's action items to Jira as issues: the user's Jira
/// connection from the integrations store (read on every draw, so one
/// added or removed meanwhile shows at once), its projects and issue types,
/// the picks with their saved defaults, and the send, which goes on after
/// the dialog has gone.
class SendToJiraDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    /// "looking", "notConnected", "noItems" or "form".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount CONSTANT)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// [{id, label}] of the projects, in the order received.
    Q_PROPERTY(QVariantList projectOptions READ projectOptions NOTIFY changed)
    Q_PROPERTY(QVariantList typeOptions READ typeOptions NOTIFY changed)
    Q_PROPERTY(QString projectKey READ projectKey NOTIFY changed)
    Q_PROPERTY(QString issueType READ issueType NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
public:
    /// What the note page is told; onSent and onClose may run after the
    /// dialog has gone.
    struct Callbacks {
        std::function<void()> openIntegrations;
        std::function<void(int)> onSent;
        std::function<void()> onClose;
        /// The send failed after the dialog had gone: the failure in words.
        std::function<void(const QString &)> onFailed;
    };
    static constexpr const char *defaultIssueType = "Task";

    SendToJiraDialogState(QString noteId, int itemCount, IntegrationsStore *store, APIClient api, Callbacks callbacks,
                          QObject *parent = nullptr);
    ~SendToJiraDialogState() override;

    std::optional<Connection> jira() const;
    QString state() const;
    int itemCount() const { return m_itemCount; }
    /// How many of the items are done; set before the dialog shows.
    void setDoneCount(int done) { m_doneCount = done; }
    QString intro() const;
    bool loading() const { return m_loading; }
    const QList<ResourceOption> &projects() const { return m_projects; }
    const QList<ResourceOption> &issueTypes() const { return m_issueTypes; }
    /// The issue types offered: the loaded ones, else "Task" alone.
    QList<ResourceOption> types() const;
    QVariantList projectOptions() const;
    QVariantList typeOptions() const;
    /// The pick, else the saved key, else the first project, else "".
    QString projectKey() const;
    /// The pick, else the saved type ("Task" when it has no text), else "Task".
    QString issueType() const;
    bool sending() const { return m_sending; }
    QString error() const { return m_error.value_or(QString()); }
    QString sendLabel() const;
    bool canSend() const { return !projectKey().isEmpty() && !m_sending; }

    /// A project's menu label: "label (subtitle)" when the subtitle adds something.
    static QString optionLabel(const ResourceOption &option);
    /// The service's codes in the sentences shown.
    static QHash<QString, QString> codes();

    /// The dialog was shown: finds the connection and loads its options.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void pickProject(const QString &id);
    Q_INVOKABLE void pickType(const QString &id);
    Q_INVOKABLE void send();
    Q_INVOKABLE void goToIntegrations();
    Q_INVOKABLE void close();
    /// The dialog went away (closed from here or by the page): what a send
    /// under way comes to is said by the page from now on.
    void disappear() { m_shown = false; }

signals:
    void changed();

private:
    static QCoro::Task<> runSend(APIClient api, QString note, QString projectKey, QString issueType, int itemCount,
                                 QPointer<SendToJiraDialogState> self, QPointer<IntegrationsStore> store,
                                 std::shared_ptr<const Callbacks> callbacks);
    void loaded(QList<ResourceOption> projects, QList<ResourceOption> issueTypes);
    std::optional<QString> saved(const QString &key) const;

    const QString m_noteId;
    const int m_itemCount;
    int m_doneCount = 0;
    QPointer<IntegrationsStore> m_store;
    const APIClient m_api;
    std::shared_ptr<const Callbacks> m_callbacks;
    QList<ResourceOption> m_projects;
    QList<ResourceOption> m_issueTypes;
    bool m_loading = true;
    std::optional<QString> m_pickedProject;
    std::optional<QString> m_pickedType;
    bool m_sending = false;
    bool m_shown = false;
    std::optional<QString> m_error;
    TaskHandle m_load;
};

} // namespace Velto
