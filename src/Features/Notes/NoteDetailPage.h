#pragma once

#include "Features/Notes/ActionItemsSection.h"
#include "Features/Notes/NotePageHeader.h"
#include "Features/Notes/NotePageProgress.h"
#include "Features/Notes/NotePageRows.h"
#include "Features/Notes/NotePageRules.h"
#include "Features/Notes/NotePageSheets.h"
#include "Features/Notes/NotesBody.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotePlayerBar.h"
#include "Features/Notes/TranscriptModel.h"
#include "Features/Notes/ShapesStore.h"
#include "Models/NoteDetail.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

class NotesStore;
class NotePlayback;
class NotePlayerBar;
class TranscriptModel;

/// One opened note's page: what the host gives, the note read from the
/// stores each time it is asked, the layout and the Ask column's state, the
/// reading column's rows, and its parts (header, progress, sheets) that the
/// views read. The view draws it and calls back.
class NoteDetailPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::NotesPageHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY changed)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool askOpen READ askOpen WRITE setAskOpen NOTIFY changed)
    Q_PROPERTY(QString workspaceName READ workspaceName WRITE setWorkspaceName NOTIFY changed)
    Q_PROPERTY(bool inWorkspace READ inWorkspace WRITE setInWorkspace NOTIFY changed)
    Q_PROPERTY(QString askKey READ askKey WRITE setAskKey NOTIFY changed)
    // Derived.
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(QString content READ contentText NOTIFY changed)
    Q_PROPERTY(QVariant currentMs READ currentMsValue NOTIFY changed)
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
    Q_PROPERTY(Velto::NotePageRows *rows READ rows CONSTANT)
    /// The page's parts: the header and toolbar, the state block while the
    /// note is not ready, and the sheets and dialogs.
    Q_PROPERTY(Velto::NotePageHeader *header READ header CONSTANT)
    Q_PROPERTY(Velto::NotePageProgress *progress READ progress CONSTANT)
    Q_PROPERTY(Velto::NotePageSheets *sheets READ sheets CONSTANT)
public:
    explicit NoteDetailPage(QObject *parent = nullptr);
    ~NoteDetailPage() override;

    // ---- The transcript tab, the player bar, find, key hints, export ----
    Q_PROPERTY(Velto::TranscriptModel *transcript READ transcript CONSTANT)
    Q_PROPERTY(Velto::NotePlayerBar *playerBar READ playerBar NOTIFY playerBarChanged)
    Q_PROPERTY(bool findOpen READ findOpen WRITE setFindOpen NOTIFY findStateChanged)
    Q_PROPERTY(QString find READ find WRITE setFind NOTIFY findStateChanged)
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
    /// The player bar of this note; none until the host gives a player.
    NotePlayerBar *playerBar() const { return m_bar; }
    /// The host's find state; it reaches only the transcript tab.
    bool findOpen() const { return m_findOpen; }
    void setFindOpen(bool open);
    QString find() const;
    void setFind(const QString &find);
    /// Typing in the find field (the host's value follows).
    Q_INVOKABLE void editFind(const QString &find) { setFind(find); }
    /// Done or Escape: the bar closes and the query empties.
    Q_INVOKABLE void closeFind();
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
    bool askOpen() const { return m_askOpen; }
    void setAskOpen(bool open);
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
    /// Why the note could not be loaded; empty when it could.
    QString loadError() const;
    QString webHost() const;
    /// Where the shared player is in this note; none while it plays another.
    std::optional<qint64> currentMs() const;
    QVariant currentMsValue() const;
    std::optional<int> dockedWidth() const { return NotePage::dockedWidth(m_width, readOnly()); }
    int dockedWidthValue() const { return dockedWidth().value_or(0); }
    int floatingWidth() const { return NotePage::floatingWidth(m_width); }
    bool floatingShown() const { return m_width < NotePage::dockThreshold && m_askOpen; }
    bool askBarShown() const { return NotePage::askBarShown(m_width, status(), readOnly(), m_askOpen); }
    int bottomInset() const { return NotePage::bottomInset(m_width, status(), readOnly()); }
    static int recordButtonRoom() { return NotePage::recordButtonRoom; }
    bool hasAudio() const;
    /// The note could not be loaded but its recording is kept on this
    /// computer: the page plays it all the same.
    bool localAudioShown() const;
    int turnCount() const;
    bool tabsShown() const { return content() == NotePage::Content::ready && turnCount() > 0; }
    bool transcriptShown() const { return tabsShown() && m_tab == QStringLiteral("Transcript"); }
    int actionItemCount() const;
    /// The action items the note counts as done (the rest are its "open").
    int doneActionItemCount() const;
    bool hasVideo() const;
    QString activeSummaryId() const;
    NotePageRows *rows() const { return m_rows; }
    NotePageHeader *header() const { return m_header; }
    NotePageProgress *progress() const { return m_progress; }
    NotePageSheets *sheets() const { return m_sheets; }
    /// The host's notes store; none without a host.
    NotesStore *store() const;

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
    /// The host's actions.
    void deleteAsked();
    void copyAsked();
    void back();
    /// The Ask box should take the focus (a fresh request).
    void askFocusRequested();

private:
    friend class NotePageHeader;
    friend class NotePageSheets;
    void connectHost();
    void update();
    void requestAskFocus();
    void onFocusRequest();

    QPointer<NotesPageHost> m_host;
    QString m_noteId;
    qreal m_width = 0;
    QString m_tab = QStringLiteral("Notes");
    bool m_askOpen = false;
    QString m_workspaceName;
    bool m_inWorkspace = false;
    QString m_askKey;
    NotePageRows *m_rows;
    NotePageSheets *m_sheets;
    NotePageHeader *m_header;
    NotePageProgress *m_progress;
    QList<QMetaObject::Connection> m_links;

    // ---- The notes tab: its items and action items. ----
    Q_PROPERTY(Velto::ActionItemsSection *actionItems READ actionItems CONSTANT)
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
};

} // namespace Velto
