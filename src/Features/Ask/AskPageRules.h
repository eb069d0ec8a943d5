#pragma once

// What the Ask page and a note's Ask column show, decided from the
// conversation alone so it can be tested as tables: the layout's width
// rule, the header, the lead block above the turns, the composer area's
// words, the turn the desk follows, the scroll's pin, and the column's
// content, task rows and cited moments.

#include "Features/Ask/AskConversation.h"
#include "Features/Ask/AskStore.h"
#include "Features/Ask/AskViews.h"
#include "Models/NoteSummary.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto::AskPageRules {

/// Below this width the desk floats over the chat instead of standing beside it.
constexpr double wideFrom = 900;
constexpr double deskWidth = 340;
constexpr double floatingDeskWidth = 320;
/// Less than this much of the transcript below the visible area keeps it pinned.
constexpr double pinSlack = 96;
/// Recipes shown until the list is expanded.
constexpr int recipesCollapsed = 4;

inline bool wide(double width)
{
    return width >= wideFrom;
}

/// The conversation's title, else its note's, else "New chat".
QString title(const AskConversation &conversation);
/// The number beside the evidence button: the followed turn's sources and
/// links; 0 shows none.
int evidenceCount(const std::optional<AskTurn> &followed);
/// The pinned turn while it is still in the conversation, else the last.
std::optional<AskTurn> followed(const AskConversation &conversation, const std::optional<QUuid> &pinned);
int pendingActions(const std::optional<AskTurn> &followed);

/// "loading", "error", "empty" or "" (turns only).
QString lead(const AskConversation &conversation);
/// The empty state's note title: null for a conversation without a note.
QVariant emptyNoteTitle(const AskConversation &conversation);

QString placeholder(const AskConversation &conversation, const QList<AskUpload> &pending);
/// "Reading a.pdf", "Reading 2 files in this conversation"; empty without files.
QString fileLine(const QList<AskFile> &files);
QString fileTip(const QList<AskFile> &files);
QString footer(const AskConversation &conversation);
/// Starters as the views read them: {symbol, label, prompt} each.
QVariantList starters(const QList<AskStarter> &starters);
/// The recipes shown: the first four, or all when open.
QList<AskRecipe> recipes(bool open);
/// "More (5)" or "Show less".
QString recipesToggle(bool open);
/// Recipes belong to a note conversation, and hide while it answers or loads.
bool recipesShown(const AskConversation &conversation, bool asking);

/// Whether a scroll position counts as at the end.
bool pinned(double contentHeight, double contentY, double visibleHeight);

// ---- a note's column ----

/// "chat", "processing" or "failed".
QString columnContent(NoteStatus status);
/// {symbol, title, line} of the placeholder for `content`; empty for "chat".
QVariantMap columnPlaceholder(const QString &content);
/// The moment a source cites: its start, else its point in time.
std::optional<qint64> moment(const AskSource &source);
/// A cited source's capsule: {index, title, clock, tooltip, noteId, moment
/// (-1 for none), here}.
QVariantMap momentLook(const AskSource &source, const QString &noteId);
/// Whether a capsule counts as playing: the player holds its note and plays
/// within 500 ms before to 20 s after its moment.
bool momentPlaying(const QString &playerNote, bool playing, qint64 positionMs, const QString &noteId,
                   std::optional<qint64> moment);
/// A task row under a note answer: {text, done, tip, meta}.
QVariantMap taskLook(const AskTask &task);

} // namespace Velto::AskPageRules
