/*
 * Builds the three POST requests an upload makes from one shared base sent to the API host; the
 * two about an existing note carry its id in the path.
 */
#include "Features/Uploads/UploadEndpoints.h"

#include "Models/Bodies.h"

namespace Velto::UploadEndpoints {

namespace {
EndpointBase post(QString path, Json::OrderedObject body, bool encoded)
{
    EndpointBase base{HTTPMethod::Post, std::move(path), Backend::Host::Api, {}, std::move(body), true};
    // True for paths from notePath(), whose id is percent-encoded already; encoding it again would
    // turn %2F into %252F.
    base.pathEncoded = encoded;
    return base;
}

QString notePath(const QString &noteId, const char *tail)
{
    return QStringLiteral("/v1/notes/") + pathSegment(noteId) + QLatin1String(tail);
}
} // namespace

Endpoint<CreatedNote> createNote(const CreateNoteBody &body)
{
    return Endpoint<CreatedNote>(post(QStringLiteral("/v1/notes"), body.toJson(), false));
}

Endpoint<PresignedUpload> presignUpload(const QString &noteId)
{
    return Endpoint<PresignedUpload>(post(notePath(noteId, "/presigned"), EmptyBody{}.toJson(), true));
}

Endpoint<Empty> noteUploaded(const QString &noteId)
{
    return Endpoint<Empty>(post(notePath(noteId, "/uploaded"), EmptyBody{}.toJson(), true));
}

} // namespace Velto::UploadEndpoints
