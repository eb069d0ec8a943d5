#pragma once

#include "NotesService.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <deque>
#include <map>
#include <memory>

namespace Velto::Standin {

class NotesBook;
class StandinServer;
struct RecordedRequest;
struct Reply;

/// The summary-shape part of the service, over the shared notes book:
/// - GET /v1/shapes: built-in, workspace and personal shapes and the
///   account's recent refs (the shapes it wrote in last come first);
/// - GET /v1/notes/{id}/summaries: the note's versions, newest first, and
///   the active one's id (a ready note with an abstract starts with three:
///   ready and labelled and pinned, failed, ready with a vendor's model);
/// - POST /v1/notes/{id}/summaries {"shapeRef", "regenerate"}: an event
///   stream: "meta" with the shape, the summary as many "delta" pieces that
///   cut lines mid-way (each line feed a "data:" line of its own), then
///   "summary" with the finished version, which becomes the note's active
///   summary and lists as ready once the stream has been written; 409 while
///   a summary of the note is being written, 422 for a shape it doesn't know;
/// - POST /v1/notes/{id}/summaries/{vid}/activate and .../activate-brief:
///   {"activeSummary"}, the note's active summary from then on;
/// - PATCH /v1/notes/{id}/summaries/{vid}: {"label": text or null} or {"pinned"}.
/// The summary is written by simple rules from the note's own text: its
/// abstract as a paragraph, what its speakers said as quotes, its action
/// items as a table, its points and decisions as bullets, with their
/// moments; a section with nothing to say is "not discussed".
class ShapesService {
public:
    enum class Route { library, versions, generate, activate, update };
    /// One scripted failure of the next request on a route.
    enum class Failure {
        unauthorized,      ///< 401
        tooMany,           ///< 429, the daily limit
        busy,              ///< 409
        serverMessage,     ///< 500 with the service's own sentence
        chatErrorWord,     ///< generate: a one-word "chat_error" half way, then the rest
        chatErrorSentence, ///< generate: a "chat_error" sentence half way, then the rest
        cutShort,          ///< generate: the connection drops half way through the stream
        hold,              ///< generate: the stream pauses half way for a minute (time to cancel)
        summaryAsText,     ///< generate: "summary" carries the active summary as JSON inside a text
        badCatalogue,      ///< library: one shape without a ref
    };
    static constexpr const char *serverSentence = "The summary service is resting for a moment.";
    static constexpr const char *chatErrorSentence = "The writer lost its place in this meeting.";

    ShapesService(StandinServer &server, std::shared_ptr<NotesBook> book, NotesService::Owner owner);

    void fail(Route route, Failure failure) { m_failures[route].push_back(failure); }
    /// The catalogue GET /v1/shapes answers (its "prefs" are filled in per account).
    void setLibrary(const QJsonObject &library) { m_library = library; }
    QJsonObject library() const { return m_library; }
    /// The pause before each written slice of a stream (10 ms unless set).
    void setPauseMs(int ms) { m_pauseMs = ms; }
    /// The summary of `note` (a full note's "note" object) in a shape with
    /// these section titles, as the streamed text and as its sections.
    static std::pair<QString, QJsonArray> write(const QJsonObject &note, const QStringList &titles);

    Reply answer(Route route, const RecordedRequest &request);

private:
    struct Version {
        QJsonObject record;   ///< as the list sends it
        QJsonObject summary;  ///< the active-summary form
        qint64 readyAtMs = 0; ///< generating until then
        bool fails = false;   ///< turns "failed" instead of "ready"
    };
    struct NoteVersions {
        std::optional<QString> active;
        QList<Version> items;
    };
    qint64 nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }
    std::optional<Failure> takeFailure(Route route);
    NoteVersions &versionsOf(const QString &owner, const QString &note, const QJsonObject &full);
    void settle(const QString &owner, const QString &note);
    void setActive(const QString &owner, const QString &note, const std::optional<QString> &version);
    QJsonObject shapeFor(const QString &ref) const;
    QJsonValue activeSummary(const QString &owner, const QString &note);
    Reply generate(const QString &owner, const QString &note, const QJsonObject &full, const RecordedRequest &request,
                   std::optional<Failure> failure);

    StandinServer &m_server;
    std::shared_ptr<NotesBook> m_book;
    NotesService::Owner m_owner;
    QJsonObject m_library;
    QHash<QString, QStringList> m_recents;
    QHash<QString, NoteVersions> m_versions;
    std::map<Route, std::deque<Failure>> m_failures;
    int m_pauseMs = 10;
    int m_serial = 0;
};

/// Installs the summary-shape routes on `server` over `book`.
std::shared_ptr<ShapesService> installShapes(StandinServer &server, std::shared_ptr<NotesBook> book,
                                             NotesService::Owner owner);

} // namespace Velto::Standin
