/*
 * Turns note data and interaction flags into values the views can draw. Plain functions such as
 * chipLook, noteTabs and ringLook do the deciding on typed arguments; the NoteRowLooks statics
 * convert the QVariants coming from QML, call those functions and flatten the result into a map. A
 * missing value is std::nullopt on the C++ side and an invalid QVariant, which is undefined in
 * QML, on the other, with msFromVariant, textFromVariant and optionalMs converting at the border.
 * State is kept in CurrentRow alone, whose setters store a converted moment and then recompute the
 * flag.
 */
#include "Features/Notes/NoteSectionViews.h"

#include "Design/Theme.h"

#include <QtCore/QMetaType>
#include <QtGui/QFont>
#include <QtGui/QKeySequence>
#include <QtQml/QJSValue>

#include <cmath>

namespace Velto {

using Design::Theme;

namespace {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// Views hand over what QML holds: a map, or a script value around one.
QVariant unwrap(const QVariant &value)
{
    // A value that is not a QJSValue passes through untouched, so maps built in C++ by
    // actionItemMap and maps written in script take the same route.
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

// Undefined and null become absent, while an empty string stays present; a caller that needs
// visible text tests isEmpty as well, as hasText does.
std::optional<QString> textFromVariant(const QVariant &given)
{
    const QVariant value = unwrap(given);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Anything that is no map comes out as an empty one, so the key lookups in isDone and actionItem
// yield invalid values and fall back to their defaults.
QVariantMap toMap(const QVariant &value)
{
    return unwrap(value).toMap();
}

QVariantMap runMap(const TextRun &run)
{
    return {{QStringLiteral("text"), run.text},
            {QStringLiteral("color"), run.color},
            {QStringLiteral("weight"), run.weight}};
}

} // namespace

bool isCurrentRow(std::optional<qint64> startMs, std::optional<qint64> currentMs)
{
    // Both are tested for presence first because two empty optionals compare equal: without that,
    // a row with no start would count as current whenever no position is known.
    return startMs && currentMs && *startMs == *currentMs;
}

ChipLook chipLook(std::optional<qint64> ms, bool shown, bool current, bool hovering)
{
    ChipLook look;
    // Without a moment the defaults stand: room is false and clock and help stay empty.
    if (!ms)
        return look;
    look.room = true;
    look.clock = clockFromMs(*ms);
    look.help = QStringLiteral("Play from ") + look.clock;
    look.fade = shown ? 1 : 0;
    // Pinning overrides the fade through ChipLook::opacity(): a current row with shown false has
    // fade 0 but opacity 1.
    look.pinned = current;
    // The tint follows the pointer on the chip or the current row; shown acts on the fade alone,
    // so a chip can be visible without being lit.
    const bool lit = current || hovering;
    look.tint = lit ? Theme::alpha(Theme::primary(), 0.22) : Theme::fill();
    look.textColor = lit ? Theme::text() : Theme::tertiary();
    return look;
}

QString tabSwitchKey()
{
    // Qt maps CTRL to the Command key on macOS, and NativeText writes the shortcut with the
    // platform's own symbols, so the label has to be built at run time and not hard-coded.
    return QKeySequence(Qt::CTRL | Qt::Key_T).toString(QKeySequence::NativeText);
}

QList<NoteTab> noteTabs(const QString &selection, qint64 transcriptCount, const QString &key)
{
    struct Row {
        const char *value;
        const char *label;
        std::optional<qint64> count;
    };
    // The first string is compared with the selection and handed back as value; the second is what
    // the user reads, so a label can change without touching stored selections. The order here is
    // also the index selectedTab returns.
    const Row rows[] = {{"Notes", "AI Summary", std::nullopt}, {"Transcript", "Transcript", transcriptCount}};
    QList<NoteTab> tabs;
    for (const Row &row : rows) {
        NoteTab tab;
        tab.value = QString::fromLatin1(row.value);
        tab.label = QString::fromLatin1(row.label);
        // A count of zero or less leaves the text empty, so an empty transcript shows no number.
        if (row.count && *row.count > 0)
            tab.count = QString::number(*row.count);
        tab.selected = selection == tab.value;
        // With "Notes" selected and the key "Ctrl+T", the other tab's help reads "Transcript
        // (Ctrl+T)". A selection matching neither tab puts the key on both.
        tab.help = tab.selected ? tab.label : tab.label + QStringLiteral(" (") + key + u')';
        tab.textColor = tab.selected ? Theme::text() : Theme::secondary();
        tabs.append(tab);
    }
    return tabs;
}

TakeawayLook takeawayLook(const QString &text)
{
    const Takeaway split(text);
    TakeawayLook look;
    look.lead = split.lead;
    look.rest = split.rest;
    // The lead is emphasised only against a rest that follows it; a line that did not split is
    // drawn in normal weight at 0.9 opacity.
    look.leadWeight = split.rest ? QFont::DemiBold : QFont::Normal;
    look.leadOpacity = split.rest ? 1.0 : 0.9;
    return look;
}

QList<TextRun> ownerAndDueRuns(const std::optional<QString> &assignee, bool isMine,
                               const std::optional<QString> &dueLabel, bool dueIsToday, bool done)
{
    // Done overrides every other colour choice below, though not the weights: my own finished item
    // is faint but still Medium. On an open item this colour serves the separator alone.
    const QColor faint = done ? Theme::alpha(Theme::text(), 0.28) : Theme::tertiary();
    QList<TextRun> runs;
    if (assignee && !assignee->isEmpty()) {
        const QColor color = done ? faint : isMine ? Theme::secondary() : Theme::tertiary();
        runs.append({*assignee, color, isMine ? QFont::Medium : QFont::Normal});
    }
    if (dueLabel) {
        // The separator needs a run before it, so a due label without an assignee starts the line.
        // With assignee "Sam" and label "Today" the runs are "Sam", " · " and "Today".
        if (!runs.isEmpty())
            runs.append({QStringLiteral(" \u00B7 "), faint, QFont::Normal});
        const QColor color = done ? faint : dueIsToday ? Theme::text() : Theme::tertiary();
        runs.append({*dueLabel, color, dueIsToday ? QFont::Medium : QFont::Normal});
    }
    return runs;
}

// One line holds one thing, so the order of the tests is the priority: a done item with an owner,
// an undo offer and an error shows the error, and without the error the undo. The undo flag has no
// effect on an open item.
Subline sublineFor(bool hasError, bool done, bool showUndo, bool ownerLineEmpty)
{
    if (hasError)
        return Subline::Error;
    if (done && showUndo)
        return Subline::Undo;
    if (!ownerLineEmpty)
        return Subline::Owner;
    return Subline::None;
}

// Pending replaces the glyph and nothing else: disc, outline and help keep following done, so a
// done item being saved is a filled disc with a spinner. Hovering changes the outline of an open
// ring only.
RingLook ringLook(bool done, bool pending, bool hovering)
{
    RingLook look;
    look.disc = done ? Theme::primary() : QColor(Qt::transparent);
    look.outline = done ? Theme::primary() : white(hovering ? 0.65 : 0.3);
    look.glyph = pending ? QStringLiteral("spinner") : done ? QStringLiteral("check") : QString();
    look.help = done ? QStringLiteral("Mark open") : QStringLiteral("Mark done");
    return look;
}

QVariant optionalMs(std::optional<qint64> ms)
{
    return ms ? QVariant::fromValue(*ms) : QVariant();
}

std::optional<qint64> msFromVariant(const QVariant &given)
{
    const QVariant value = unwrap(given);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // Read as a double because script numbers are doubles; the cast below then drops the fraction,
    // so 1500.7 becomes 1500. NaN and infinity are turned away first, since casting them to an
    // integer is undefined.
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return qint64(number);
}

QVariantMap actionItemMap(const ActionItem &item, const DateLabels::Context &context)
{
    QVariantMap map{{QStringLiteral("text"), item.text},
                    {QStringLiteral("isMine"), item.isMine()},
                    {QStringLiteral("dueIsToday"), item.dueIsToday(context)}};
    // Absent fields leave no key at all, so a later lookup gives an invalid QVariant and
    // textFromVariant reports it as absent again; inserting an empty string would make it look
    // present.
    const auto put = [&map](const QString &key, const std::optional<QString> &value) {
        if (value)
            map.insert(key, *value);
    };
    put(QStringLiteral("assignee"), item.assignee);
    put(QStringLiteral("dueHint"), item.dueHint);
    put(QStringLiteral("dueDate"), item.dueDate);
    put(QStringLiteral("status"), item.status);
    put(QStringLiteral("dueLabel"), item.dueLabel(context));
    if (item.startMs)
        map.insert(QStringLiteral("startMs"), *item.startMs);
    return map;
}

QVariantList participantRows(const QList<Participant> &people)
{
    QVariantList rows;
    for (const Participant &person : people) {
        QVariantMap row{{QStringLiteral("name"), person.name}};
        if (person.role)
            row.insert(QStringLiteral("role"), *person.role);
        rows.append(row);
    }
    return rows;
}

QVariant CurrentRow::startMs() const
{
    return optionalMs(m_start);
}

void CurrentRow::setStartMs(const QVariant &ms)
{
    // Comparison happens after conversion, so writing 1500.7 over 1500 notifies nobody, and the
    // property reads back the whole number.
    const auto start = msFromVariant(ms);
    if (start == m_start)
        return;
    m_start = start;
    // Emitted before update(), so a handler of this signal still reads the earlier value of
    // current; react to currentChanged for the new one.
    emit startMsChanged();
    update();
}

QVariant CurrentRow::currentMs() const
{
    return optionalMs(m_position);
}

void CurrentRow::setCurrentMs(const QVariant &ms)
{
    const auto position = msFromVariant(ms);
    if (position == m_position)
        return;
    // Stored before update(), which reads both members. An undefined position is stored as absent
    // and makes the row no longer current.
    m_position = position;
    emit currentMsChanged();
    update();
}

void CurrentRow::update()
{
    // With a start of 5000 and positions 4750, 5000 and 5250, the flag flips on the second and
    // third write, and currentChanged is sent twice.
    const bool current = isCurrentRow(m_start, m_position);
    if (current == m_current)
        return;
    m_current = current;
    emit currentChanged();
}

bool NoteRowLooks::isCurrent(const QVariant &startMs, const QVariant &currentMs)
{
    return isCurrentRow(msFromVariant(startMs), msFromVariant(currentMs));
}

QVariantMap NoteRowLooks::chip(const QVariant &ms, bool shown, bool current, bool hovering)
{
    // The map carries fade and pinned separately and leaves out the combined opacity, so the view
    // can animate the one and bypass it for the other.
    const ChipLook look = chipLook(msFromVariant(ms), shown, current, hovering);
    return {{QStringLiteral("room"), look.room},          {QStringLiteral("clock"), look.clock},
            {QStringLiteral("help"), look.help},          {QStringLiteral("fade"), look.fade},
            {QStringLiteral("pinned"), look.pinned},      {QStringLiteral("tint"), look.tint},
            {QStringLiteral("textColor"), look.textColor}};
}

bool NoteRowLooks::present(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

bool NoteRowLooks::hasText(const QVariant &value)
{
    const auto text = textFromVariant(value);
    return text && !text->isEmpty();
}

QVariantList NoteRowLooks::tabs(const QString &selection, int transcriptCount)
{
    QVariantList out;
    // The spoken entry joins label and count, as in "Transcript 12", and is the bare label when no
    // count is shown.
    for (const NoteTab &tab : noteTabs(selection, transcriptCount, tabSwitchKey()))
        out.append(
            QVariantMap{{QStringLiteral("value"), tab.value},
                        {QStringLiteral("label"), tab.label},
                        {QStringLiteral("count"), tab.count},
                        {QStringLiteral("spoken"), tab.count.isEmpty() ? tab.label : tab.label + u' ' + tab.count},
                        {QStringLiteral("selected"), tab.selected},
                        {QStringLiteral("help"), tab.help},
                        {QStringLiteral("textColor"), tab.textColor}});
    return out;
}

int NoteRowLooks::selectedTab(const QString &selection)
{
    // A zero count and an empty key are enough here, because neither affects which tab is
    // selected.
    const QList<NoteTab> all = noteTabs(selection, 0, QString());
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].selected)
            return int(i);
    return -1;
}

QVariantMap NoteRowLooks::takeaway(const QString &text)
{
    const TakeawayLook look = takeawayLook(text);
    // Since an absent rest is sent as an empty string, split is what tells a view whether there
    // was one.
    return {{QStringLiteral("lead"), look.lead},
            {QStringLiteral("rest"), look.rest.value_or(QString())},
            {QStringLiteral("split"), look.rest.has_value()},
            {QStringLiteral("leadWeight"), look.leadWeight},
            {QStringLiteral("leadOpacity"), look.leadOpacity}};
}

QVariant NoteRowLooks::startAt(const QVariant &starts, int index)
{
    const QVariantList list = unwrap(starts).toList();
    // A value that is no list becomes an empty list, so it ends here too and the view gets
    // undefined.
    if (index < 0 || index >= list.size())
        return {};
    return optionalMs(msFromVariant(list.at(index)));
}

bool NoteRowLooks::isDone(const QVariant &item)
{
    // An absent status is an empty optional and compares unequal, so the item counts as open. The
    // match is case-sensitive.
    return textFromVariant(toMap(item).value(QStringLiteral("status"))) == QStringLiteral("done");
}

QVariantMap NoteRowLooks::actionItem(const QVariant &item, const QVariant &error, bool showUndo)
{
    const QVariantMap map = toMap(item);
    const bool done = isDone(item);
    const QList<TextRun> runs = ownerAndDueRuns(textFromVariant(map.value(QStringLiteral("assignee"))),
                                                map.value(QStringLiteral("isMine")).toBool(),
                                                textFromVariant(map.value(QStringLiteral("dueLabel"))),
                                                map.value(QStringLiteral("dueIsToday")).toBool(), done);
    const auto errorText = textFromVariant(error);
    // Presence of the error decides, not its length: an empty error string still selects the error
    // line. The runs are returned whichever line wins.
    const Subline subline = sublineFor(errorText.has_value(), done, showUndo, runs.isEmpty());
    QVariantList runMaps;
    for (const TextRun &run : runs)
        runMaps.append(runMap(run));
    // Indexed by the numeric value of Subline, so the entries must stay in the order None, Error,
    // Undo, Owner.
    static const char *const names[] = {"", "error", "undo", "owner"};
    return {{QStringLiteral("done"), done},
            {QStringLiteral("text"), map.value(QStringLiteral("text")).toString()},
            {QStringLiteral("textOpacity"), done ? 0.42 : 0.9},
            {QStringLiteral("struck"), done},
            {QStringLiteral("subline"), QString::fromLatin1(names[int(subline)])},
            {QStringLiteral("errorText"), errorText.value_or(QString())},
            {QStringLiteral("runs"), runMaps}};
}

QFont NoteRowLooks::itemFont(bool struck)
{
    // A copy, so the strike-out stays with the returned font and does not reach the theme's own.
    QFont font = Theme::vtBody();
    font.setStrikeOut(struck);
    return font;
}

QVariantMap NoteRowLooks::ring(bool done, bool pending, bool hovering)
{
    const RingLook look = ringLook(done, pending, hovering);
    return {{QStringLiteral("disc"), look.disc},
            {QStringLiteral("outline"), look.outline},
            {QStringLiteral("glyph"), look.glyph},
            {QStringLiteral("help"), look.help}};
}

} // namespace Velto

#include "moc_NoteSectionViews.cpp"
