/*
 * Turns chat thread summaries into what a conversation list can draw: dated groups, a filtered
 * list, the choice of what stands in the list's place, and the fields of one row. Each function
 * works from its arguments alone, with the current time and zone passed in, so grouping can be
 * checked against a fixed clock. The content function takes both the full list and the filtered
 * one, because an empty screen reads differently depending on which of the two is empty.
 */
#include "Features/Ask/AskThreadRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Velto::AskThreads {

QList<Group> group(const QList<ChatThreadSummary> &threads, const QDateTime &now, const QTimeZone &zone)
{
    static const std::array<QString, 5> labels{QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                               QStringLiteral("Previous 7 days"), QStringLiteral("Previous 30 days"),
                                               QStringLiteral("Older")};
    const QDate today = now.toTimeZone(zone).date();
    // Where each label starts, as instants: the starts of today, yesterday,
    // 6 and 29 days back in the user's calendar.
    std::array<double, 4> starts{};
    const std::array<int, 4> back{0, 1, 6, 29};
    // Dates are stepped back first and turned into instants after, so a 23 or 25 hour day does not
    // shift a boundary. With today at 20 May the four starts fall on 20 May, 19 May, 14 May and 21
    // April.
    for (size_t i = 0; i < back.size(); ++i)
        starts[i] = double(today.addDays(-back[i]).startOfDay(zone).toMSecsSinceEpoch());
    // Sort positions, not records: only the winners are copied, once.
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(size_t(threads.size()));
    for (qsizetype i = 0; i < threads.size(); ++i)
        order.emplace_back(threads[i].updatedAt, i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Label each position first so each group is allocated once.
    std::vector<quint8> label(order.size(), 0);
    // One more slot than there are starts: whatever lies before the last start counts as Older.
    std::array<qsizetype, 5> sizes{};
    for (size_t k = 0; k < order.size(); ++k) {
        // The label moves on while the time lies before that label's start. Yesterday noon is
        // before starts[0] but not before starts[1], so it stops at 1; a time before all four ends
        // at 4, and one in the future stays at 0. The size check has to come first, or index 4
        // would read past the starts.
        const double at = order[k].first;
        // A time that is no day at all reads as today.
        if (std::isfinite(at))
            while (label[k] < starts.size() && at < starts[label[k]])
                ++label[k];
        ++sizes[label[k]];
    }
    std::array<QList<ChatThreadSummary>, 5> buckets;
    for (size_t b = 0; b < buckets.size(); ++b)
        buckets[b].reserve(sizes[b]);
    // Positions are walked in sorted order, so each bucket comes out newest first without a sort
    // of its own.
    for (size_t k = 0; k < order.size(); ++k)
        buckets[label[k]] << threads[order[k].second];
    QList<Group> out;
    for (size_t i = 0; i < labels.size(); ++i)
        if (!buckets[i].isEmpty())
            out << Group{labels[i], std::move(buckets[i])};
    return out;
}

QList<ChatThreadSummary> shown(const QList<ChatThreadSummary> &threads, const QString &query)
{
    // Spaces and tabs only: a line break is part of the query.
    qsizetype from = 0, to = query.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(query.at(from)))
        ++from;
    while (to > from && blank(query.at(to - 1)))
        --to;
    const QString needle = query.mid(from, to - from).toLower();
    if (needle.isEmpty())
        return threads;
    QList<ChatThreadSummary> out;
    QString haystack;
    std::vector<qsizetype> kept;
    for (const ChatThreadSummary &thread : threads) {
        // A query can match across the joins: title "Budget" with note title "Plan" is found by
        // "budget plan".
        haystack.clear();
        haystack += thread.title;
        haystack += u' ';
        haystack += thread.noteTitle.value_or(QString());
        haystack += u' ';
        haystack += thread.entityLabel.value_or(QString());
        // The position comes from the element's address, which works because the loop runs over
        // the list's own contiguous storage by reference. Looping by value would break it.
        if (haystack.toLower().contains(needle))
            kept.push_back(&thread - threads.constData());
    }
    out.reserve(qsizetype(kept.size()));
    for (qsizetype i : kept)
        out << threads[i];
    return out;
}

Content content(const AskThreadsState &state, const QList<ChatThreadSummary> &threads,
                const QList<ChatThreadSummary> &shownThreads, const QString &query)
{
    using Kind = AskThreadsState::Kind;
    // Loading and failure take over only when there is nothing to show, so a reload or a failed
    // refresh leaves the loaded conversations in place. Idle shows the skeleton whatever the list
    // holds.
    if (state.kind == Kind::idle || (state.kind == Kind::loading && threads.isEmpty()))
        return {QStringLiteral("skeleton"), {}};
    if (state.kind == Kind::failed && threads.isEmpty())
        return {QStringLiteral("failure"), state.text};
    if (threads.isEmpty())
        return {QStringLiteral("empty"), QStringLiteral("No conversations yet. Ask your first question to start one.")};
    // The full list is known to hold something here, so an empty filtered list can only mean the
    // query excluded it all. The query is quoted as typed, untrimmed.
    if (shownThreads.isEmpty())
        return {QStringLiteral("noMatch"),
                QStringLiteral("Nothing matches \u201C") + query + QStringLiteral("\u201D.")};
    return {QStringLiteral("groups"), {}};
}

QVariantMap rowLook(const ChatThreadSummary &thread, bool active)
{
    QString icon = QStringLiteral("bubble.left");
    QString second;
    // A note takes precedence over an entity when a thread has both. A note without a title still
    // gets a second line, "Note", while a missing entity label leaves that line empty.
    if (thread.noteId) {
        icon = QStringLiteral("doc.text");
        second = thread.noteTitle.value_or(QStringLiteral("Note"));
    } else {
        if (thread.entityId)
            icon = QStringLiteral("point.3.connected.trianglepath.dotted");
        second = thread.entityLabel.value_or(QString());
    }
    return {{QStringLiteral("id"), thread.id},
            {QStringLiteral("title"), thread.title},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("second"), second},
            {QStringLiteral("active"), active}};
}

} // namespace Velto::AskThreads
