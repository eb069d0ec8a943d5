/*
 * Turns a rendered summary into variant lists and maps that QML can read, and feeds them to list
 * models that change as little as they can while the summary grows. sections() picks a display
 * mode per section through show() and, in blocks mode alone, runs the blocks through blockMap(),
 * which shapes tables with table() and gridOf(). ShapeSections::setSections takes such a list,
 * keeps the leading sections whose keys still match, and hands their blocks to one nested
 * ShapeBlocksModel per section. The free functions hold no state; both models keep the last list
 * they were given, to compare the next one with.
 */
#include "Features/Notes/ShapeViews.h"

#include "Models/Shapes.h"

namespace Velto::ShapeView {

// The value goes out as a double, the number type of QML, which is exact for whole numbers up to
// 2^53. The test is on the optional, so a start of 0 still counts as a start.
QVariant msValue(const std::optional<qint64> &ms)
{
    return ms ? QVariant(double(*ms)) : QVariant();
}

QVariant nullableMs(const std::optional<qint64> &ms)
{
    // Wrapping nullptr gives QML a null; a default QVariant would arrive as undefined.
    return ms ? QVariant(double(*ms)) : QVariant::fromValue(nullptr);
}

namespace {

QString kindName(SummaryBlock::Kind kind)
{
    switch (kind) {
    case SummaryBlock::Kind::bullet: return QStringLiteral("bullet");
    case SummaryBlock::Kind::paragraph: return QStringLiteral("paragraph");
    case SummaryBlock::Kind::quote: return QStringLiteral("quote");
    case SummaryBlock::Kind::table: return QStringLiteral("table");
    }
    // Reached only when the kind holds a value outside the enumerators.
    return QStringLiteral("bullet");
}

/// The table's grid cells in reading order, as a grid lays them out:
/// header cells (and the time column's empty corner), then per row a
/// hairline across the grid and the row's cells (and its time link).
QVariantList gridOf(const Table &t)
{
    QVariantList out;
    // Gives the entries one set of keys whatever their kind; the line then overwrites span and the
    // time entry overwrites startMs.
    const auto cell = [](const QString &kind, const QString &text, int column) {
        return QVariantMap{{QStringLiteral("kind"), kind},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("column"), column},
                           {QStringLiteral("span"), 1},
                           {QStringLiteral("startMs"), QVariant()}};
    };
    for (qsizetype c = 0; c < t.columns.size(); ++c)
        out << cell(QStringLiteral("head"), t.columns.at(c), int(c));
    if (t.anchored)
        out << cell(QStringLiteral("corner"), QString(), int(t.columns.size()));
    for (qsizetype r = 0; r < t.cells.size(); ++r) {
        QVariantMap line = cell(QStringLiteral("line"), QString(), 0);
        line.insert(QStringLiteral("span"), t.span);
        out << line;
        for (qsizetype c = 0; c < t.cells.at(r).size(); ++c)
            out << cell(QStringLiteral("cell"), t.cells.at(r).at(c), int(c));
        if (t.anchored) {
            QVariantMap chip = cell(QStringLiteral("time"), QString(), int(t.columns.size()));
            // Indexing starts by row relies on table() adding one start per row. In an anchored
            // table a row without a start still gets its time entry, with an invalid startMs, so
            // the column stays filled.
            chip.insert(QStringLiteral("startMs"), msValue(t.starts.at(r)));
            out << chip;
        }
    }
    return out;
}

QVariantMap blockMap(const SummaryBlock &b, bool first)
{
    QVariantMap out{{QStringLiteral("kind"), kindName(b.kind)}, {QStringLiteral("first"), first}};
    if (b.kind == SummaryBlock::Kind::table) {
        // The lists and the grid below come from this one padded and cut table, so they agree on
        // width. A table returns early and carries no text, speaker or startMs of its own.
        const Table t = table(b);
        QVariantList cells;
        // A row is appended as a single nested list, not flattened into its cells.
        for (const QStringList &row : t.cells)
            cells << row;
        QVariantList starts;
        for (const auto &start : t.starts)
            starts << nullableMs(start);
        out.insert(QStringLiteral("columns"), t.columns);
        out.insert(QStringLiteral("cells"), cells);
        out.insert(QStringLiteral("starts"), starts);
        out.insert(QStringLiteral("anchored"), t.anchored);
        out.insert(QStringLiteral("span"), t.span);
        out.insert(QStringLiteral("grid"), gridOf(t));
        return out;
    }
    // The stripped text is kept apart because the startMs fallback below still has to find the
    // marker in b.text.
    const QString text = SummaryMarkers::strip(b.text);
    out.insert(QStringLiteral("text"),
               b.kind == SummaryBlock::Kind::quote ? QStringLiteral("\u201C") + text + QStringLiteral("\u201D") : text);
    out.insert(QStringLiteral("speaker"),
               b.kind == SummaryBlock::Kind::quote ? b.speaker.value_or(QString()) : QString());
    // A block read before its start was split off still carries the marker.
    out.insert(QStringLiteral("startMs"), msValue(b.startMs ? b.startMs : SummaryMarkers::firstMoment(b.text)));
    return out;
}

} // namespace

