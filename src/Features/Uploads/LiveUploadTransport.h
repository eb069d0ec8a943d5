#pragma once

#include "Backend/APIClient.h"
#include "Features/Uploads/UploadTransport.h"
#include "Platform/Network/FilePut.h"

#include <memory>

namespace Velto {

/// The transport the app uploads with: the service's API for the four note
/// calls, and a streamed PUT with its stall watchdog for the audio.
class LiveUploadTransport final : public UploadTransport {
public:
    /// `stallLimit` in seconds (the app passes 30).
    LiveUploadTransport(APIClient api, double stallLimit);
    /// Every limit of the PUT given (tests run them short).
    LiveUploadTransport(APIClient api, Platform::FilePut::Limits limits);

    QCoro::Task<CreatedNote> createNote(CreateNoteBody body) override;
    QCoro::Task<PresignedUpload> presign(QString noteId) override;
    QCoro::Task<PutOutcome> put(QString file, QUrl url, Progress progress) override;
    QCoro::Task<> markUploaded(QString noteId) override;
    QCoro::Task<QList<NoteSummary>> recentNotes() override;

    double stallSeconds() const { return std::chrono::duration<double>(m_put->limits().stall).count(); }

private:
    APIClient m_api;
    std::unique_ptr<Platform::FilePut> m_put;
};

} // namespace Velto
