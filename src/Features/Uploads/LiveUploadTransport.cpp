/*
 * Carries out each upload step as one awaited call: the note calls go through the API client, the
 * audio file through a separate PUT object. Nothing here catches or retries, so a failure thrown
 * by a call reaches the coroutine awaiting it.
 */
#include "Features/Uploads/LiveUploadTransport.h"

#include "Backend/Endpoints.h"
#include "Features/Uploads/UploadEndpoints.h"

namespace Velto {

namespace {
Platform::FilePut::Limits withStall(double seconds)
{
    Platform::FilePut::Limits limits;
    // Only the stall limit is replaced; the others keep their defaults. The cast cuts off
    // fractions of a millisecond: 0.25 seconds becomes 250, 30 seconds 30000.
    limits.stall = std::chrono::milliseconds(qint64(seconds * 1000));
    return limits;
}
} // namespace

LiveUploadTransport::LiveUploadTransport(APIClient api, double stallLimit)
    : LiveUploadTransport(std::move(api), withStall(stallLimit))
{
}

LiveUploadTransport::LiveUploadTransport(APIClient api, Platform::FilePut::Limits limits)
    : m_api(std::move(api)), m_put(std::make_unique<Platform::FilePut>(limits))
{
}

QCoro::Task<CreatedNote> LiveUploadTransport::createNote(CreateNoteBody body)
{
    co_return co_await m_api.send(UploadEndpoints::createNote(body));
}

QCoro::Task<PresignedUpload> LiveUploadTransport::presign(QString noteId)
{
    co_return co_await m_api.send(UploadEndpoints::presignUpload(noteId));
}

QCoro::Task<PutOutcome> LiveUploadTransport::put(QString file, QUrl url, Progress progress)
{
    // The coroutine owns its arguments, so they can be moved on instead of copied.
    co_return co_await m_put->put(std::move(file), std::move(url), std::move(progress));
}

QCoro::Task<> LiveUploadTransport::markUploaded(QString noteId)
{
    co_await m_api.send(UploadEndpoints::noteUploaded(noteId));
}

QCoro::Task<QList<NoteSummary>> LiveUploadTransport::recentNotes()
{
    const NotesList list = co_await m_api.send(Endpoints::notes(20, std::nullopt, true));
    // Only the notes themselves are handed on; anything else in the answer is dropped.
    co_return list.items;
}

} // namespace Velto
