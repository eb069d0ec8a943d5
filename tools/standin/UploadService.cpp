/*
 * Plays the server's half of a recording upload: API routes on the shared StandinServer create and
 * complete notes, and a second, small HTTP listener takes the file's bytes. A create or presign
 * call puts a random key in m_addresses. A PUT to that key runs through accept, readFrom,
 * beginBody, pump and finish over one shared Connection, and a complete PUT answered 2xx leaves
 * its size in m_audio. The completion call needs that entry; then a set course, a transcription or
 * a plain timer moves the note on. listen has to come before the first create, since the addresses
 * carry the listener's port.
 */
#include "UploadService.h"

#include "Auth.h"
#include "HeardNote.h"
#include "Hearing.h"
#include "NotesService.h"
#include "RecordingTranscriber.h"
#include "NotesBook.h"
#include "Seed.h"
#include "StandinServer.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cmath>

namespace Velto::Standin {

namespace {

// One step of the body and the limit on unread bytes: pump reads at most this much at once, and
// accept sizes the socket's buffer and the system's by it.
constexpr qint64 kSlice = 64 * 1024;
// Only text for the status line. A code outside the table, say a scripted 502, goes out as
// "HTTP/1.1 502 Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// State of one upload socket, held by the lambdas accept connects, so it lasts as long as they do.
// It passes from head to body once (inBody) and ends with stopped, after which readFrom ignores
// whatever still arrives.
struct UploadService::Connection {
    QTcpSocket *socket = nullptr;
    QByteArray head;
    bool inBody = false;
    bool stopped = false; ///< answered, stalled for good, cut, or silent
    qint64 length = 0;
    qint64 received = 0;
    // Position in m_puts, which only grows, so it stays right while other connections append; a
    // pointer would not survive the list's reallocation. -1 until beginBody has read a head.
    int putIndex = -1;
    // Keeps its default, an answer of 200, for a refused PUT, so pump reads that body without a
    // stall or cut.
    PutScript script;
    int refusal = 0; ///< the body is read and dropped, then this status sent
    // Null for a refused PUT, whose bytes are counted but not stored.
    std::unique_ptr<QTemporaryFile> file;
};

UploadService::UploadService(StandinServer &server, std::shared_ptr<const Accounts> accounts,
                             std::shared_ptr<NotesBook> notes)
    : QObject(&server), m_server(server), m_accounts(std::move(accounts)), m_notes(std::move(notes)),
      m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &UploadService::accept);
    m_server.on("POST", QStringLiteral("/v1/notes"), [this](const RecordedRequest &request) {
        const auto user = m_accounts->userFor(request);
        if (!user)
            return problem(401, QStringLiteral("Not authenticated"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonValue duration = body.value(QStringLiteral("durationMs"));
        // A missing value or a string such as "1500" is no number and gets 422, as do -1 and
        // 1500.5; 0 and 1500.0 pass. A body that isn't a JSON object ends here too, since it reads
        // as an empty one.
        if (!duration.isDouble() || duration.toDouble() < 0 || duration.toDouble() != std::floor(duration.toDouble()))
            return problem(422, QStringLiteral("durationMs must be a whole number of milliseconds."));
        const QString owner = user->value(QStringLiteral("id")).toString();
        // Past the notes a kept book already holds from earlier runs.
        QString id;
        // With note_up_1 and note_up_2 in the book, a fresh service passes over both, takes
        // note_up_3 and leaves m_nextNote at 4.
        do
            id = QStringLiteral("note_up_%1").arg(m_nextNote++);
        while (m_notes->find(id));
        QJsonObject item{{QStringLiteral("id"), id},
                         {QStringLiteral("durationMs"), duration.toInteger()},
                         {QStringLiteral("status"), QStringLiteral("uploading")},
                         {QStringLiteral("source"), QStringLiteral("desktop")},
                         {QStringLiteral("createdAt"), QDateTime::currentMSecsSinceEpoch()}};
        if (const QJsonValue title = body.value(QStringLiteral("title")); title.isString())
            item.insert(QStringLiteral("title"), title);
        if (body.value(QStringLiteral("audioLayout")) == QStringLiteral("dual"))
            m_twoSided.insert(id);
        m_notes->put(owner, item);
        m_created << id;
        // Registered before the answer, so the note's own paths exist by the time the client
        // learns its id.
        addNoteRoutes(owner, id);
        const QUrl url = uploadBase().resolved(QUrl(QStringLiteral("/upload/") + newAddressKey(id)));
        Reply reply = Reply::json(
            QJsonObject{{QStringLiteral("note"), QJsonObject{{QStringLiteral("id"), id},
                                                             {QStringLiteral("status"), QStringLiteral("uploading")}}},
                        {QStringLiteral("upload"),
                         QJsonObject{{QStringLiteral("url"), url.toString()}, {QStringLiteral("expiresIn"), 3600}}}});
        // The note, its routes and its address exist by now, so a client that sends the create
        // again gets a second note under a new id.
        if (m_cutCreates > 0) {
            --m_cutCreates;
            reply.cutAfterBytes = 5;
        }
        return reply;
    });
}

UploadService::~UploadService() = default;

quint16 UploadService::listen(quint16 port)
{
    // A second call keeps the running listener and returns its port, whatever port it asks for; 0
    // means it could not listen.
    if (!m_listener->isListening() && !m_listener->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_listener->serverPort();
}

QUrl UploadService::uploadBase() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener->serverPort()));
}

