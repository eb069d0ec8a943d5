/*
 * Turns answer text into rows and styled runs. Setting the text records where its characters
 * begin; while live, a loop on the kit's clock raises the shown count, and each change cuts the
 * text there, parses it and hands the blocks to the model, which compares them row by row.
 * Separately, the rich text object parses one block's markdown and writes it into a document,
 * keeping the parse so that a change of colour or size only writes again. Its setters all end in
 * the same refresh.
 */
#include "Features/Ask/AskAnswer.h"

#include "Design/Theme.h"
#include "Features/Ask/AskViewKit.h"
#include "Platform/Clock.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

namespace Velto {

// ---- blocks ----

namespace {

QString kindName(AskBlock::Kind kind)
{
    switch (kind) {
    case AskBlock::Kind::heading: return QStringLiteral("heading");
    case AskBlock::Kind::paragraph: return QStringLiteral("paragraph");
    case AskBlock::Kind::list: return QStringLiteral("list");
    case AskBlock::Kind::quote: return QStringLiteral("quote");
    case AskBlock::Kind::code: return QStringLiteral("code");
    case AskBlock::Kind::table: return QStringLiteral("table");
    case AskBlock::Kind::rule: return QStringLiteral("rule");
    }
    return {};
}

} // namespace

// Rows are matched by position, not searched for: a block inserted at the front changes the rows
// after it too. The tail is cut first, then the common rows are compared, then new rows are
// appended.
void AskBlocksModel::setBlocks(const QList<AskBlock> &blocks)
{
    const int common = int(std::min(m_blocks.size(), blocks.size()));
    if (blocks.size() < m_blocks.size()) {
        beginRemoveRows({}, common, int(m_blocks.size()) - 1);
        m_blocks.resize(common);
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i) {
        if (m_blocks[i] == blocks[i])
            continue;
        // A block that changed kind is a new row: its view is another one.
        if (m_blocks[i].kind != blocks[i].kind) {
            // Removing and inserting at the same index makes the view drop its delegate;
            // dataChanged would keep the old one.
            beginRemoveRows({}, i, i);
            m_blocks.removeAt(i);
            endRemoveRows();
            beginInsertRows({}, i, i);
            m_blocks.insert(i, blocks[i]);
            endInsertRows();
            continue;
        }
        m_blocks[i] = blocks[i];
        emit dataChanged(index(i), index(i));
    }
    if (blocks.size() > m_blocks.size()) {
        // Both bounds are inclusive: with 3 rows held and 5 wanted, rows 3 to 4 are announced.
        beginInsertRows({}, int(m_blocks.size()), int(blocks.size()) - 1);
        for (qsizetype i = m_blocks.size(); i < blocks.size(); ++i)
            m_blocks << blocks[i];
        endInsertRows();
    }
}

QVariant AskBlocksModel::value(const AskBlock &b, int role)
{
    switch (role) {
    case KindRole: return kindName(b.kind);
    case LevelRole: return b.level;
    case TextRole: return b.text;
    // Only an unset language falls back to "code"; one that is set but empty stays empty.
    case LanguageRole: return b.language.value_or(QStringLiteral("code"));
    case ItemsRole: {
        QVariantList items;
        for (const AskListItem &item : b.items) {
            // The marker: a box, a bullet, or the written number.
            const QString marker = item.checked
                                       ? (*item.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                                   : item.number ? QStringLiteral("number")
                                                 : QStringLiteral("bullet");
            // A box wins over a number for the marker, but the number is still passed on, as "3."
            // for 3. Only a ticked item is struck.
            items << QVariantMap{{QStringLiteral("text"), item.text},
                                 {QStringLiteral("depth"), item.depth},
                                 {QStringLiteral("marker"), marker},
                                 {QStringLiteral("number"),
                                  item.number ? QString::number(*item.number) + u'.' : QString()},
                                 {QStringLiteral("struck"), item.checked.value_or(false)}};
        }
        return items;
    }
    case HeaderRole:
    case RowsRole:
    case ColumnsRole: {
        // The widest line sets the column count: a header of 2 cells and a row of 3 make 3
        // columns, and the header gets one empty cell.
        qsizetype columns = b.header.size();
        for (const QStringList &row : b.rows)
            columns = std::max(columns, row.size());
        if (role == ColumnsRole)
            return int(columns);
        // Takes the cells by value, so padding leaves the block itself as it was.
        auto padded = [columns](QStringList cells) {
            while (cells.size() < columns)
                cells << QString();
            return cells;
        };
        if (role == HeaderRole) {
            QStringList header;
            for (const QString &cell : padded(b.header))
                header << cell.toUpper();
            return header;
        }
        QVariantList rows;
        for (const QStringList &row : b.rows)
            rows << padded(row);
        return rows;
    }
    }
    return {};
}

QVariant AskBlocksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_blocks.size())
        return {};
    return value(m_blocks[index.row()], role);
}

