#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Capture/NoteFolders.h"
#include "Features/Notes/NotesGrid.h"
#include "Features/Shell/Navigation.h"
#include "Backend/APIClient.h"
#include "Models/NoteSummary.h"
#include "Models/User.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class Settings;

class AskStore;
class IntegrationsStore;
class AudioPlayer;
class NotesStore;
class ShapesStore;
class UploadCenter;
namespace CallSource {
class Index;
}

namespace Platform {
class Clipboard;
class Clock;
class FileReveal;
class SaveDialog;
class UrlOpener;
} // namespace Platform

/// What the notes page works with, built once by the root object and shared
/// by every notes page it creates: the stores, the platform services, and
/// the window's navigation.
class NotesPageHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the notes page's host.")
    /// Why the last "Show in Files" showed nothing; empty when it did.
    Q_PROPERTY(QString revealFailure READ revealFailure NOTIFY revealFailureChanged)
public:
    struct Deps {
        NotesStore *notes = nullptr;
        UploadCenter *uploads = nullptr;
        AudioPlayer *player = nullptr;
        AskStore *ask = nullptr;
        /// The user's settings: the dictation key the Ask column's box names.
        Settings *settings = nullptr;
        /// The summaries being written; none when absent.
        ShapesStore *shapes = nullptr;
        Platform::Clipboard *clipboard = nullptr;
        Platform::UrlOpener *opener = nullptr;
        Platform::FileReveal *reveal = nullptr;
        /// Where an exported note is saved.
        Platform::SaveDialog *saveDialog = nullptr;
        /// The error line's waits; the system clock when null.
        Platform::Clock *clock = nullptr;
        /// Where recordings live on this computer.
        QString recordingsRoot;
        /// Which call each of those recordings came from; none when null.
        CallSource::Index *callSources = nullptr;
        /// The web app, for "Open on <host>" and a note's page.
        QUrl webBase;
        /// The window's navigation: the page shown, the note open and the
        /// one asked for; the page follows its requests.
        Navigation *navigation = nullptr;
        // Sharing: a fresh client for each share dialog, and the signed-in
        // user it shows as the owner (none when signed out).
        std::function<APIClient()> api;
        std::function<std::optional<User>()> me;
        /// The user's integrations: the Jira dialog's connection.
        IntegrationsStore *integrations = nullptr;

        /// Every pointer and callback above, by name.
        Hooks hooks() const;
    };

    explicit NotesPageHost(Deps deps, QObject *parent = nullptr);
    ~NotesPageHost() override;

    const Deps &deps() const { return m_deps; }
    /// The folder of the recording that became the note, when it is still on
    /// this computer.
    std::optional<QString> folderOf(const QString &noteId);
    /// Removes the note's recording folder after the service deleted the
    /// note, and has the upload list read again.
    void removeLocalRecording(const QString &noteId);

    /// Shows a recording's folder in the file manager; when nothing could,
    /// revealFailure says so and offers the folder's path.
    void reveal(const QString &folder);
    QString revealFailure() const;
    /// Puts the folder that could not be shown on the clipboard.
    Q_INVOKABLE void copyRevealFolder();
    Q_INVOKABLE void dismissRevealFailure();

signals:
    void revealFailureChanged();
    /// The window's note request changed.
    void requestChanged();
    /// The ask store's note box focus changed (re-evaluate the keys).
    void focusChanged();
    /// The notes page was chosen again while shown: an open note closes.
    void listRequested();

private:
    Deps m_deps;
    std::optional<QString> m_unrevealed; // the folder no file manager showed
    std::unique_ptr<Platform::Clock> m_ownClock;
    NoteFolders m_folders;
};

