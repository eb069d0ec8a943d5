#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Models/ActiveSummary.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

namespace Velto {

class NotesStore;

/// Summary shapes and the summary versions of notes. Fetching and
/// generating are not built yet; the store holds its place in the wiring,
/// keeps the summaries being written (one per note, until finished) and
/// forgets everything at sign-out.
class ShapesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasLibrary READ hasLibrary NOTIFY changed)
public:
    explicit ShapesStore(APIClient api, QObject *parent = nullptr);

    /// The notes store, a weak link set once by the root object.
    NotesStore *notes() const;
    void setNotes(NotesStore *notes);

    bool hasLibrary() const { return m_library.has_value(); }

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

    /// Cancels running work and forgets the library, its fetch time, the
    /// versions and the streams (sign-out).
    void reset();

signals:
    void changed();
    void streamsChanged();

private:
    APIClient m_api;
    QPointer<NotesStore> m_notes;
    std::optional<QJsonObject> m_library;
    std::optional<QDateTime> m_fetchedAt;
    QHash<QString, QJsonObject> m_versions;
    QHash<QString, Stream> m_streams;
    TaskHandle m_work;
};

} // namespace Velto
