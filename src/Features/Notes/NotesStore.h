#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Notes/Flight.h"
#include "Features/Notes/NoteSearch.h"
#include "Models/Bodies.h"
#include "Models/NoteDetail.h"
#include "Models/NoteSummary.h"
#include "Models/NoteTaskTicks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

class Flight;

/// The user's notes as the service reports them, and every note action the
/// note screens use. The list is the first page of 50, without dictations
/// and without notes that heard nothing (those are deleted on the service,
/// once each). While any listed note or loaded detail is still being
/// processed the list is polled every 5 seconds on the clock's continuous
/// time. Actions on one note change the state at once, remember what they
/// replaced and put it back when the request fails, with a sentence in
/// lastError.
///
/// A refresh() or loadDetail() that finds the same work under way joins it:
/// one request, and the caller resumes once its result has landed. All of
/// the store's work belongs to the signed-in user: reset() cancels it (the
/// awaiting callers see Cancelled) and empties every map.
class NotesStore : public NoteTaskTicks {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY notesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    /// The sentence of the failed list load, empty when none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    /// The sentence of the last failed note action, empty when none.
    Q_PROPERTY(QString lastError READ lastErrorText WRITE setLastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QString notice READ noticeText WRITE setNoticeText NOTIFY noticeChanged)
public:
    static constexpr int pageSize = 50;
    static constexpr std::chrono::seconds pollInterval{5};
    /// A cached recording address is used only while it has longer than
    /// this left.
    static constexpr qint64 audioMarginMs = 60'000;

    /// `clock` drives the poll and the audio address's expiry (the system
    /// clock when null); `origins` are the local fallbacks of a note's
    /// platform.
    explicit NotesStore(APIClient api, Platform::Clock *clock = nullptr, LocalOrigins origins = {},
                        QObject *parent = nullptr);
    ~NotesStore() override;