/// The notes page's state and actions: the list or one opened note, the
/// search, note requests from elsewhere, the keys and when each exists,
/// copying, the delete confirmation and the error line. The view is thin.
class NotesPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::NotesPageHost *host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QObject *grid READ gridObject CONSTANT)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    Q_PROPERTY(QString openID READ openIdText NOTIFY openChanged)
    Q_PROPERTY(bool noteOpen READ noteOpen NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap opened READ openedMap NOTIFY stateChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY stateChanged)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY stateChanged)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY stateChanged)
    Q_PROPERTY(bool renaming READ renaming WRITE setRenaming NOTIFY stateChanged)
    Q_PROPERTY(bool findOpen READ findOpen WRITE setFindOpen NOTIFY stateChanged)
    Q_PROPERTY(QString find READ find WRITE setFind NOTIFY stateChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY stateChanged)
    Q_PROPERTY(bool searchFocus READ searchFocus WRITE setSearchFocus NOTIFY stateChanged)
    Q_PROPERTY(bool findFocus READ findFocus WRITE setFindFocus NOTIFY stateChanged)
    Q_PROPERTY(int searchFocusRequest READ searchFocusRequest NOTIFY searchFocusRequestChanged)
    Q_PROPERTY(bool deletePending READ deletePending NOTIFY stateChanged)
    Q_PROPERTY(QString deleteId READ deleteId NOTIFY stateChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY stateChanged)
    Q_PROPERTY(QString deleteText READ deleteText NOTIFY stateChanged)
    Q_PROPERTY(QString webHost READ webHost CONSTANT)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    // Which keys exist now.
    Q_PROPERTY(bool keyBack READ keyBack NOTIFY stateChanged)
    Q_PROPERTY(bool keyMove READ keyMove NOTIFY stateChanged)
    Q_PROPERTY(bool keyNote READ keyNote NOTIFY stateChanged)
    Q_PROPERTY(bool keyRename READ keyRename NOTIFY stateChanged)
    Q_PROPERTY(bool keyDelete READ keyDelete NOTIFY stateChanged)
    Q_PROPERTY(bool keySpace READ keySpace NOTIFY stateChanged)
    // The error line.
    Q_PROPERTY(QString lineText READ lineText NOTIFY lineChanged)
    Q_PROPERTY(bool lineIsError READ lineIsError NOTIFY lineChanged)
