#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Command/CommandItems.h"
#include "Features/Shell/Page.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace Velto {

class CommandHost;
class Navigation;
class DictationFixtureStore;
class DictationStore;
class DictationTrace;
class NotesStore;
class Settings;
class WorkspaceStore;

namespace Platform {
class Clipboard;
class Clock;
class Autostart;
class UrlOpener;
namespace Keys {
class LocalKeyMonitor;
struct RawKeyEvent;
} // namespace Keys
} // namespace Platform

/// The command palette: whether it is open, what is typed, the service's
/// note search (one request per pause in typing), the grouped items and the
/// selection, the preview's detail load, the keys it takes while open and
/// its short notices. Groups are rebuilt from the stores on every read.
class CommandStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString searchError READ searchError NOTIFY searchErrorChanged)
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)
public:
    static constexpr int searchLimit = 20;
    static constexpr std::chrono::milliseconds debounce{200};
    static constexpr std::chrono::milliseconds noticeTime{3000};
    static constexpr std::chrono::milliseconds copiedTime{1500};

    /// What the palette reads and acts through; the root object fills it
    /// once every store exists.
    struct Deps {
        QPointer<NotesStore> notes;
        QPointer<DictationStore> dictation;
        QPointer<CaptureStore> capture;
        QPointer<Settings> settings;
        QPointer<WorkspaceStore> workspace;
        Platform::Autostart *autostart = nullptr;
        /// The dictation folder, where the trace file lives.
        QString dictationRoot;
        /// The web app's host name, as the rows name it.
        QString webHost;
        CommandNote::Tile tile;
        Platform::Keys::LocalKeyMonitor *keys = nullptr;
        /// The debounce and notice waits (the system's when null).
        Platform::Clock *clock = nullptr;
        // What running and copying items act through: the main window's
        // pages, notes and key picker, and the rest of the app's actions.
        Navigation *navigation = nullptr;
        CommandHost *host = nullptr;
        Platform::Clipboard *clipboard = nullptr;
        Platform::UrlOpener *urlOpener = nullptr;
        /// The web app's address ("/dashboard" and note pages hang off it).
        QUrl webBase;
        /// The dictation trace and the test-case file (the controller's).
        std::function<DictationTrace *()> trace;
        DictationFixtureStore *fixtures = nullptr;
    };

    explicit CommandStore(APIClient api, QObject *parent = nullptr);
    /// Built whole: what it lists and acts through.
    CommandStore(APIClient api, Deps deps, QObject *parent = nullptr);
    ~CommandStore() override;

    void setDeps(Deps deps);
    const Deps &deps() const { return m_deps; }

    bool isOpen() const { return m_isOpen; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int selection() const { return m_selection; }
    void setSelection(int selection);
    bool searching() const { return m_searching; }
    QString searchError() const { return m_searchError.value_or(QString()); }
    const std::optional<QString> &searchErrorValue() const { return m_searchError; }
    const QList<SearchHit> &hits() const { return m_hits; }
    std::optional<QString> notice() const { return m_notice; }
    QString noticeText() const { return m_notice.value_or(QString()); }
    /// Whether the palette's keys are being taken.
    bool monitoring() const { return m_monitor != 0; }

    /// What the tables read now (autostart entry and trace file read afresh).
    CommandState state() const;
    QList<CommandGroup> groups() const;
    QList<CommandItem> items() const;
    std::optional<CommandItem> selected() const;
    std::optional<CommandItems::MatchedLine> matchedLine(const CommandNote &note) const;

    /// Opens with an empty query, no hits or error and the first row
    /// selected, and takes the palette's keys; nothing when already open.
    Q_INVOKABLE void open();
    /// Closes, gives the keys back and drops the search and preview under
    /// way; the query, hits and a notice stay. Nothing when already closed.
    Q_INVOKABLE void close();
    /// Closes and forgets the query, the results, the selection and the
    /// error (sign-out, change of user).
    void reset();
    /// Moves the selection by `delta` rows, wrapping around.
    Q_INVOKABLE void move(int delta);
    /// Selects the item with `item`'s id, if listed.
    void select(const CommandItem &item);
    Q_INVOKABLE void selectId(const QString &id);
    /// Shows `text` as the notice for three seconds.
    void say(const QString &text);

    /// Runs an item: a note opens, a dictation is copied, an action acts,
    /// a setting's tab shows.
    void run(const CommandItem &item);
    /// Opens a note on the notes page (at `ms` when given) when the notes
    /// list holds it, else its web page; closes the palette first.
    void openNote(const CommandNote &note, std::optional<qint64> ms = std::nullopt);
    /// Copies the loaded note's text, else its title and bullets.
    void copySummary(const CommandNote &note);
    /// Copies the selected note or dictation; nothing for other rows.
    void copySelected();
    /// The views' handles on the above, by item id.
    Q_INVOKABLE void runId(const QString &id);
    Q_INVOKABLE void openNoteId(const QString &id, qint64 ms = -1);
    Q_INVOKABLE void copySummaryId(const QString &id);
    /// Closes and shows the Dictation page.
    Q_INVOKABLE void openInDictation();
    /// The listed item with this id, if any.
    std::optional<CommandItem> itemWithId(const QString &id) const;

    /// The palette's answer to one key-down while open: false swallows it.
    bool handleKey(const Platform::Keys::RawKeyEvent &event);

signals:
    void isOpenChanged();
    void queryChanged();
    void selectionChanged();
    void searchingChanged();
    void searchErrorChanged();
    void hitsChanged();
    void noticeChanged();
    /// Something the groups are built from changed.
    void itemsChanged();
    void runRequested(const QString &id);
    void copyRequested(const QString &id);

private:
    void setOpen(bool open);
    void setSearching(bool searching);
    void setSearchError(const std::optional<QString> &error);
    void setHits(const QList<SearchHit> &hits);
    void setNotice(const std::optional<QString> &notice);
    void onQueryChanged();
    QCoro::Task<> search(QString q, quint64 generation, CancelToken token);
    void loadPreview();
    void installKeys();
    void removeKeys();
    CommandSources sources() const;
    void runAction(const CommandAction &action);
    /// Puts `text` on the clipboard and shows "Copied" for 1.5 s; an empty
    /// text does nothing.
    void copy(const QString &text);
    void copyTrace();
    void saveFixture();
    /// Shows `text` for `duration`, cancelling the running notice timer.
    void sayFor(const QString &text, std::chrono::milliseconds duration);
    void showPage(Page page);

    APIClient m_api;
    Deps m_deps;
    bool m_isOpen = false;
    QString m_query;
    QList<SearchHit> m_hits;
    int m_selection = 0;
    bool m_searching = false;
    std::optional<QString> m_searchError;
    std::optional<QString> m_notice;
    /// Counts searches; only the newest one's outcome is applied.
    quint64 m_generation = 0;
    TaskHandle m_searchTask;
    TaskHandle m_previewTask;
    TaskHandle m_noticeTask;
    // The trace's reads run to their end; these only keep the latest.
    TaskHandle m_traceTask;
    TaskHandle m_fixtureTask;
    int m_monitor = 0;
    /// Clock labels of dictation starts already made, by start and locale.
    mutable QHash<QPair<qint64, QString>, QString> m_clockLabels;
};

/// GET /v1/search?q=<q>&limit=<limit>.
Endpoint<SearchResults> searchEndpoint(const QString &q, int limit);

} // namespace Velto