    // ---- the list ----
    QList<NoteSummary> notes() const { return m_notes; }
    int count() const { return int(m_notes.size()); }
    /// Notes found to have heard nothing since the user signed in; only
    /// reset() shrinks it.
    QSet<QString> unheard() const { return m_unheard; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString error() const { return m_error; }
    /// Some listed note is still being processed.
    bool anyInFlight() const;
    /// A poll is waiting or running.
    bool polling() const { return m_poller.isSet(); }
    const LocalOrigins &origins() const { return m_origins; }

    /// Loads the first page and replaces the list, then starts, replaces or
    /// stops the poll. Joins a refresh under way. A failure keeps the list;
    /// its sentence shows only while no list was loaded, except an ended
    /// session, which always shows. Throws Cancelled after a reset().
    QCoro::Task<> refresh();
    /// Cancels the store's work, stops the poll and forgets everything
    /// (sign-out, change of user).
    void reset();

    struct Section {
        QString label;
        QList<NoteSummary> notes;
        bool operator==(const Section &) const = default;
    };
    /// "Today" (also the future), "This week" (1 to 6 calendar days ago),
    /// "Earlier"; empty sections left out.
    static QList<Section> buckets(const QList<NoteSummary> &notes, const QDateTime &now,
                                  const QTimeZone &zone = QTimeZone::systemTimeZone());

    // ---- one note ----
    QHash<QString, NoteDetail> details() const { return m_details; }
    std::optional<NoteDetail> detail(const QString &id) const;
    QHash<QString, QList<NoteSpeaker>> speakers() const { return m_speakers; }
    QHash<QString, QStringList> attendees() const { return m_attendees; }
    QHash<QString, NoteSummary> foreign() const { return m_foreign; }
    QHash<QString, QString> detailErrors() const { return m_detailErrors; }
    bool isDetailLoading(const QString &id) const { return m_detailFlights.contains(id); }
    QSet<QString> pendingTasks() const { return m_pendingTasks; }
    QHash<QString, QString> taskErrors() const { return m_taskErrors; }
    QSet<QString> resummarizing() const { return m_resummarizing; }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<QString> notice() const { return m_notice; }
    void setLastError(const std::optional<QString> &text);
    void setNotice(const std::optional<QString> &text);
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString noticeText() const { return m_notice.value_or(QString()); }
    void setLastErrorText(const QString &text) { setLastError(text.isEmpty() ? std::nullopt : std::optional(text)); }
    void setNoticeText(const QString &text) { setNotice(text.isEmpty() ? std::nullopt : std::optional(text)); }

    /// "<note id>/<position>".
    static QString taskKey(const QString &note, int index);

    // Coroutines take their arguments by value: a reference would dangle
    // once the caller's temporary is gone.

    /// Loads the note's detail unless it is settled and not forced; joins a
    /// load under way (forced or not). A cancelled load records nothing; a
    /// note the service no longer has (404) is dropped from the details.
    QCoro::Task<> loadDetail(QString id, bool force = false);
    /// Changes the item at once and saves it. Saves of one item are sent one
    /// after another; a save asked for while one is out sends the latest
    /// wanted state once it ends, and the item stays pending until then.
    QCoro::Task<> setTask(QString note, int index, bool done) override;
    bool holdsTask(const QString &note, int index) const override;
    bool taskFailed(const QString &note, int index) const override;
    void clearTaskError(const QString &note, int index);
    QCoro::Task<> rename(QString id, QString title);
    QCoro::Task<> resummarize(QString id);
    QCoro::Task<> setWorkspaceVisible(QString id, bool visible);
    /// The recording's address: its file when it is kept on this computer,
    /// else the service's, cached while it has more than a minute left.
    /// Only https (or http to this computer) is handed out of the service's.
    QCoro::Task<std::optional<QUrl>> audioURL(QString id);
    /// Finds the audio of a note recorded on this computer, still kept
    /// here: it plays from there, with or without the service.
    using LocalAudio = std::function<std::optional<QString>(const QString &noteId)>;
    void setLocalAudio(LocalAudio find) { m_localAudio = std::move(find); }
    bool hasLocalAudio(const QString &id) const { return m_localAudio && m_localAudio(id); }
    /// The service's address of the note's recording is not used again.
    void forgetAudioURL(const QString &id);
    /// Deletes a listed note; false (the note back where it was) on failure.
    QCoro::Task<bool> remove(QString id);
    /// The note's list record, from the list or the remembered foreign notes.
    std::optional<NoteSummary> summary(const QString &id) const;
    /// Keeps a note that is not in the list (a member's note) for opening.
    void remember(const NoteSummary &note);
    void setActiveSummary(const QString &id, const std::optional<ActiveSummary> &summary);

    // ---- search ----
    /// The listed notes whose texts hold the query (foreign notes never).
    QList<NoteSummary> search(const QString &query) const;
    /// The piece of the note's text the query was found in, when the title
    /// does not show it.
    std::optional<QString> matchLine(const NoteSummary &note, const QString &query) const;

signals:
    void notesChanged();
    void unheardChanged();
    void loadingChanged();
    void loadedChanged();
    void errorChanged();
    void detailsChanged();
    void speakersChanged();
    void attendeesChanged();
    void foreignChanged();
    void detailErrorsChanged();
    void detailLoadingChanged();
    void pendingTasksChanged();
    void taskErrorsChanged();
    void resummarizingChanged();
    void lastErrorChanged();
    void noticeChanged();
    void audioURLsChanged();

private:
    QCoro::Task<> runRefresh(std::shared_ptr<Flight> flight);
    QCoro::Task<> runDetail(QString id, std::shared_ptr<Flight> flight);
    void deleteUnheard(const QString &id);
    QCoro::Task<> deleteOnService(QString id, CancelToken token);
    void schedulePoll();
    void syncOpenCount(const QString &id);
    qsizetype indexOf(const QString &id) const;

    void setNotes(const QList<NoteSummary> &notes);
    void setUnheard(const QSet<QString> &unheard);
    void setLoading(bool loading);
    void setLoaded(bool loaded);
    void setError(const QString &error);
    void putDetail(const QString &id, const NoteDetail &detail);
    void dropDetail(const QString &id);
    /// Forgets a detail and its search texts; true when there was one.
    bool eraseDetail(const QString &id);
    const NoteSearch::SummaryTexts &summaryTexts(const NoteSummary &note) const;
    void setSpeakers(const QString &id, const QList<NoteSpeaker> &speakers);
    void setAttendees(const QString &id, const QStringList &attendees);
    void setDetailError(const QString &id, const std::optional<QString> &error);
    void setPendingTask(const QString &key, bool pending);
    void setTaskError(const QString &key, const std::optional<QString> &error);
    void setResummarizing(const QString &id, bool on);

    APIClient m_api;
    Platform::Clock *m_clock;
    std::unique_ptr<Platform::Clock> m_ownClock;
    LocalOrigins m_origins;
    LocalAudio m_localAudio;

    QList<NoteSummary> m_notes;
    QSet<QString> m_deletingUnheard;
    QSet<QString> m_unheard;
    bool m_loaded = false;
    bool m_loading = false;
    QString m_error;
    QHash<QString, NoteDetail> m_details;
    /// Each detail's texts lower-cased for search, made when it is stored.
    QHash<QString, QStringList> m_detailTexts;
    /// The list records' texts lower-cased for search, made on the first
    /// search that needs them and made again when a record's texts change.
    struct SummaryEntry {
        std::optional<QString> title;
        std::optional<QString> abstract;
        std::optional<QStringList> bullets;
        NoteSearch::SummaryTexts lowered;
    };
    mutable QHash<QString, SummaryEntry> m_summaryTexts;
    QHash<QString, QList<NoteSpeaker>> m_speakers;
    QHash<QString, QStringList> m_attendees;
    QHash<QString, NoteSummary> m_foreign;
    QHash<QString, QString> m_detailErrors;
    QHash<QString, std::shared_ptr<Flight>> m_detailFlights;
    QSet<QString> m_pendingTasks;
    /// The saves of one action item, sent one after another.
    struct TaskChain {
        /// The status the service holds as far as a landed save says.
        std::optional<QString> confirmed;
        /// The latest wanted state, sent when the save out now ends.
        std::optional<bool> queued;
        /// Lands when the item's last save ends.
        Flight ended;
    };
    QHash<QString, std::shared_ptr<TaskChain>> m_taskChains;
    QHash<QString, QString> m_taskErrors;
    QSet<QString> m_resummarizing;
    std::optional<QString> m_lastError;
    std::optional<QString> m_notice;
    QHash<QString, AudioURL> m_audioURLs;

    std::shared_ptr<Flight> m_refreshFlight;
    /// The current user's work; reset() replaces it, which cancels it.
    TaskHandle m_work{CancelSource{}};
    TaskHandle m_poller;
};

} // namespace Velto