// Each call adds a key and leaves earlier ones in place, so several addresses can lead to one
// note. Id128 gives 32 hex digits without braces or dashes, which fit in a path as they are.
QString UploadService::newAddressKey(const QString &noteId)
{
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    m_addresses.insert(key, noteId);
    return key;
}

// Owner and id are bound into both handlers, so they need not parse the path. Both check in the
// same order: the account, a scripted loss, then ownership and presence; another account's note
// and a lost one answer the same 404.
void UploadService::addNoteRoutes(const QString &owner, const QString &noteId)
{
    const QString base = QStringLiteral("/v1/notes/") + noteId;
    m_server.on("POST", base + QStringLiteral("/presigned"), [this, owner, noteId](const RecordedRequest &request) {
        const auto user = m_accounts->userFor(request);
        if (!user)
            return problem(401, QStringLiteral("Not authenticated"));
        // Applied before the lookup, so this same call already finds nothing. Being a counter, it
        // can queue several losses, one per call.
        if (m_loseAtPresign > 0) {
            --m_loseAtPresign;
            m_notes->remove(owner, noteId);
        }
        if (user->value(QStringLiteral("id")).toString() != owner || !m_notes->find(owner, noteId))
            return problem(404, QStringLiteral("Note not found"));
        const QUrl url = uploadBase().resolved(QUrl(QStringLiteral("/upload/") + newAddressKey(noteId)));
        return Reply::json(QJsonObject{{QStringLiteral("uploadUrl"), url.toString()},
                                       {QStringLiteral("expiresAt"), QDateTime::currentMSecsSinceEpoch() + 3'600'000}});
    });
    m_server.on("POST", base + QStringLiteral("/uploaded"), [this, owner, noteId](const RecordedRequest &request) {
        const auto user = m_accounts->userFor(request);
        if (!user)
            return problem(401, QStringLiteral("Not authenticated"));
        if (m_loseAtUploaded > 0) {
            --m_loseAtUploaded;
            m_notes->remove(owner, noteId);
        }
        if (user->value(QStringLiteral("id")).toString() != owner || !m_notes->find(owner, noteId))
            return problem(404, QStringLiteral("Note not found"));
        // finish makes this entry, so completion answers 409 until a PUT has come in whole and
        // been answered 2xx.
        if (!m_audio.contains(noteId))
            return problem(409, QStringLiteral("No audio was uploaded for this note."));
        // Holds the book and the ids by value, because the timer below calls it long after this
        // handler has returned.
        const auto setStatus = [notes = m_notes, owner, noteId](const char *status) {
            notes->update(owner, noteId, [status](NotesBook::Entry &entry) {
                entry.item.insert(QStringLiteral("status"), QString::fromLatin1(status));
            });
        };
        setStatus("uploaded");
        // Empty without a Hearing, so a path found here also means that m_transcriber exists,
        // which transcribe relies on.
        const QString kept = m_hearing ? keptRecording(m_recordings, noteId) : QString();
        // A set course wins over transcription. An upload that finished before hearWith was called
        // has no kept file and takes the timer.
        if (m_course)
            runCourse(owner, noteId, *m_course);
        else if (!kept.isEmpty() && QFile::exists(kept))
            transcribe(owner, noteId, kept);
        else
            QTimer::singleShot(readyAfterMs, this, [setStatus] { setStatus("ready"); });
        return Reply::noContent();
    });
}

