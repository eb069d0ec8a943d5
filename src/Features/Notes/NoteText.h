#pragma once

#include "Models/NoteDetail.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Velto::Platform {
class SaveDialog;
}

/// A loaded note as text outside the app: its page in the web app, the
/// plain texts copied to the clipboard and the Markdown export. The note's
/// words are written as they are, with no escaping.
namespace Velto::NoteText {

/// <web base>/dashboard/notes/<id>, the id percent-encoded as one path
/// segment. An empty URL for an empty id, "." or "..", which would name
/// another page.
QUrl webURL(const QString &id, const QUrl &webBase);
/// The web app as a place, for "Open on <host>": its host name, or "the
/// web" for a bare address.
QString webHost(const QUrl &webBase);

/// The title, abstract, takeaways, sections, action items, decisions, open
/// questions and people, trimmed at both ends.
QString notes(const NoteDetail &note, const QList<NoteSpeaker> &speakers, const DateLabels::Context &context = {});
/// "- [x] text (assignee, due)" per item, joined by line feeds.
QString actionItems(const NoteDetail &note, const DateLabels::Context &context = {});
/// "[m:ss] Name: text" per turn, or the transcript's plain text.
QString transcript(const NoteDetail &note, const QList<NoteSpeaker> &speakers);

/// The title of the export: the trimmed title, else the first takeaway's
/// lead, else "Untitled recording".
QString exportTitle(const NoteDetail &note);
/// Letters, marks and digits of any script, spaces, "-" and "_" of the
/// export title, cut to 60 characters, trimmed, "note" when empty, ".md".
QString exportFileName(const NoteDetail &note);
/// The Markdown document; it ends with a line feed.
QString markdown(const NoteDetail &note, const QList<NoteSpeaker> &speakers);
/// Asks where to save and writes the document there as UTF-8, whole or not
/// at all. True when a file was written; a cancel or a failed write is
/// false and shows nothing.
bool exportMarkdown(const NoteDetail &note, const QList<NoteSpeaker> &speakers, Platform::SaveDialog &dialog);

} // namespace Velto::NoteText
