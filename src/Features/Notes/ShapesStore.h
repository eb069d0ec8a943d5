#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Models/ActiveSummary.h"
#include "Models/Bodies.h"
#include "Models/Shapes.h"
#include "Models/SummaryWire.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <map>
#include <optional>

namespace Velto::Platform {
class Clock;
}

namespace Velto {

class NotesStore;
struct ServerEvent;

/// Summary shapes and the summary versions of notes: the catalogue (kept for
/// five minutes), each note's versions, switching a note's active summary,
/// labels and pins, and the summaries being written (one per note) while the
/// service streams them. The note's active summary itself lives in the notes
/// store, which this store updates; every failure sentence goes to the notes
/// store's lastError. Main thread only.
class ShapesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasLibrary READ hasLibrary NOTIFY changed)
public:
    /// `clock` tells the catalogue's age (the system time when none).
    /// `notes` (none: no note is told of its shapes) is the notes store the
    /// shapes belong to.
    explicit ShapesStore(APIClient api, Platform::Clock *clock = nullptr, NotesStore *notes = nullptr,
                         QObject *parent = nullptr);
    ~ShapesStore() override;

    /// The notes store, a weak link set once by the root object.
    NotesStore *notes() const;
    void setNotes(NotesStore *notes);

    bool hasLibrary() const { return m_library.has_value(); }
    /// The catalogue as last fetched; none before the first fetch and after reset().
    std::optional<ShapesLibrary> library() const { return m_library; }
    /// The catalogue's recent refs resolved to shapes (unknown refs skipped), at most four.
    QList<ShapeMeta> recents() const;
    /// The catalogue's built-in shapes, or the app's own when it lists none.
    QList<ShapeMeta> builtins() const;

    /// A summary being written: its shape, and what has arrived so far.
    struct Stream {
        ShapeBadge shape;
        RenderedSummary content;
        bool operator==(const Stream &) const = default;
    };
    /// Note id to the summary being written for it.
    QHash<QString, Stream> streams() const { return m_streams; }
    std::optional<Stream> stream(const QString &noteId) const;
    /// Starts or grows the note's stream; none ends it.
    void setStream(const QString &noteId, const std::optional<Stream> &stream);

    /// Note id to the versions loaded so far.
    QHash<QString, NoteSummaries> versions() const { return m_versions; }
    std::optional<NoteSummaries> versions(const QString &noteId) const;
    /// Notes whose versions are being fetched.
    QSet<QString> versionsLoading() const { return m_versionsLoading; }
    /// Notes whose active summary is being switched.
    QSet<QString> switching() const { return m_switching; }
    /// True while a summary of the note is being written.
    bool isWriting(const QString &noteId) const { return m_tasks.count(noteId) > 0; }
    /// The shapes of the note's loaded versions that are ready to switch to.
    QSet<QString> readyRefs(const QString &noteId) const;

    /// Fetches the catalogue unless it was fetched less than 300 s ago; a
    /// failure keeps what was there and shows nothing.
    QCoro::Task<> loadLibrary();
    /// Fetches the note's versions (once at a time per note); a failure keeps
    /// what was there and shows nothing.
    QCoro::Task<> loadVersions(QString noteId);
    /// Makes the version (the Brief for none) the note's active summary; the
    /// Brief shows at once. A failure puts the earlier summary back.
    QCoro::Task<> activate(QString noteId, std::optional<QString> summaryId);
    /// What picking a shape does: "brief" activates the Brief, any other ref
    /// starts writing the note's summary in that shape (ignored while the
    /// note is being written).
    void apply(const QString &ref, const QString &noteId, bool regenerate);
    /// Labels the version (trimmed; blank clears the label).
    QCoro::Task<> rename(SummaryVersion version, QString noteId, QString label);
    /// Pins or unpins the version.
    QCoro::Task<> togglePin(SummaryVersion version, QString noteId);

    /// Cancels the summaries being written and forgets the catalogue, its
    /// fetch time, the versions and the streams (sign-out). Requests that
    /// were running leave nothing behind when they end.
    void reset();

    /// How long a fetched catalogue stays fresh.
    static constexpr qint64 kLibraryFreshSeconds = 300;

signals:
    void changed();
    void streamsChanged();
    void versionsChanged();
    void switchingChanged();

private:
    struct Running {
        quint64 id = 0;
        TaskHandle handle;
    };

    QDateTime now() const;
    void generate(const QString &ref, const QString &noteId, bool regenerate);
    static QCoro::Task<> runGeneration(QPointer<ShapesStore> self, QString noteId, QString ref, bool regenerate,
                                       quint64 id, quint64 generation, CancelToken token);
    void takeEvent(const QString &noteId, const ServerEvent &event, SummaryWire::StreamReader &summary);
    void generationFailed(const std::exception_ptr &failure);
    QCoro::Task<> change(SummaryVersion version, QString noteId, SummaryChange change);
    void setVersion(const QString &noteId, const SummaryVersion &version);
    void setError(const QString &sentence);
    void setActive(const QString &noteId, const std::optional<ActiveSummary> &summary);

    APIClient m_api;
    Platform::Clock *m_clock = nullptr;
    QPointer<NotesStore> m_notes;
    std::optional<ShapesLibrary> m_library;
    std::optional<QDateTime> m_libraryAt;
    QHash<QString, NoteSummaries> m_versions;
    QSet<QString> m_versionsLoading;
    QHash<QString, Stream> m_streams;
    QSet<QString> m_switching;
    std::map<QString, Running> m_tasks;
    quint64 m_serial = 0;
    /// Bumped by reset(): work begun before it touches nothing when it ends.
    quint64 m_generation = 0;
};

} // namespace Velto