QHash<int, QByteArray> AskBlocksModel::roleNames() const
{
    return {{KindRole, "kind"},   {LevelRole, "level"},   {TextRole, "text"}, {LanguageRole, "language"},
            {ItemsRole, "items"}, {HeaderRole, "header"}, {RowsRole, "rows"}, {ColumnsRole, "columns"}};
}

// ---- reveal ----

AskAnswerText::AskAnswerText(QObject *parent) : QObject(parent) {}
AskAnswerText::~AskAnswerText() = default;

// From 0 to 23 the first steps are 4, then 19 / 5 = 3. Below a gap of 5 the integer division would
// give 0 and the reveal would stall, hence the step of 1. A target behind the shown count does not
// pull it back.
int AskAnswerText::step(int shown, int target)
{
    if (shown >= target)
        return shown;
    const int gap = target - shown;
    return shown + (gap < 5 ? 1 : gap / 5);
}

void AskAnswerText::setKit(AskViewKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
    // The running loop holds the old kit's clock, so it has to be started anew.
    restart();
}

// The shown count is left alone, so a text that grows while streaming goes on from where the
// reveal stood.
void AskAnswerText::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_starts.clear();
    // Cutting at grapheme boundaries keeps surrogate pairs and combining marks whole. For "a", a
    // two-unit emoji and "b" the starts are 0, 1 and 3.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    while (finder.position() < m_text.size()) {
        m_starts << int(finder.position());
        if (finder.toNextBoundary() < 0)
            break;
    }
    // A count of graphemes, not of UTF-16 units; the shown count uses the same unit.
    m_target = int(m_starts.size());
    emit textChanged();
    update();
}

void AskAnswerText::setLive(bool live)
{
    if (m_live == live)
        return;
    m_live = live;
    emit liveChanged();
    restart();
    // Leaving live shows the whole text at once, without waiting for a tick.
    update();
}

void AskAnswerText::restart()
{
    m_loop = TaskHandle();
    if (!m_live || !m_kit || !m_kit->clock())
        return;
    Platform::Clock *clock = m_kit->clock();
    // The object may be destroyed while the loop sleeps, so the pointer is tested before each use
    // after a wait. The clock is held as a plain pointer and must outlive the loop.
    QPointer<AskAnswerText> self(this);
    m_loop = start([self, clock](CancelToken token) -> QCoro::Task<> {
        while (self) {
            if (self->m_shown < self->m_target) {
                self->m_shown = step(self->m_shown, self->m_target);
                self->update();
            }
            // It sleeps even when the reveal has caught up, so text that arrives later is picked
            // up without a restart.
            co_await clock->sleep(tick, token);
        }
    });
}

void AskAnswerText::update()
{
    QString revealed = m_text;
    if (m_live) {
        // A replaced text can have fewer characters than were already shown.
        const int shown = std::min(m_shown, int(m_starts.size()));
        // The start of the next character is where the cut falls: with starts 0, 1 and 3, showing
        // 2 keeps 3 units. When all are shown there is no next start, so the whole text is taken.
        revealed = AskMarkdown::hidingPartialMarker(shown >= m_starts.size() ? m_text : m_text.left(m_starts[shown]));
    }
    if (revealed == m_revealed) {
        // The shown and target counts share this signal and may have moved although the text did
        // not, for instance when a partial marker is held back.
        emit revealedChanged();
        return;
    }
    m_revealed = revealed;
    // The rows are updated before the signal, so its handlers find blocks that match the revealed
    // text.
    m_blocks.setBlocks(AskMarkdown::blocks(m_revealed));
    emit revealedChanged();
}

// ---- styled text ----

void AskRichText::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    emit changed();
    refresh();
}

void AskRichText::setMarkdown(const QString &markdown)
{
    if (m_markdown == markdown)
        return;
    m_markdown = markdown;
    emit changed();
    refresh();
}

QVariantList AskRichText::known() const
{
    QVariantList out;
    for (int n : m_known)
        out << n;
    return out;
}

