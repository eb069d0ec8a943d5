#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QString>

namespace Velto::Standin {

class NotesBook;

/// GET /v1/search?q=&limit= over one account's notes: every word of q (any
/// case) must occur in the note's title, abstract, summary bullets or
/// transcript. Hits by relevance (title words count most), at most `limit`,
/// each with the passage that matched as its snippet, a score, how it
/// matched and its creation time; the hits alternate camelCase and
/// snake_case keys, as the service's two generations do.
QJsonArray searchNotes(const NotesBook &book, const QString &owner, const QString &q, int limit);

} // namespace Velto::Standin