void UploadService::accept()
{
    // One signal may stand for several waiting sockets, so the loop empties the queue.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        socket->setParent(this);
        // A small buffer, so a listener that stops reading makes the sender
        // stop too instead of filling memory.
        socket->setReadBufferSize(kSlice);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(kSlice));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { readFrom(c); });
        // Resetting the file deletes the temporary of an upload broken off midway. The socket is
        // deleted later because it is the one emitting, possibly from inside pump's abort.
        connect(socket, &QTcpSocket::disconnected, this, [c] {
            c->stopped = true;
            c->file.reset();
            c->socket->deleteLater();
        });
    }
}

// Runs at each readyRead. The head may come in pieces and is gathered up to the blank line; body
// bytes that arrived with it are stored and counted here, because pump only sees what is still in
// the socket.
void UploadService::readFrom(const std::shared_ptr<Connection> &c)
{
    if (c->stopped)
        return;
    if (!c->inBody) {
        c->head += c->socket->read(kSlice);
        const qsizetype end = c->head.indexOf("\r\n\r\n");
        if (end < 0) {
            // No Put exists yet at this point, so finish answers 400 without recording one.
            if (c->head.size() > 64 * 1024)
                finish(c, 400);
            return;
        }
        const QByteArray rest = c->head.mid(end + 4);
        c->head.truncate(end);
        beginBody(c);
        if (c->stopped || !c->inBody)
            return;
        if (!rest.isEmpty()) {
            if (c->file)
                c->file->write(rest);
            c->received += rest.size();
            m_puts[c->putIndex].received = c->received;
        }
    }
    pump(c);
}

// Records a Put for each parsed request, refused ones included, then takes one of three ways:
// answer at once, read and drop the body, or open a file for it.
void UploadService::beginBody(const std::shared_ptr<Connection> &c)
{
    const QList<QByteArray> lines = c->head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    Put put;
    // Splitting at the line feed leaves a carriage return for trimmed to take off. Of a repeated
    // header the last value stays.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            put.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const QString path = QString::fromUtf8(request.value(1));
    put.key = path.startsWith(QLatin1String("/upload/")) ? path.mid(8) : QString();
    put.noteId = m_addresses.value(put.key);
    m_puts << put;
    c->putIndex = int(m_puts.size() - 1);

    int refuse = 0;
    bool lengthOk = false;
    c->length = put.headers.value("content-length").toLongLong(&lengthOk);
    // The first failing test decides: an unknown address without a length answers 403, not 411. A
    // missing Content-Length fails to parse and so leaves lengthOk false. The type has to match
    // exactly, so one with parameters gets 415.
    if (request.value(0) != "PUT")
        refuse = 405;
    else if (!m_addresses.contains(put.key))
        refuse = 403;
    else if (put.headers.contains("authorization"))
        refuse = 400;
    else if (put.headers.contains("transfer-encoding") || !lengthOk || c->length < 0)
        refuse = 411;
    else if (put.headers.value("content-type") != "audio/mp4")
        refuse = 415;
    if (refuse) {
        // Read what the client sends before refusing, so it gets the answer
        // rather than a connection closed under its feet.
        if (lengthOk && c->length > 0 && request.value(0) == "PUT") {
            c->refusal = refuse;
            c->inBody = true;
        } else {
            finish(c, refuse);
        }
        return;
    }
    // Only a PUT that passed the checks uses up a script; a refused one leaves the queue as it
    // was.
    c->script = m_putScripts.empty() ? PutScript::answer(200) : m_putScripts.front();
    if (!m_putScripts.empty())
        m_putScripts.pop_front();
    c->file = std::make_unique<QTemporaryFile>();
    if (!c->file->open()) {
        finish(c, 500);
        return;
    }
    c->inBody = true;
}

