#pragma once

// The conversations sheet's decisions: date groups, the search filter, what
// the list shows and how a row reads. Pure.

#include "Features/Ask/AskStore.h"
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QVariantMap>

namespace Velto::AskThreads {

struct Group {
    QString label;
    QList<ChatThreadSummary> threads; ///< newest first
    bool operator==(const Group &) const = default;
};

/// Today, Yesterday, Previous 7 days, Previous 30 days, Older: by calendar
/// days in `zone` (a day with a clock change is still one day), newest
/// first, equal times kept in order; labels without conversations left out.
QList<Group> group(const QList<ChatThreadSummary> &threads, const QDateTime &now,
                   const QTimeZone &zone = QTimeZone::systemTimeZone());

/// The conversations whose title, note title and entity label (joined by
/// spaces) contain the query, trimmed of spaces and tabs, in any case; all
/// for a blank query. Store order kept.
QList<ChatThreadSummary> shown(const QList<ChatThreadSummary> &threads, const QString &query);

/// The search field shows from this many saved conversations on.
constexpr int searchFrom = 7;

/// What takes the list's place: "skeleton", "failure", "empty", "noMatch"
/// or "groups", and the sentence for the three texts.
struct Content {
    QString kind;
    QString text;
    bool operator==(const Content &) const = default;
};
Content content(const AskThreadsState &state, const QList<ChatThreadSummary> &threads,
                const QList<ChatThreadSummary> &shownThreads, const QString &query);

/// id, title, icon, second (empty: no second line), active.
QVariantMap rowLook(const ChatThreadSummary &thread, bool active);

} // namespace Velto::AskThreads
