#pragma once

#include "Features/Notes/ActionItemsSection.h"
#include "Features/Notes/NotePageRules.h"
#include "Features/Notes/NotesBody.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/ShapeDialogs.h"
#include "Features/Notes/Send/EmailSummary.h"
#include "Features/Notes/Send/SendToJiraDialogState.h"
#include "Features/Notes/Send/SendToPanelState.h"
#include "Features/Notes/Sharing/NoteShareDialogState.h"
#include "Models/NoteDetail.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

class NotesStore;
class NoteDetailPage;
class NotePlayback;
class NotePlayerBar;
class TranscriptModel;

/// The reading column's rows: header, state block, player bar, tabs, then
/// the tab's items (one per transcript turn; a placeholder for the notes).
/// One list keeps the page a single scroll area that builds only the rows
/// in view, and lets the transcript centre a turn by its row.
class NotePageRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TurnRole,
        NameRole,
        WordsRole,
        StartMsRole,
        StartTextRole,
        HasStartRole,
        BodyRole, ///< what a notes-tab row shows
        LeadRole, ///< space above the row, in logical pixels
    };
    explicit NotePageRows(NoteDetailPage *page);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Rebuilds the kinds; keeps rows whose kinds did not change.
    void rebuild();
    QStringList kinds() const;
    /// The row of transcript turn `turn`, or -1.
    int rowOfTurn(int turn) const;
    /// The space above row `row`.
    int leadOf(int row) const;
    /// The space between the player bar (or the header) and the ready
    /// note's tabs and tab content.
    static constexpr int stackLead = 26;

private:
    struct Row {
        QString kind;
        int turn = -1;
        QVariantMap body;
        int lead = 0;
        bool operator==(const Row &) const = default;
    };
    NoteDetailPage *m_page;
    QList<Row> m_rows;
};

/// One opened note's page: what the host gives, the view state (dialog,
/// confirmation, Ask column, title draft), and everything derived from the
/// stores each time it is read. The view draws it and calls back.
class NoteDetailPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::NotesPageHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY changed)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool renaming READ renaming WRITE setRenaming NOTIFY changed)
    Q_PROPERTY(QString draftTitle READ draftTitle WRITE setDraftTitle NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
    Q_PROPERTY(bool askOpen READ askOpen WRITE setAskOpen NOTIFY changed)
    Q_PROPERTY(QString sheet READ sheet NOTIFY changed)
    Q_PROPERTY(bool confirmPending READ confirmPending NOTIFY changed)
    /// Tells one pending confirmation from the next; 0 while none is.
    Q_PROPERTY(int confirmId READ confirmId NOTIFY changed)
    Q_PROPERTY(QString workspaceName READ workspaceName WRITE setWorkspaceName NOTIFY changed)
    Q_PROPERTY(bool inWorkspace READ inWorkspace WRITE setInWorkspace NOTIFY changed)
    Q_PROPERTY(QString askKey READ askKey WRITE setAskKey NOTIFY changed)
    // Derived.
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(QString content READ contentText NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList metaItems READ metaItems NOTIFY changed)
    Q_PROPERTY(QString readOnlyLabel READ readOnlyLabel NOTIFY changed)
    Q_PROPERTY(bool toolbarShown READ toolbarShown NOTIFY changed)
    Q_PROPERTY(bool badgeShown READ badgeShown NOTIFY changed)
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY changed)
    Q_PROPERTY(QVariantList badgeMenu READ badgeMenu NOTIFY changed)
    Q_PROPERTY(QVariant currentMs READ currentMsValue NOTIFY changed)
    Q_PROPERTY(bool namedActions READ namedActions NOTIFY changed)
    Q_PROPERTY(QString activeShapeRef READ activeShapeRef NOTIFY changed)
    Q_PROPERTY(QString activeShapeName READ activeShapeName NOTIFY changed)
    Q_PROPERTY(QVariantList tools READ tools NOTIFY changed)
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    Q_PROPERTY(QString moreTip READ moreTip NOTIFY changed)
    Q_PROPERTY(QString processingTitle READ processingTitle NOTIFY changed)
    Q_PROPERTY(QString processingLine READ processingLine NOTIFY changed)
    Q_PROPERTY(int ladderStep READ ladderStep NOTIFY changed)
    Q_PROPERTY(QStringList ladderLabels READ ladderLabels NOTIFY changed)
    Q_PROPERTY(QString failedTitle READ failedTitle NOTIFY changed)
    Q_PROPERTY(QString failedLine READ failedLine NOTIFY changed)
    Q_PROPERTY(QVariantList failedButtons READ failedButtons NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(int dockedWidth READ dockedWidthValue NOTIFY changed)
    Q_PROPERTY(int floatingWidth READ floatingWidth NOTIFY changed)
    Q_PROPERTY(bool floatingShown READ floatingShown NOTIFY changed)
    Q_PROPERTY(bool askBarShown READ askBarShown NOTIFY changed)
    Q_PROPERTY(int bottomInset READ bottomInset NOTIFY changed)
    Q_PROPERTY(int recordButtonRoom READ recordButtonRoom CONSTANT)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY changed)
    Q_PROPERTY(bool tabsShown READ tabsShown NOTIFY changed)
    Q_PROPERTY(int turnCount READ turnCount NOTIFY changed)
    Q_PROPERTY(int actionItemCount READ actionItemCount NOTIFY changed)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
    Q_PROPERTY(QString activeSummaryId READ activeSummaryId NOTIFY changed)
    Q_PROPERTY(QObject *rows READ rowsObject CONSTANT)
