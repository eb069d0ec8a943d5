#pragma once

#include "Features/Notes/Send/EmailSummary.h"
#include "Features/Notes/Send/SendToJiraDialogState.h"
#include "Features/Notes/Send/SendToPanelState.h"
#include "Features/Notes/ShapeDialogs.h"
#include "Features/Notes/Sharing/NoteShareDialogState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

class NoteDetailPage;

/// The note page's sheets and dialogs: which sheet shows (share, send,
/// jira, email, shapes, versions), the state of each, made afresh when it
/// opens (kept, inert, while the closed one fades out), and the workspace
/// confirmation. Their callbacks are safe after the sheet, or the page, is
/// gone.
class NotePageSheets : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString sheet READ sheet NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
    Q_PROPERTY(bool confirmPending READ confirmPending NOTIFY changed)
    /// Tells one pending confirmation from the next; 0 while none is.
    Q_PROPERTY(int confirmId READ confirmId NOTIFY changed)
    Q_PROPERTY(Velto::NoteShareDialogState *share READ shareDialog NOTIFY shareChanged)
    Q_PROPERTY(Velto::EmailSummaryDialogState *email READ emailDialog NOTIFY sendingChanged)
    Q_PROPERTY(Velto::SendToPanelState *sendPanel READ sendPanel NOTIFY sendingChanged)
    Q_PROPERTY(Velto::SendToJiraDialogState *jira READ jiraDialog NOTIFY sendingChanged)
    Q_PROPERTY(Velto::ShapeSwitcher *shapeSwitcher READ shapeSwitcher NOTIFY shapeSheetsChanged)
    Q_PROPERTY(Velto::SummaryVersions *summaryVersions READ summaryVersions NOTIFY shapeSheetsChanged)
public:
    explicit NotePageSheets(NoteDetailPage *page);

    QString sheet() const { return m_sheet; }
    /// A sheet or the confirmation is up.
    bool dialogOpen() const { return m_dialogOpen; }
    bool confirmPending() const { return m_confirm.has_value(); }
    int confirmId() const { return m_confirm ? m_confirm->id : 0; }
    QString confirmTitle() const { return m_confirm ? m_confirm->title : QString(); }
    Q_INVOKABLE QVariantMap confirmation() const;
    NoteShareDialogState *shareDialog() const { return m_share; }
    EmailSummaryDialogState *emailDialog() const { return m_email; }
    SendToPanelState *sendPanel() const { return m_sendPanel; }
    SendToJiraDialogState *jiraDialog() const { return m_jira; }
    ShapeSwitcher *shapeSwitcher() const { return m_switcher; }
    SummaryVersions *summaryVersions() const { return m_versionsPanel; }

    /// Asks before the note becomes a workspace note.
    void confirmWorkspaceNote();
    Q_INVOKABLE void acceptConfirm();
    Q_INVOKABLE void cancelConfirm();

    Q_INVOKABLE void open(const QString &sheet);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void sendChoseJira();
    Q_INVOKABLE void shapesChoseVersions();
    Q_INVOKABLE void jiraSent(int count);
    Q_INVOKABLE void emailSent(int count);
    Q_INVOKABLE void openIntegrations();
    /// The page leaves or goes: it holds no dialog open for its host.
    void release();

signals:
    void changed();
    void dialogOpenChanged();
    void shareChanged();
    void sendingChanged();
    void shapeSheetsChanged();

private:
    struct Confirm {
        QString title;
        QString line;
        QString confirm;
        int id = 0;
    };
    void syncDialogOpen();
    void openShare();
    void openSending(const QString &sheet);
    /// Closes `sheet` only while the opening `serial` made is still shown.
    void closeOwn(const QString &sheet, int serial);
    void openShapeSheet(const QString &sheet);
    void syncShapeSheets();

    NoteDetailPage *m_page;
    QString m_sheet;
    bool m_dialogOpen = false;
    std::optional<Confirm> m_confirm;
    int m_confirmSerial = 0;
    QPointer<NoteShareDialogState> m_share;
    QPointer<EmailSummaryDialogState> m_email;
    QPointer<SendToPanelState> m_sendPanel;
    QPointer<SendToJiraDialogState> m_jira;
    int m_sheetSerial = 0;
    QPointer<ShapeSwitcher> m_switcher;
    QPointer<SummaryVersions> m_versionsPanel;
};

} // namespace Velto