// The order of the tests decides: the two special formats win even when the section is marked
// empty, and the empty mark wins over blocks. Streaming matters only for a section with neither,
// which gets a placeholder while writing and is left out afterwards.
Show show(const SummarySectionBody &section, bool streaming)
{
    if (section.format == QStringLiteral("action_items"))
        return Show::actions;
    if (section.format == QStringLiteral("decisions"))
        return Show::decisions;
    if (section.empty)
        return Show::notDiscussed;
    if (!section.blocks.isEmpty())
        return Show::blocks;
    if (streaming)
        return Show::placeholder;
    return Show::nothing;
}

QString showName(Show show)
{
    switch (show) {
    case Show::actions: return QStringLiteral("actions");
    case Show::decisions: return QStringLiteral("decisions");
    case Show::notDiscussed: return QStringLiteral("notDiscussed");
    case Show::blocks: return QStringLiteral("blocks");
    case Show::placeholder: return QStringLiteral("placeholder");
    case Show::nothing: return QStringLiteral("nothing");
    }
    return QStringLiteral("nothing");
}

Header header(const ShapeBadge &shape, const RenderedSummary &content, const std::optional<QString> &markdown,
              const std::optional<QDateTime> &generatedAt, bool streaming, const DateLabels::Context &context)
{
    Header h;
    h.symbol = Shapes::symbol(shape.icon);
    h.name = shape.name;
    h.progress = streaming;
    if (!streaming && generatedAt && generatedAt->isValid())
        h.date = QStringLiteral("\u00B7 ") + DateLabels::dayAndMonthLabel(*generatedAt, context);
    // Presence is what counts: markdown that is set but blank still shows the copy button.
    h.copyShown = markdown.has_value() && !streaming;
    h.readingShown = streaming && content.sections.isEmpty();
    return h;
}

// For three columns, a row of one cell gains two empty ones and a row of five loses its last two.
// If a start is present, span becomes 4.
Table table(const SummaryBlock &block)
{
    Table t;
    t.columns = block.columns;
    const qsizetype width = block.columns.size();
    for (qsizetype i = 0; i < block.rows.size(); ++i) {
        QStringList row = block.rows.at(i).mid(0, width);
        while (row.size() < width)
            row << QString();
        t.cells << row;
        // rowStarts may be shorter than rows; the rows past its end get no start, which keeps
        // starts as long as cells.
        const std::optional<qint64> start = i < block.rowStarts.size() ? block.rowStarts.at(i) : std::nullopt;
        t.starts << start;
    }
    for (const auto &start : block.rowStarts)
        t.anchored = t.anchored || start.has_value();
    t.span = int(width) + (t.anchored ? 1 : 0);
    return t;
}

QVariantList sections(const RenderedSummary &content, bool streaming)
{
    QVariantList out;
    for (const SummarySectionBody &section : content.sections) {
        const Show s = show(section, streaming);
        // Skipped sections leave no entry, so positions in the result can differ from those in
        // content.sections.
        if (s == Show::nothing)
            continue;
        // Stays empty in the other modes, even if the section holds blocks.
        QVariantList blocks;
        if (s == Show::blocks)
            for (qsizetype i = 0; i < section.blocks.size(); ++i)
                blocks << blockMap(section.blocks.at(i), i == 0);
        out << QVariantMap{{QStringLiteral("key"), section.key},
                           {QStringLiteral("title"), section.title},
                           {QStringLiteral("show"), showName(s)},
                           {QStringLiteral("blocks"), blocks}};
    }
    return out;
}

QVariantMap headerMap(const Header &h)
{
    return {{QStringLiteral("symbol"), h.symbol},       {QStringLiteral("name"), h.name},
            {QStringLiteral("progress"), h.progress},   {QStringLiteral("date"), h.date},
            {QStringLiteral("copyShown"), h.copyShown}, {QStringLiteral("readingShown"), h.readingShown}};
}

} // namespace Velto::ShapeView

