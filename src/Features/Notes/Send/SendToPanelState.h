#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Core/Rows/RowsModel.h"
#include "Models/Integrations/IntegrationRecords.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
class UrlOpener;
} // namespace Platform

/// " (<open> open, <done> done)" of `all` action items when some are
/// done, so a count of issues adds up with the note's open count; empty
/// otherwise.
QString openAndDone(int all, int done);

/// The "Send to apps" panel of one note: the Jira row for its action items
/// and the receipts of its earlier sends, read again every 3 s while any of
/// them is still under way and never after the panel has gone.
class SendToPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    Q_PROPERTY(int actionItemCount READ actionItemCount CONSTANT)
    Q_PROPERTY(QString jiraLine READ jiraLine NOTIFY changed)
    /// "Send", or "Send again" once an earlier send to Jira went out.
    Q_PROPERTY(QString jiraButton READ jiraButton NOTIFY changed)
    /// The Jira row's button works once the earlier sends have been read, so
    /// a send can't go out twice before the panel knows of the first.
    Q_PROPERTY(bool jiraEnabled READ loaded NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    /// The loading row: nothing listed and no answer yet.
    Q_PROPERTY(bool fetching READ fetching NOTIFY changed)
    /// The receipts in the service's order (roles receiptId, mark ("sent",
    /// "failed", "busy"), title, line, openable).
    Q_PROPERTY(QAbstractListModel *receipts READ receiptsModel CONSTANT)
public:
    /// One earlier send as its row shows it.
    struct Receipt {
        QString id;
        QString mark; ///< "sent", "failed" or "busy"
        QString title;
        QString line;
        bool openable = false;
        bool operator==(const Receipt &) const = default;
    };
    struct Deps {
        /// The 3 s waits and "now" of the receipts' times.
        Platform::Clock *clock = nullptr;
        /// A receipt's "Open".
        Platform::UrlOpener *opener = nullptr;
    };
    struct Callbacks {
        std::function<void()> onJira;
        std::function<void()> onClose;
    };
    static constexpr std::chrono::milliseconds pollWait{3000};

    SendToPanelState(QString noteId, int actionItemCount, APIClient api, Deps deps, Callbacks callbacks,
                     QObject *parent = nullptr);
    ~SendToPanelState() override;

    int actionItemCount() const { return m_actionItemCount; }
    /// How many of the action items are done; set before the panel shows.
    void setDoneCount(int done) { m_doneCount = done; }
    /// "Create <n> issue(s), one per action item", and, when some are done,
    /// " (<open> open, <done> done)" so it adds up with the note's count.
    /// Once a send to Jira is under way or done, what it is and when, and
    /// that another makes the issues again.
    QString jiraLine() const;
    QString jiraButton() const;
    /// The newest send to Jira that did not fail, if any.
    std::optional<NoteAction> earlierJira() const;
    bool loaded() const { return m_loaded; }
    bool fetching() const { return m_actions.isEmpty() && !m_loaded; }
    const QList<NoteAction> &actions() const { return m_actions; }
    QList<Receipt> receipts() const;
    QAbstractListModel *receiptsModel() { return &m_receipts; }

    /// Settled: "success", "failed" or "error"; any other status is under way.
    static bool settled(const NoteAction &action);
    /// A receipt's first line: the provider's name and the reference.
    static QString title(const NoteAction &action);
    /// Its second line: the error or the status label, and how long ago.
    QString line(const NoteAction &action) const;
    /// The web page a receipt links to, when it is one.
    static std::optional<QUrl> page(const NoteAction &action);

    /// The panel was shown: reads the receipts, and again while one runs.
    Q_INVOKABLE void appear();
    /// The panel went away: no further request.
    Q_INVOKABLE void disappear();
    /// The receipt's "Open": its page in the browser.
    Q_INVOKABLE void open(const QString &id);
    /// The Jira row's "Send".
    Q_INVOKABLE void chooseJira();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    void received(std::optional<QList<NoteAction>> actions);
    bool unsettled() const;

    const QString m_noteId;
    const int m_actionItemCount;
    int m_doneCount = 0;
    const APIClient m_api;
    Deps m_deps;
    Callbacks m_callbacks;
    QList<NoteAction> m_actions;
    bool m_loaded = false;
    RowsModel<Receipt> m_receipts{{
        {"receiptId", [](const Receipt &r) { return QVariant(r.id); }},
        {"mark", [](const Receipt &r) { return QVariant(r.mark); }},
        {"title", [](const Receipt &r) { return QVariant(r.title); }},
        {"line", [](const Receipt &r) { return QVariant(r.line); }},
        {"openable", [](const Receipt &r) { return QVariant(r.openable); }},
    }};
    // Last, so the poll has ended before the rows go.
    TaskHandle m_poll;
};

} // namespace Velto
