#pragma once

#include "Models/NoteSummary.h"
#include "Models/Upload/UploadRecords.h"
#include "Platform/Network/FilePut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

namespace Velto {

using Platform::PutOutcome;

/// Everything the upload queue sends. The four service calls throw the API
/// client's errors unchanged; put() never throws.
class UploadTransport {
public:
    using Progress = std::function<void(qint64 sent, qint64 expected)>;
    virtual ~UploadTransport() = default;

    virtual QCoro::Task<CreatedNote> createNote(CreateNoteBody body) = 0;
    virtual QCoro::Task<PresignedUpload> presign(QString noteId) = 0;
    /// Sends `file` to `url`; `progress` gets cumulative totals, on the main
    /// thread.
    virtual QCoro::Task<PutOutcome> put(QString file, QUrl url, Progress progress) = 0;
    virtual QCoro::Task<> markUploaded(QString noteId) = 0;
    /// The first 20 notes of the list, failed ones included.
    virtual QCoro::Task<QList<NoteSummary>> recentNotes() = 0;
};

} // namespace Velto