// Compared as a set: a list that is only reordered or repeats a number causes no rewrite.
void AskRichText::setKnown(const QVariantList &known)
{
    QSet<int> set;
    for (const QVariant &v : known)
        set.insert(v.toInt());
    if (set == m_known)
        return;
    m_known = set;
    emit changed();
    refresh();
}

// Each setter compares, stores, signals and refreshes, as the ones written out above do.
#define VELTO_ASK_SETTER(Name, member, Type)                                                                           \
    void AskRichText::Name(Type value)                                                                                 \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit changed();                                                                                                \
        refresh();                                                                                                     \
    }
VELTO_ASK_SETTER(setFocus, m_focus, int)
VELTO_ASK_SETTER(setSize, m_size, double)
VELTO_ASK_SETTER(setColor, m_color, const QColor &)
VELTO_ASK_SETTER(setAccent, m_accent, const QColor &)
VELTO_ASK_SETTER(setStrongColor, m_strong, const QColor &)
VELTO_ASK_SETTER(setStruck, m_struck, bool)
VELTO_ASK_SETTER(setWeight, m_weight, int)
#undef VELTO_ASK_SETTER

void AskRichText::refresh()
{
    if (m_building || !m_document || !m_document->textDocument())
        return;
    // Only the markdown, the known citations and the focus shape the parse. A negative focus is
    // passed on as no focus.
    if (!m_parsed || m_parsed->markdown != m_markdown || m_parsed->known != m_known || m_parsed->focus != m_focus)
        m_parsed =
            Parsed{m_markdown, m_known, m_focus,
                   AskMarkdown::styled(m_markdown, m_known, m_focus >= 0 ? std::optional(m_focus) : std::nullopt)};
    const AskStyledText &text = m_parsed->text;
    write(m_document->textDocument(), text, m_size, m_color, m_accent, m_strong, m_struck, m_weight);
    if (m_plain != text.text) {
        m_plain = text.text;
    }
    emit written();
}

void AskRichText::write(QTextDocument *document, const AskStyledText &text, double size, const QColor &color,
                        const QColor &accent, const QColor &strong, bool struck, int weight)
{
    document->clear();
    // Qt's default margin would inset the text from the item's edges.
    document->setDocumentMargin(0);
    QTextCursor cursor(document);
    // Groups the insertions into one edit, so the document is not laid out again for each span; it
    // must be closed below.
    cursor.beginEditBlock();
    const QFont body = Design::Theme::font(size, weight);
    for (const AskSpan &span : text.spans) {
        QTextCharFormat f;
        QFont font = span.code ? Design::Theme::font(size * 0.93, QFont::Normal, true) : body;
        QColor ink = color;
        if (span.strong) {
            // Strong text stays heavier than its surroundings: 400 becomes 600, and a heading at
            // 600 becomes 700.
            font.setWeight(QFont::Weight(std::max(int(QFont::DemiBold), weight + 100)));
            ink = strong;
        }
        font.setItalic(span.emphasis);
        font.setStrikeOut(span.strike || struck);
        if (span.cite >= 0) {
            // Replaces the font built so far, so a citation drops the italic, strike and code
            // styling; this has to come after them.
            font = Design::Theme::font(size * 0.72, QFont::Bold);
            ink = span.focused ? QColor(255, 255, 255) : accent;
            // Raised by 0.35 of the surrounding size, as a share of the run's own height.
            f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
            f.setBaselineOffset(0.35 / 0.72 * 100.0);
        }
        f.setFont(font);
        f.setForeground(ink);
        if (span.code && span.cite < 0)
            f.setBackground(QColor(255, 255, 255, 20));
        // Comes after the code background and overrides it, so code inside a lit claim is lit as
        // well.
        if (span.lit)
            f.setBackground(QColor(accent.red(), accent.green(), accent.blue(), 56));
        if (!span.link.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(span.link);
            // A citation keeps the ink chosen above, which is white on focus; other links take the
            // accent, even when strong.
            if (span.cite < 0) {
                f.setForeground(accent);
                f.setFontUnderline(false);
            }
        }
        QString piece = text.text.mid(span.start, span.length);
        // A plain newline would start a new text block; the separator breaks the line within the
        // same one.
        piece.replace(u'\n', QChar::LineSeparator);
        cursor.insertText(piece, f);
    }
    cursor.endEditBlock();
}

} // namespace Velto

#include "moc_AskAnswer.cpp"
