#pragma once

#include "Models/ActiveSummary.h"
#include "Models/DateLabels.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the summary shape view draws, decided here so the view only lays it
// out: the header, which sections show and how, each block's row and each
// table's cells.
namespace Velto::ShapeView {

/// What a section shows: the note's own action items or decisions (through
/// the page's builders), its title over "Not discussed.", its title over its
/// blocks, its title over a placeholder bar while writing, or nothing.
enum class Show { actions, decisions, notDiscussed, blocks, placeholder, nothing };
Show show(const SummarySectionBody &section, bool streaming);
QString showName(Show show);

/// The header row.
struct Header {
    QString symbol; ///< the badge's symbol name
    QString name;
    bool progress = false; ///< the small working indicator (while writing)
    QString date;          ///< "· 5 Mar" once saved with a date, else empty
    bool copyShown = false;
    /// "Reading the meeting…" under the header (writing, no section yet).
    bool readingShown = false;
    bool operator==(const Header &) const = default;
};
Header header(const ShapeBadge &shape, const RenderedSummary &content, const std::optional<QString> &markdown,
              const std::optional<QDateTime> &generatedAt, bool streaming, const DateLabels::Context &context = {});

/// One table as its grid shows it: exactly `columns.size()` cells a row
/// (short rows padded with empty text, longer rows cut), and a time column
/// only when some row carries a start.
struct Table {
    QStringList columns;
    QList<QStringList> cells;
    QList<std::optional<qint64>> starts; ///< one per row
    bool anchored = false;
    /// Cells a hairline spans: the columns, plus the time column.
    int span = 0;
};
Table table(const SummaryBlock &block);

/// The view's sections (those that show something), each
/// {key, title, show, blocks: [{kind, text, speaker, startMs, first,
/// columns, cells, starts, anchored, span}]}.
QVariantList sections(const RenderedSummary &content, bool streaming);
/// The header as the view binds it.
QVariantMap headerMap(const Header &header);

/// A start as a view reads it: a number, or undefined when there is none.
QVariant msValue(const std::optional<qint64> &ms);
/// A start for a list the view reads by position: a number or null.
QVariant nullableMs(const std::optional<qint64> &ms);

inline const QString readingLine = QStringLiteral("Reading the meeting\u2026");
inline const QString notDiscussed = QStringLiteral("Not discussed.");
inline const QString copyLabel = QStringLiteral("Copy summary");

} // namespace Velto::ShapeView

namespace Velto {

/// The blocks of one section, updated by position: a row whose block did
/// not change is left alone, so the view's row keeps its hover state while
/// a written summary grows.
class ShapeBlocksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { BlockRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setBlocks(const QVariantList &blocks);

private:
    QVariantList m_blocks;
};

/// The view's sections keyed by `key`: a section whose key stays at its
/// place is updated in place (its blocks model too); the rest are replaced.
class ShapeSections : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    /// The sections from ShapeView::sections.
    Q_PROPERTY(QVariantList sections READ sections WRITE setSections NOTIFY sectionsChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, ShowRole, BlocksRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariantList sections() const { return m_sections; }
    void setSections(const QVariantList &sections);

signals:
    void sectionsChanged();

private:
    struct Entry {
        QString key;
        QString title;
        QString show;
        QPointer<ShapeBlocksModel> blocks;
    };
    Entry entryOf(const QVariantMap &section);
    QVariantList m_sections;
    QList<Entry> m_entries;
};

} // namespace Velto