// Reads until the socket is empty, the body is whole or the script steps in, and goes on at the
// next readyRead. The Put is updated with each slice, so puts() shows how far an unanswered upload
// came.
void UploadService::pump(const std::shared_ptr<Connection> &c)
{
    while (!c->stopped && c->received < c->length) {
        qint64 want = std::min(kSlice, c->length - c->received);
        // With full slices, stallAfter(100000) reads 65536 bytes, then 34464, then returns each
        // time. stopped stays false and the Put keeps status 0.
        if (c->script.kind == PutScript::Kind::stallAfter) {
            if (c->received >= c->script.bytes)
                return; // stops reading: the sender's buffers fill and it stalls
            want = std::min(want, c->script.bytes - c->received);
        }
        const QByteArray bytes = c->socket->read(want);
        if (bytes.isEmpty())
            return;
        if (c->file)
            c->file->write(bytes);
        c->received += bytes.size();
        m_puts[c->putIndex].received = c->received;
        // Tested after a whole slice, so the count can pass the mark: with full slices,
        // cutAfter(100000) cuts at 131072.
        if (c->script.kind == PutScript::Kind::cutAfter && c->received >= c->script.bytes) {
            c->stopped = true;
            c->socket->abort();
            emit putFinished();
            return;
        }
    }
    if (c->stopped || c->received < c->length)
        return;
    if (c->refusal) {
        finish(c, c->refusal);
        return;
    }
    // The socket stays open without an answer; the signal alone tells that the body is in.
    if (c->script.kind == PutScript::Kind::silentAfterBody) {
        c->stopped = true;
        emit putFinished();
        return;
    }
    // A stall whose mark lies at or past the end of the body also arrives here and ends as a plain
    // 200.
    finish(c, c->script.kind == PutScript::Kind::answer ? c->script.status : 200);
}

void UploadService::finish(const std::shared_ptr<Connection> &c, int status)
{
    c->stopped = true;
    if (c->putIndex >= 0) {
        Put &put = m_puts[c->putIndex];
        put.status = status;
        // Says that the body came whole, whatever the answer: a scripted 500 after a full body is
        // complete, yet it records no audio and leaves the address open for another try.
        put.complete = c->inBody && !c->refusal && c->received == c->length;
        if (put.complete && status >= 200 && status <= 299) {
            m_audio.insert(put.noteId, c->received);
            if (const QString kept = m_hearing ? keptRecording(m_recordings, put.noteId) : QString();
                !kept.isEmpty() && c->file) {
                // The upload becomes the note's recording.
                c->file->flush();
                // rename doesn't overwrite, so the recording of an earlier upload has to go first.
                QFile::remove(kept);
                // Switched off before the rename, or the recording would be deleted together with
                // the file object below. After a failed rename it goes on again: the copy stays
                // and the temporary is deleted.
                c->file->setAutoRemove(false);
                if (!c->file->rename(kept)) {
                    c->file->setAutoRemove(true);
                    QFile::copy(c->file->fileName(), kept);
                }
            }
            // A done upload is not taken twice at one address.
            m_addresses.remove(put.key);
        }
    }
    c->file.reset();
    c->socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
                     + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Closes only once the written answer has gone out, where abort would drop it.
    c->socket->disconnectFromHost();
    emit putFinished();
}

// A null hearing switches back: the transcriber goes, later uploads aren't kept, and completed
// notes take the timer again.
void UploadService::hearWith(std::shared_ptr<Hearing> hearing, const QString &folder)
{
    m_hearing = std::move(hearing);
    m_recordings = folder;
    QDir().mkpath(folder);
    delete m_transcriber;
    m_transcriber = m_hearing ? new RecordingTranscriber(m_hearing, this) : nullptr;
}

QString UploadService::keptRecording(const QString &folder, const QString &noteId)
{
    // The id becomes a file name: note_up_3 gives note_up_3.m4a in the folder, while an id with a
    // slash or a dot gives an empty path.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (folder.isEmpty() || !safe.match(noteId).hasMatch())
        return {};
    return folder + u'/' + noteId + QStringLiteral(".m4a");
}

