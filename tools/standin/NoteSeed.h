#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QMap>

namespace Velto::Standin {

/// The seeded full notes, each the whole answer of GET /v1/notes/{id}
/// ({"note", "speakers", "meetingAttendees"}), keyed by note id. They cover
/// every status and failure reason, degraded and empty notes, parts sent as
/// objects and as JSON text, and malformed parts a client must shrug off.
/// Read from notes/*.json, built into the stand-in.
QMap<QString, QJsonObject> seededNoteDetails();

} // namespace Velto::Standin
