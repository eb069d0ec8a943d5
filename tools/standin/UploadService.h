#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace Velto::Standin {

class Accounts;
class Hearing;
class NotesBook;
class RecordingTranscriber;
class StandinServer;
struct Seeded;

/// The service's side of turning a recording into a note:
/// - POST /v1/notes {"title"?, "durationMs", "audioLayout"?} makes an
///   "uploading" note of the token's account in the notes book and answers
///   {"note": {"id", "status"}, "upload": {"url", "expiresIn"}};
/// - POST /v1/notes/{id}/presigned answers {"uploadUrl", "expiresAt"};
/// - POST /v1/notes/{id}/uploaded turns the note "uploaded", then "ready"
///   after readyAfterMs. Once it hears (hearWith), the uploaded audio is
///   kept for playback and transcribed on a worker instead: the note turns
///   "transcribing", then "extracting" with its transcript, summary and
///   action items (HeardNote), then "ready" after readyAfterMs; a recording
///   in which nothing was said fails with "no_speech". Only a note made
///   with "audioLayout": "dual" has a "You" speaker: in one track the
///   service can't tell whose words are the microphone's.
/// Upload addresses point at a listener of its own on another loopback
/// port that takes one plain PUT of the whole file per address (no chunked
/// or multipart body, "Content-Type: audio/mp4", a Content-Length, no
/// Authorization), streamed into a temporary file. An address takes PUTs
/// until one is complete and answered 2xx; then, or when it was never given,
/// it answers 403.
class UploadService : public QObject {
    Q_OBJECT
public:
    /// What the listener does with the next PUT.
    struct PutScript {
        enum class Kind { answer, stallAfter, silentAfterBody, cutAfter };
        Kind kind = Kind::answer;
        int status = 200; ///< answer: the status sent once the whole body is in
        qint64 bytes = 0; ///< stallAfter, cutAfter: bytes read before it
        static PutScript answer(int status) { return {Kind::answer, status, 0}; }
        /// Stops reading after `bytes`, so the sender's buffers fill up.
        static PutScript stallAfter(qint64 bytes) { return {Kind::stallAfter, 0, bytes}; }
        /// Reads the whole body and never answers.
        static PutScript silentAfterBody() { return {Kind::silentAfterBody, 0, 0}; }
        /// Closes the connection after `bytes`.
        static PutScript cutAfter(qint64 bytes) { return {Kind::cutAfter, 0, bytes}; }
    };

    /// One PUT as the listener saw it.
    struct Put {
        QString key;
        QString noteId;
        QHash<QByteArray, QByteArray> headers; ///< names in lower case
        qint64 received = 0;
        int status = 0; ///< 0 when it was not answered
        bool complete = false;
    };

    /// A child of `server`: its routes use it as long as the server runs.
    UploadService(StandinServer &server, std::shared_ptr<const Accounts> accounts, std::shared_ptr<NotesBook> notes);
    ~UploadService() override;

    /// Starts the upload listener on 127.0.0.1 (port 0 picks one).
    quint16 listen(quint16 port = 0);
    QUrl uploadBase() const;

    /// Keeps each completed upload as `<folder>/<note id>.m4a` (see
    /// keptRecording) and writes its note from what `hearing` makes of it.
    void hearWith(std::shared_ptr<Hearing> hearing, const QString &folder);
    /// Where an upload of `noteId` is kept in `folder`; empty for an id
    /// that can't name a file.
    static QString keptRecording(const QString &folder, const QString &noteId);

    void queuePut(PutScript script) { m_putScripts.push_back(script); }
    void clearPutScripts() { m_putScripts.clear(); }
    /// The next presign, or the next completion call, answers 404 and the
    /// note is gone from the book (the service lost it).
    void loseNoteAtNextPresign() { ++m_loseAtPresign; }
    void loseNoteAtNextUploaded() { ++m_loseAtUploaded; }
    /// The next create stores the note, then the connection is cut before
    /// the answer is complete.
    void cutNextCreate() { ++m_cutCreates; }

    /// How a note goes on once its upload is complete, in place of
    /// "ready" after readyAfterMs: through each of `statuses`, one every
    /// `stepMs`, then "ready", or "failed" with `failureReason` when one is
    /// given ("no_speech": a note that heard nothing, which the app takes
    /// off its list into its unheard notes).
    struct NoteCourse {
        QStringList statuses;
        int stepMs = 0;
        std::optional<QString> failureReason;
    };
    /// Every note completed from now on follows `course` (tests).
    void setNoteCourse(std::optional<NoteCourse> course) { m_course = std::move(course); }

    QList<Put> puts() const { return m_puts; }
    /// Bytes of the last complete PUT of `noteId`, 0 when none came.
    qint64 audioBytes(const QString &noteId) const { return m_audio.value(noteId); }
    /// Notes made through POST /v1/notes, in order.
    QStringList created() const { return m_created; }

    int readyAfterMs = 1500;

signals:
    void putFinished();

private:
    struct Connection;
    void accept();
    void readFrom(const std::shared_ptr<Connection> &c);
    void beginBody(const std::shared_ptr<Connection> &c);
    void pump(const std::shared_ptr<Connection> &c);
    void finish(const std::shared_ptr<Connection> &c, int status);
    QString newAddressKey(const QString &noteId);
    void addNoteRoutes(const QString &owner, const QString &noteId);
    void transcribe(const QString &owner, const QString &noteId, const QString &path);
    void runCourse(const QString &owner, const QString &noteId, NoteCourse course);

    StandinServer &m_server;
    std::shared_ptr<const Accounts> m_accounts;
    std::shared_ptr<NotesBook> m_notes;
    QTcpServer *m_listener = nullptr;
    std::deque<PutScript> m_putScripts;
    QHash<QString, QString> m_addresses; ///< unused address key -> note id
    QHash<QString, qint64> m_audio;
    /// Notes made with each side on its own channel.
    QSet<QString> m_twoSided;
    QList<Put> m_puts;
    QStringList m_created;
    int m_loseAtPresign = 0;
    int m_loseAtUploaded = 0;
    int m_cutCreates = 0;
    int m_nextNote = 1;
    std::shared_ptr<Hearing> m_hearing;
    QString m_recordings;
    RecordingTranscriber *m_transcriber = nullptr;
    std::optional<NoteCourse> m_course;
};

/// Adds the upload routes to a seeded stand-in and starts their listener;
/// the service lives as long as the server.
UploadService *installUploads(StandinServer &server, const Seeded &seeded);

} // namespace Velto::Standin