public:
    explicit NoteDetailPage(QObject *parent = nullptr);
    ~NoteDetailPage() override;

    // ---- The transcript tab, the player bar, find, key hints, export ----
    Q_PROPERTY(QObject *transcript READ transcriptObject CONSTANT)
    Q_PROPERTY(QObject *playerBar READ playerBarObject NOTIFY playerBarChanged)
    Q_PROPERTY(bool findOpen READ findOpen WRITE setFindOpen NOTIFY findStateChanged)
    Q_PROPERTY(QString find READ find WRITE setFind NOTIFY findStateChanged)
    Q_PROPERTY(QString backTip READ backTip CONSTANT)
    Q_PROPERTY(QString renameTip READ renameTip NOTIFY changed)
    Q_PROPERTY(QString closeTip READ closeTip CONSTANT)
    /// Whether the note's Ask box takes questions; until it does it says
    /// so in place of its prompt and takes no input.
    Q_PROPERTY(bool askAvailable READ askAvailable CONSTANT)
    Q_PROPERTY(QString askPrompt READ askPrompt CONSTANT)
public:
    /// The turn rows' roles beyond NotePageRows' own, read from the
    /// transcript model.
    enum TurnRole { NowRole = Qt::UserRole + 64, MarkedRole, TipRole, IsYouRole };
    /// The note's turns with the find state and the turn being heard; the
    /// page's turn rows show what it says.
    TranscriptModel *transcript() const { return m_transcript; }
    QObject *transcriptObject() const;
    /// The player bar of this note; none until the host gives a player.
    NotePlayerBar *playerBar() const { return m_bar; }
    QObject *playerBarObject() const;
    /// The host's find state; it reaches only the transcript tab.
    bool findOpen() const { return m_findOpen; }
    void setFindOpen(bool open);
    QString find() const;
    void setFind(const QString &find);
    /// Typing in the find field (the host's value follows).
    Q_INVOKABLE void editFind(const QString &find) { setFind(find); }
    /// Done or Escape: the bar closes and the query empties.
    Q_INVOKABLE void closeFind();
    /// Tooltips with the keys in this desktop's form.
    QString backTip() const;
    QString renameTip() const;
    QString closeTip() const;
    static bool askAvailable() { return false; }
    static QString askPrompt();
    /// "Export Markdown": asks where, writes the note there and says so.
    /// False when there is nothing to export, the dialog was cancelled or
    /// the write failed (nothing is said then).
    bool exportMarkdown();

signals:
    void playerBarChanged();
    /// `findOpen` or `find` changed; the host keeps its values in step.
    void findStateChanged();

private:
    void syncTranscript();
    void syncPlayer();
    void forwardTurns(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles);

    TranscriptModel *m_transcript = nullptr;
    NotePlayback *m_playback = nullptr;
    NotePlayerBar *m_bar = nullptr;
    bool m_findOpen = false;
    bool m_playerSyncQueued = false;