namespace Velto {

int ShapeBlocksModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant ShapeBlocksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_blocks.size() || role != BlockRole)
        return {};
    return m_blocks.at(index.row());
}

QHash<int, QByteArray> ShapeBlocksModel::roleNames() const
{
    return {{BlockRole, "block"}};
}

void ShapeBlocksModel::setBlocks(const QVariantList &blocks)
{
    // Shared positions are compared first, then the tail is added or removed. Going from [a, b] to
    // [a, c, d] reports a change on row 1 and an insert of row 2.
    const qsizetype common = std::min(blocks.size(), m_blocks.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (m_blocks.at(i) == blocks.at(i))
            continue;
        m_blocks[i] = blocks.at(i);
        emit dataChanged(index(int(i)), index(int(i)), {BlockRole});
    }
    if (blocks.size() > m_blocks.size()) {
        beginInsertRows({}, int(m_blocks.size()), int(blocks.size()) - 1);
        // The shared rows already equal the new ones here, so assigning the whole list changes
        // just the announced tail.
        m_blocks = blocks;
        endInsertRows();
    } else if (blocks.size() < m_blocks.size()) {
        beginRemoveRows({}, int(blocks.size()), int(m_blocks.size()) - 1);
        m_blocks = blocks;
        endRemoveRows();
    }
}

int ShapeSections::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ShapeSections::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case KeyRole: return e.key;
    case TitleRole: return e.title;
    case ShowRole: return e.show;
    // Passed as a QObject pointer so that the view can use the nested model directly; it is null
    // if that model has been destroyed.
    case BlocksRole: return QVariant::fromValue<QObject *>(e.blocks.data());
    }
    return {};
}

QHash<int, QByteArray> ShapeSections::roleNames() const
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {ShowRole, "show"}, {BlocksRole, "blocks"}};
}

ShapeSections::Entry ShapeSections::entryOf(const QVariantMap &section)
{
    Entry e;
    e.key = section.value(QStringLiteral("key")).toString();
    e.title = section.value(QStringLiteral("title")).toString();
    e.show = section.value(QStringLiteral("show")).toString();
    // Parented to this object, so the nested model lives until its section is removed or this
    // object goes.
    e.blocks = new ShapeBlocksModel(this);
    e.blocks->setBlocks(section.value(QStringLiteral("blocks")).toList());
    return e;
}

void ShapeSections::setSections(const QVariantList &sections)
{
    // An equal list ends here, with no signal sent.
    if (sections == m_sections)
        return;
    m_sections = sections;
    // The sections that keep their key at their place are updated in place.
    qsizetype kept = 0;
    // Stops at the first key that differs. From keys [a, b, c] to [a, x, c], kept is 1: b and c
    // are removed, x and c inserted, and c gets a new blocks model although its key is unchanged.
    while (kept < m_entries.size() && kept < sections.size()
           && m_entries.at(kept).key == sections.at(kept).toMap().value(QStringLiteral("key")).toString())
        ++kept;
    for (qsizetype i = 0; i < kept; ++i) {
        const QVariantMap s = sections.at(i).toMap();
        Entry &e = m_entries[i];
        const QString title = s.value(QStringLiteral("title")).toString();
        const QString show = s.value(QStringLiteral("show")).toString();
        // Blocks are updated before the title and mode are announced, so a view told that show is
        // now "blocks" finds them in place. Block changes are signalled by the nested model, which
        // is why BlocksRole is not in the dataChanged below.
        e.blocks->setBlocks(s.value(QStringLiteral("blocks")).toList());
        if (title != e.title || show != e.show) {
            e.title = title;
            e.show = show;
            emit dataChanged(index(int(i)), index(int(i)), {TitleRole, ShowRole});
        }
    }
    if (kept < m_entries.size()) {
        beginRemoveRows({}, int(kept), int(m_entries.size()) - 1);
        // Deletion waits for the event loop, as the view may still be using these models while the
        // rows are being removed.
        for (qsizetype i = kept; i < m_entries.size(); ++i)
            if (m_entries.at(i).blocks)
                m_entries.at(i).blocks->deleteLater();
        m_entries.resize(kept);
        endRemoveRows();
    }
    if (kept < sections.size()) {
        // By now m_entries holds exactly the kept rows, so appending fills the announced range.
        beginInsertRows({}, int(kept), int(sections.size()) - 1);
        for (qsizetype i = kept; i < sections.size(); ++i)
            m_entries << entryOf(sections.at(i).toMap());
        endInsertRows();
    }
    // Sent last, once the rows match the new list.
    emit sectionsChanged();
}

} // namespace Velto

#include "moc_ShapeViews.cpp"
