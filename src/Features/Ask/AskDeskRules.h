#pragma once

// What the evidence desk lists and how each of its cards and rows reads,
// decided from one turn so it can be tested without drawing. Pure.

#include "Features/Ask/AskConversation.h"
#include "Models/DateLabels.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto::AskDesk {

/// The desk's tabs, in the order the tab control shows them.
const QStringList &tabs();

/// A person named by the turn's sources, with the sources that name them in
/// the turn's order.
struct Person {
    QString name;
    QList<AskSource> sources;
    bool operator==(const Person &) const = default;
};

/// Everyone the turn's sources name (exactly as spelled; an empty name is
/// nobody), most sources first, ties in the order first met.
QList<Person> people(const AskTurn &turn);
/// Sources, Tasks and People counts; empty without a turn.
QMap<QString, int> counts(const AskTurn *turn);

/// The moment a source points at: its start, else its mention, else none.
std::optional<qint64> moment(const AskSource &source);

/// A task's due label: "Due today", "Due Mar 5", "Overdue · Mar 4" (open
/// tasks only), else its own hint. A date-only due date is that calendar day
/// wherever the user is.
std::optional<QString> due(const AskTask &task, const DateLabels::Context &context = {});
/// Assignee, due label, "High priority": those that apply, in that order.
QStringList badges(const AskTask &task, const DateLabels::Context &context = {});
/// A task counts as done only when its status is exactly "done".
bool done(const AskTask &task);

// ---- what each card and row shows (maps the QML reads) ----

/// index (-1 none), badge, kind, title, snippet, meta, chip (empty: none),
/// tooltip, scrollId, noteId, moment (-1 none).
QVariantMap sourceLook(const AskSource &source, const DateLabels::Context &context = {});
/// key, symbol, kind, title, snippet, enabled.
QVariantMap linkLook(const AskLink &link);
/// id, title, summary, preview ("email", "document", "payload", ""), to,
/// cc, bcc, subject, body, document, payloadText, status ("pending",
/// "running", "done", "failed"), doneText, canOpen, failure.
QVariantMap actionLook(const AskAction &action);
/// key, done, text, toggleTip, badges, noteTitle (empty: no link).
QVariantMap taskLook(const AskTask &task, const DateLabels::Context &context = {});
/// name, initials, line, rows [{index (-1 none), title, noteId, moment}].
QVariantMap personLook(const Person &person);
/// The empty row of a tab: symbol, title, line.
QVariantMap emptyLook(const QString &tab);

/// Whether a link found in an answer may be opened: web and mail addresses.
bool opens(const QString &address);

} // namespace Velto::AskDesk