public:
    // ---- end of the transcript tab, player bar, find, key hints, export ----

    NotesPageHost *host() const { return m_host; }
    void setHost(NotesPageHost *host);
    QString noteId() const { return m_noteId; }
    void setNoteId(const QString &id);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool renaming() const { return m_renaming; }
    void setRenaming(bool on);
    QString draftTitle() const { return m_draftTitle; }
    void setDraftTitle(const QString &text);
    bool dialogOpen() const { return m_dialogOpen; }
    bool askOpen() const { return m_askOpen; }
    void setAskOpen(bool open);
    QString sheet() const { return m_sheet; }
    bool confirmPending() const { return m_confirm.has_value(); }
    int confirmId() const { return m_confirm ? m_confirm->id : 0; }
    QString workspaceName() const { return m_workspaceName; }
    void setWorkspaceName(const QString &name);
    bool inWorkspace() const { return m_inWorkspace; }
    void setInWorkspace(bool in);
    QString askKey() const { return m_askKey; }
    void setAskKey(const QString &key);

    std::optional<NoteDetail> detail() const;
    std::optional<NoteSummary> summary() const;
    NoteStatus status() const;
    QString statusText() const { return rawValue(status()); }
    bool readOnly() const;
    NotePage::Content content() const;
    QString contentText() const { return NotePage::contentName(content()); }
    QString loadError() const;
    QString title() const;
    QStringList metaItems() const;
    QString readOnlyLabel() const;
    bool toolbarShown() const;
    bool badgeShown() const;
    bool badgeVisible() const;
    QVariantList badgeMenu() const;
    std::optional<qint64> currentMs() const;
    QVariant currentMsValue() const;
    bool namedActions() const { return NotePage::namedActions(m_width, status(), readOnly()); }
    /// The shape of the summary being written (the shapes store's stream for
    /// this note), else of the detail's active summary, else the brief.
    QString activeShapeRef() const;
    QString activeShapeName() const;
    QList<NotePage::Item> toolList() const;
    QList<NotePage::Item> menuList() const;
    QVariantList tools() const;
    QVariantList menu() const;
    QString webHost() const;
    QString moreTip() const;
    QString processingTitle() const { return NotePage::processingTitle(status()); }
    QString processingLine() const { return NotePage::processingLine(status()); }
    int ladderStep() const { return NotePage::ladderStep(status()); }
    QStringList ladderLabels() const { return NotePage::ladderLabels(status()); }
    NotePage::FailedState failed() const;
    QString failedTitle() const { return failed().title; }
    QString failedLine() const { return failed().line; }
    QVariantList failedButtons() const;
    bool retrying() const;
    std::optional<int> dockedWidth() const { return NotePage::dockedWidth(m_width, readOnly()); }
    int dockedWidthValue() const { return dockedWidth().value_or(0); }
    int floatingWidth() const { return NotePage::floatingWidth(m_width); }
    bool floatingShown() const { return m_width < NotePage::dockThreshold && m_askOpen; }
    bool askBarShown() const { return NotePage::askBarShown(m_width, status(), readOnly(), m_askOpen); }
    int bottomInset() const { return NotePage::bottomInset(m_width, status(), readOnly()); }
    static int recordButtonRoom() { return NotePage::recordButtonRoom; }
    bool hasAudio() const;
    int turnCount() const;
    bool tabsShown() const { return content() == NotePage::Content::ready && turnCount() > 0; }
    bool transcriptShown() const { return tabsShown() && m_tab == QStringLiteral("Transcript"); }
    int actionItemCount() const;
    bool hasVideo() const;
    QString activeSummaryId() const;
    NotePageRows *rows() const { return m_rows; }
    QObject *rowsObject() const { return m_rows; }

    // The header.
    Q_INVOKABLE void titleClicked();
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void changeVisibility(bool visible);
    Q_INVOKABLE void acceptConfirm();
    Q_INVOKABLE void cancelConfirm();
    QString confirmTitle() const { return m_confirm ? m_confirm->title : QString(); }
    Q_INVOKABLE QVariantMap confirmation() const;

    // Dialogs.
    Q_INVOKABLE void open(const QString &sheet);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void sendChoseJira();
    Q_INVOKABLE void shapesChoseVersions();
    Q_INVOKABLE void jiraSent(int count);
    Q_INVOKABLE void emailSent(int count);
    Q_INVOKABLE void openIntegrations();

    // Toolbar, menu, failed state.
    Q_INVOKABLE void menuAction(const QString &key);
    Q_INVOKABLE void failedAction(const QString &key);
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void play(qint64 ms);

    // Layout.
    Q_INVOKABLE void askBarClicked();
    Q_INVOKABLE void closeAsk() { setAskOpen(false); }
    Q_INVOKABLE void escape();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void openNoteAt(const QString &id, const QVariant &startMs);
    /// The note's Ask box took or lost the keyboard focus.
    Q_INVOKABLE void setAskBoxFocused(bool focused);
    Q_INVOKABLE int rowOfTurn(int turn) const { return m_rows->rowOfTurn(turn); }

signals:
    void changed();
    void dialogOpenChanged();
    /// The host's actions.
    void deleteAsked();
    void copyAsked();
    void back();
    /// The title field opened: take the focus.
    void titleFocusRequested();
    /// The Ask box should take the focus (a fresh request).
    void askFocusRequested();

