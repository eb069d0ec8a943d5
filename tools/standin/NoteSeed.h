#pragma once

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>

namespace Velto::Standin {

/// The seeded full notes, each the whole answer of GET /v1/notes/{id}
/// ({"note", "speakers", "meetingAttendees"}), keyed by note id. They cover
/// every status and failure reason, degraded and empty notes, parts sent as
/// objects and as JSON text, and malformed parts a client must shrug off.
/// Read from notes/*.json, built into the stand-in. A due day written
/// "{{day+N}}" is the day N days after `today` (the current date unless
/// given), so due labels cover the coming week whenever the seed is read.
QMap<QString, QJsonObject> seededNoteDetails(QDate today = {});

} // namespace Velto::Standin
