#pragma once

#include "Backend/Endpoint.h"
#include "Models/Upload/UploadRecords.h"

namespace Velto::UploadEndpoints {

/// POST /v1/notes with the body; answers the note and its upload address.
Endpoint<CreatedNote> createNote(const CreateNoteBody &body);
/// POST /v1/notes/{id}/presigned: a fresh upload address. The id goes into
/// the path as one percent-encoded segment (throws for "", "." and "..").
Endpoint<PresignedUpload> presignUpload(const QString &noteId);
/// POST /v1/notes/{id}/uploaded: the audio is complete.
Endpoint<Empty> noteUploaded(const QString &noteId);

} // namespace Velto::UploadEndpoints
