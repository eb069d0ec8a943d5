#pragma once

#include "Features/Notes/ShapesStore.h"
#include "Models/NoteDetail.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto::NotesBody {

/// What the notes tab is made from, read from the stores on every change.
struct Input {
    NoteDetail note;
    /// The summary being written for the note, if any.
    std::optional<ShapesStore::Stream> stream;
    QList<NoteSpeaker> speakers;
    QStringList attendees;
    /// A request to write the notes again is running.
    bool resummarizing = false;
    /// The recording that became the note is still on this computer.
    bool hasFolder = false;
};

/// One item of the tab, one row of the page's list. `kind` picks the
/// drawing; `data` is everything it shows except the playback time, which
/// the rows read from the page (it changes four times a second).
struct Item {
    QString kind;
    QVariantMap data;
    bool operator==(const Item &) const = default;
};

/// Kinds, in the order they may come.
namespace Kind {
inline const QString degraded = QStringLiteral("degraded");
inline const QString shape = QStringLiteral("shape");
inline const QString abstract = QStringLiteral("abstract");
inline const QString takeaways = QStringLiteral("takeaways");
inline const QString topics = QStringLiteral("topics");
inline const QString emptyNote = QStringLiteral("emptyNote");
inline const QString actions = QStringLiteral("actions");
inline const QString decisions = QStringLiteral("decisions");
inline const QString questions = QStringLiteral("questions");
inline const QString panels = QStringLiteral("panels");
inline const QString people = QStringLiteral("people");
inline const QString foot = QStringLiteral("foot");
} // namespace Kind

/// The summary is shown in a shape: never for a degraded note; otherwise
/// while one is being written, or when the active summary has content.
bool isShaped(const NoteDetail &note, bool streaming);

/// The tab's items in order: the top block (the degraded banner, the shape,
/// or the own summary: abstract, key takeaways, topics, the empty-note
/// banner), the note's action items, decisions and open questions when not
/// shaped, participants and tags or else the people who spoke, the foot.
QList<Item> items(const Input &in);

/// The start at `index` of a list of starts: none past its end or for a
/// null element.
std::optional<qint64> startAt(const std::optional<QList<std::optional<qint64>>> &starts, qsizetype index);

/// The decisions as their rows show them: {text, context, startMs, first}.
QVariantList decisionRows(const NoteDetail &note);

// Words the tab shows.
inline const QString degradedTitle = QStringLiteral("Velto could not write notes for this one.");
inline const QString degradedLine =
    QStringLiteral("The transcript is here. This happens on very short or very noisy calls.");
inline const QString emptyTitle = QStringLiteral("Nothing worth noting was said.");
inline const QString emptyLine = QStringLiteral("No decisions, no action items. The transcript has every word.");
inline const QString folderLine = QStringLiteral("Recorded on this computer. The audio is still here.");
inline const QString folderButton = QStringLiteral("Show in Files");
inline const QString youLine = QStringLiteral(
    "Both sides were recorded on their own channel, so \"You\" is exact. Other voices are told apart by sound.");

} // namespace Velto::NotesBody