public:
    static constexpr std::chrono::milliseconds errorWait{6000};
    static constexpr std::chrono::milliseconds noticeWait{2000};

    explicit NotesPageModel(QObject *parent = nullptr);
    ~NotesPageModel() override;

    NotesPageHost *host() const { return m_host; }
    void setHost(NotesPageHost *host);
    NotesGridModel *grid() const { return m_grid; }
    QObject *gridObject() const { return m_grid; }

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool searching() const;

    std::optional<QString> openID() const { return m_openID; }
    QString openIdText() const { return m_openID.value_or(QString()); }
    /// The notes the list shows: the search's result less pending uploads.
    QList<NoteSummary> shown() const;
    std::optional<NoteSummary> opened() const;
    bool noteOpen() const { return opened().has_value(); }
    QVariantMap openedMap() const;
    bool readOnly() const;
    std::optional<Page> returnTo() const { return m_returnTo; }
    QString backLabel() const;
    /// The back button's words: the title of the page the note was opened
    /// from, or "All notes".
    static QString backLabelFor(std::optional<Page> page);

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool renaming() const { return m_renaming; }
    void setRenaming(bool on);
    bool findOpen() const { return m_findOpen; }
    void setFindOpen(bool on);
    QString find() const { return m_find; }
    void setFind(const QString &text);
    bool dialogOpen() const { return m_dialogOpen; }
    void setDialogOpen(bool on);
    bool searchFocus() const { return m_searchFocus; }
    void setSearchFocus(bool on);
    bool findFocus() const { return m_findFocus; }
    void setFindFocus(bool on);
    int searchFocusRequest() const { return m_searchFocusRequest; }
    std::optional<NoteSummary> pendingDelete() const { return m_pendingDelete; }
    bool deletePending() const { return m_pendingDelete.has_value(); }
    /// The note the delete question asks about; empty when none is asked.
    QString deleteId() const { return m_pendingDelete ? m_pendingDelete->id : QString(); }
    QString deleteTitle() const;
    QString deleteText() const;
    QString webHost() const;
    QString loadError() const;

    bool keyBack() const;
    bool keyMove() const;
    bool keyNote() const;
    bool keyRename() const;
    bool keyDelete() const;
    bool keySpace() const;

    QString lineText() const;
    bool lineIsError() const;

    /// The page came into view: refresh, follow the open note, take a
    /// waiting request.
    Q_INVOKABLE void appear();
    /// The page goes away.
    Q_INVOKABLE void disappear();

    void open(const NoteRequest &request);
    Q_INVOKABLE void show(const QString &id);
    Q_INVOKABLE void back();
    Q_INVOKABLE void rename(const QString &id);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void retryLoad();

    // Keys.
    enum class FindResult { focusSearch, openFind, backToSearch };
    Q_INVOKABLE void findKey();
    FindResult findAction();
    Q_INVOKABLE void backKey();
    Q_INVOKABLE void move(int step);
    Q_INVOKABLE void toggleTab();
    Q_INVOKABLE void copyOpened();
    Q_INVOKABLE void openWebOfOpened();
    Q_INVOKABLE void renameKey();
    Q_INVOKABLE void deleteKey();
    Q_INVOKABLE void spaceKey();

    // Copy and delete.
    Q_INVOKABLE void copyNotes(const QString &id);
    /// Runs the copy; resumes once it has copied or given up.
    QCoro::Task<> copy(NoteSummary note);
    Q_INVOKABLE void askDelete(const QString &id);
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();
    /// Deletes the note `id` the question was about (the question has
    /// closed by the time its answer runs); an unknown id does nothing.
    Q_INVOKABLE void confirmDeleteOf(const QString &id);
    void confirmDelete(const NoteSummary &note);
    /// The running deletion, when tests wait for it.
    QCoro::Task<> deletion(NoteSummary note);

    // The card's menu and the recordings box.
    Q_INVOKABLE QVariantList menu(const QString &id);
    Q_INVOKABLE void menuAction(const QString &id, const QString &key);
    Q_INVOKABLE void revealRecording(const QString &recordingId);
    Q_INVOKABLE void retryUpload(const QString &recordingId);

    /// "OK" on an error.
    Q_INVOKABLE void dismissError();

signals:
    void hostChanged();
    void widthChanged();
    void queryChanged();
    void openChanged();
    void stateChanged();
    void searchFocusRequestChanged();
    void lineChanged();

private:
    void connectHost();
    void rebuildGrid();
    void followOpen();
    void setOpenID(std::optional<QString> id);
    void takeRequest();
    void restartLine();
    /// The page's own refresh of the list, in place of one it began before.
    void startRefresh();
    /// Shown while the store was emptied and fetches nothing: fetch again.
    void refetchIfEmptied();
    QCoro::Task<> playAt(NoteSummary note, qint64 startMs);
    QCoro::Task<> refreshThenRepost(NoteRequest request);
    QCoro::Task<> waitLine(std::chrono::milliseconds wait, CancelToken token);
    NotesStore *store() const;

    QPointer<NotesPageHost> m_host;
    NotesGridModel *m_grid;
    qreal m_width = 0;
    QString m_query;
    std::optional<QString> m_openID;
    QString m_tab = QStringLiteral("Notes");
    bool m_renaming = false;
    bool m_findOpen = false;
    QString m_find;
    std::optional<NoteSummary> m_pendingDelete;
    bool m_dialogOpen = false;
    std::optional<Page> m_returnTo;
    bool m_searchFocus = false;
    bool m_findFocus = false;
    int m_searchFocusRequest = 0;
    bool m_shown = false;
    QString m_lineKey;
    TaskHandle m_refresh;
    TaskHandle m_detail;
    TaskHandle m_line;
    QList<QMetaObject::Connection> m_hostLinks;
};

} // namespace Velto