private:
    struct Confirm {
        QString title;
        QString line;
        QString confirm;
        int id = 0;
    };
    NotesStore *store() const;
    void connectHost();
    void update();
    void syncDialogOpen();
    void requestAskFocus();
    void onFocusRequest();

    QPointer<NotesPageHost> m_host;
    QString m_noteId;
    qreal m_width = 0;
    QString m_tab = QStringLiteral("Notes");
    bool m_renaming = false;
    QString m_draftTitle;
    bool m_dialogOpen = false;
    bool m_askOpen = false;
    QString m_sheet;
    std::optional<Confirm> m_confirm;
    int m_confirmSerial = 0;
    QString m_workspaceName;
    bool m_inWorkspace = false;
    QString m_askKey;
    NotePageRows *m_rows;
    QList<QMetaObject::Connection> m_links;

    // ---- The notes tab: its items and action items. ----
    Q_PROPERTY(QObject *actionItems READ actionItemsObject CONSTANT)
    /// The summary shapes (the summaries being written), when the host has them.
    Q_PROPERTY(QObject *shapes READ shapesObject CONSTANT)
    /// The host's clock for the rows' undo offers.
    Q_PROPERTY(QObject *noteClock READ noteClock NOTIFY changed)
public:
    /// The tab's items for the loaded detail; none without one.
    QList<NotesBody::Item> notesTabItems();
    /// The summary being written for this note.
    std::optional<ShapesStore::Stream> shapeStream() const;
    ActionItemsSection *actionItems() const { return m_actionItems; }
    QObject *actionItemsObject() const { return m_actionItems; }
    QObject *shapesObject() const;
    QObject *noteClock();
    /// The tab's buttons: "retry" (write the notes again), "reveal" (the
    /// recording's folder).
    Q_INVOKABLE void notesTabAction(const QString &key);
    /// Puts the saved summary's Markdown, as it came, on the clipboard as
    /// its only content and says so; nothing while one is being written.
    Q_INVOKABLE void copySummary();
    /// Copying a shape's summary put its text on the clipboard.
    Q_INVOKABLE void summaryCopied();

private:
    void connectNotesTab();
    ActionItemsSection *m_actionItems = new ActionItemsSection(this);
    QPointer<QObject> m_noteClock;
    Platform::Clock *m_noteClockOf = nullptr;
    // ---- end of the notes tab ----

    // ---- Sharing: the share dialog's state, made afresh each time the
    // share sheet opens (kept, inert, while the closed dialog fades out).
    Q_PROPERTY(Velto::NoteShareDialogState *share READ shareDialog NOTIFY shareChanged)
public:
    NoteShareDialogState *shareDialog() const { return m_share; }
signals:
    void shareChanged();

private:
    void openShare();
    QPointer<NoteShareDialogState> m_share;
    // ---- end of sharing ----

    // ---- Sending: the e-mail dialog, the send-to panel and the Jira dialog,
    // each made afresh when its sheet opens (kept, inert, while it fades
    // out). Their callbacks are safe after the sheet, or the page, is gone.
    Q_PROPERTY(Velto::EmailSummaryDialogState *email READ emailDialog NOTIFY sendingChanged)
    Q_PROPERTY(Velto::SendToPanelState *sendPanel READ sendPanel NOTIFY sendingChanged)
    Q_PROPERTY(Velto::SendToJiraDialogState *jira READ jiraDialog NOTIFY sendingChanged)
public:
    EmailSummaryDialogState *emailDialog() const { return m_email; }
    SendToPanelState *sendPanel() const { return m_sendPanel; }
    SendToJiraDialogState *jiraDialog() const { return m_jira; }
signals:
    void sendingChanged();

private:
    void openSending(const QString &sheet);
    /// Closes `sheet` only while the opening `serial` made is still shown.
    void closeOwn(const QString &sheet, int serial);
    QPointer<EmailSummaryDialogState> m_email;
    QPointer<SendToPanelState> m_sendPanel;
    QPointer<SendToJiraDialogState> m_jira;
    int m_sheetSerial = 0;
    // ---- end of sending ----

    // ---- Summary shapes: the switcher and the versions panel, each made
    // afresh when its sheet opens and kept in step with the note.
    Q_PROPERTY(Velto::ShapeSwitcher *shapeSwitcher READ shapeSwitcher NOTIFY shapeSheetsChanged)
    Q_PROPERTY(Velto::SummaryVersions *summaryVersions READ summaryVersions NOTIFY shapeSheetsChanged)
public:
    ShapeSwitcher *shapeSwitcher() const { return m_switcher; }
    SummaryVersions *summaryVersions() const { return m_versionsPanel; }
signals:
    void shapeSheetsChanged();

private:
    void openShapeSheet(const QString &sheet);
    void syncShapeSheets();
    QPointer<ShapeSwitcher> m_switcher;
    QPointer<SummaryVersions> m_versionsPanel;
    // ---- end of summary shapes ----
};

} // namespace Velto