void UploadService::transcribe(const QString &owner, const QString &noteId, const QString &path)
{
    // Merges parts into the note's detail, building the detail first if there is none, and sets
    // the status in both detail and list item. Keys not named in parts stay, so the later "ready"
    // keeps the transcript. The inner callback refers to this call's arguments, so update has to
    // run it before returning.
    const auto change = [notes = m_notes, owner, noteId](const QString &status, const QJsonObject &parts) {
        notes->update(owner, noteId, [&](NotesBook::Entry &entry) {
            QJsonObject full = entry.detail.isEmpty() ? NotesService::detailFor(entry.item) : entry.detail;
            QJsonObject note = full.value(QStringLiteral("note")).toObject();
            for (auto it = parts.begin(); it != parts.end(); ++it)
                note.insert(it.key(), it.value());
            note.insert(QStringLiteral("status"), status);
            full.insert(QStringLiteral("note"), note);
            entry.detail = full;
            entry.item.insert(QStringLiteral("status"), status);
            if (parts.contains(QStringLiteral("failureReason")))
                entry.item.insert(QStringLiteral("failureReason"), parts.value(QStringLiteral("failureReason")));
            // What the list says of the note follows it.
            for (const char *derived : {"abstract", "openItemsCount", "speakerCount"})
                entry.item.remove(QLatin1String(derived));
            entry.item = NotesService::listedWith(entry.item, note);
        });
    };
    const QJsonObject audio{{QStringLiteral("audioKey"), noteId + QStringLiteral(".m4a")}};
    change(QStringLiteral("transcribing"), audio);
    // The result may come after the service is gone; self is null then and the result is dropped.
    QPointer<UploadService> self(this);
    const bool twoSided = m_twoSided.contains(noteId);
    m_transcriber->transcribe(path, [self, change, audio, noteId, twoSided](QList<HeardTurn> turns,
                                                                            const QString &error) {
        if (!self)
            return;
        const auto ready = [change] { change(QStringLiteral("ready"), {}); };
        // Tested before the turns, so a transcription that failed isn't taken for a silent
        // recording. The note stays "transcribing" until the timer fires and keeps its audioKey.
        if (!error.isEmpty()) {
            QTextStream(stderr) << "velto-standin: the recording of " << noteId << " was not transcribed (" << error
                                << "): its note is ready without a transcript" << Qt::endl;
            QTimer::singleShot(self->readyAfterMs, self, ready);
            return;
        }
        if (turns.isEmpty()) {
            QJsonObject silent = audio;
            silent.insert(QStringLiteral("failureReason"), QStringLiteral("no_speech"));
            change(QStringLiteral("failed"), silent);
            return;
        }
        // One track: the microphone's channel is no proof of whose words
        // they are, so nobody is "You".
        if (!twoSided)
            for (HeardTurn &turn : turns)
                if (turn.speaker == u"You")
                    turn.speaker = QLatin1String(RecordingTranscriber::othersLabel);
        // Built after the relabelling, so everything heardNote derives from the turns uses the
        // final speaker names.
        QJsonObject parts = heardNote(turns);
        parts.insert(QStringLiteral("audioKey"), audio.value(QStringLiteral("audioKey")));
        change(QStringLiteral("extracting"), parts);
        QTimer::singleShot(self->readyAfterMs, self, ready);
    });
}

// Starts all timers at once, each one step later than the last. Statuses "transcribing" and
// "extracting" with stepMs 200 fall at 200 and 400 ms, and "ready" at 600. A failureReason that is
// set, even to an empty string, makes the last step "failed", and only that step carries it.
void UploadService::runCourse(const QString &owner, const QString &noteId, NoteCourse course)
{
    QStringList steps = course.statuses;
    steps << (course.failureReason ? QStringLiteral("failed") : QStringLiteral("ready"));
    for (int i = 0; i < steps.size(); ++i) {
        const bool last = i == steps.size() - 1;
        const std::optional<QString> reason = last ? course.failureReason : std::nullopt;
        QTimer::singleShot(course.stepMs * (i + 1), this, [notes = m_notes, owner, noteId, status = steps[i], reason] {
            notes->update(owner, noteId, [&](NotesBook::Entry &entry) {
                entry.item.insert(QStringLiteral("status"), status);
                if (reason)
                    entry.item.insert(QStringLiteral("failureReason"), *reason);
                if (status == QLatin1String("ready"))
                    entry.item.insert(QStringLiteral("abstract"),
                                      QStringLiteral("A one-minute test of the microphone."));
            });
        });
    }
}

// Listening starts before the return, so the first create already hands out a usable port. The
// server owns the service as its parent, and the routes hold a plain pointer to it.
UploadService *installUploads(StandinServer &server, const Seeded &seeded)
{
    auto *service = new UploadService(server, seeded.accounts, seeded.notes);
    service->listen();
    return service;
}

} // namespace Velto::Standin

#include "moc_UploadService.cpp"
