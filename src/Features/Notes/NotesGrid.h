#pragma once

#include "Features/Uploads/UploadItem.h"
#include "Models/DateLabels.h"
#include "Models/NoteSummary.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QList>

#include <functional>
#include <optional>

namespace Velto {

class UploadCenter;
namespace CallSource {
class Index;
}

/// What the notes grid shows, decided afresh from the page's inputs.
struct GridInputs {
    QList<NoteSummary> shown; ///< already searched, pending uploads left out
    QString query;            ///< as typed
    bool loaded = false;
    QString error;           ///< the list's load error, empty when none
    bool listEmpty = true;   ///< the store lists no note at all
    QList<UploadItem> local; ///< pending recordings, already searched
    int columns = 1;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

/// One row of the grid's list: a section header, the box of recordings on
/// this computer, the status block, or one line of cards.
struct GridRow {
    enum class Kind { header, local, status, cards };
    enum class Status { none, failed, loading, noMatch, empty };
    Kind kind = Kind::header;
    QString title; ///< header
    Status status = Status::none;
    qsizetype begin = 0; ///< cards: [begin, end) of GridModel::ordered()
    qsizetype end = 0;
    int gap = 0; ///< space above the row
    bool operator==(const GridRow &) const = default;
};

namespace NotesGrid {
inline constexpr int minColumnWidth = 290;
inline constexpr int columnSpacing = 16;
inline constexpr int rowSpacing = 16;
inline constexpr int sectionSpacing = 36;
inline constexpr int headerSpacing = 14;

/// How many columns of at least 290 points, 16 apart, fit the width.
int columnsFor(qreal width);
/// Spaces and tabs trimmed; line breaks kept.
QString trimmedQuery(const QString &query);
bool searching(const QString &query);
/// "1 note", "<n> notes".
QString countTitle(qsizetype count);
/// The status block: a failed load while nothing is listed, loading, no
/// match, no notes yet, or none.
GridRow::Status status(const GridInputs &in);
QString statusTitle(GridRow::Status status);
QString statusDetail(GridRow::Status status);
QString statusButton(GridRow::Status status);
/// The rows, and the notes in the order the card rows index them.
QList<GridRow> rows(const GridInputs &in, QList<NoteSummary> *ordered);
} // namespace NotesGrid

/// The grid as rows for a ListView, so only the rows in view build their
/// cards. A card row's cards are worked out when the view asks for them.
class NotesGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TitleRole,
        GapRole,
        StatusTitleRole,
        StatusDetailRole,
        StatusButtonRole,
        StatusKindRole,
        CardsRole,
        LocalRole,
    };

    explicit NotesGridModel(QObject *parent = nullptr);

    /// The search hit of a note (searching only).
    std::function<std::optional<QString>(const NoteSummary &, const QString &query)> hitOf;
    /// The local rows of the box, as maps.
    std::function<QVariantList(const QList<UploadItem> &)> localRows;
    LocalOrigins origins;
    /// Which call each local recording came from; none when null.
    CallSource::Index *callSources = nullptr;
    DateLabels::Context context;

    void setInputs(GridInputs inputs);
    const GridInputs &inputs() const { return m_in; }
    const QList<GridRow> &gridRows() const { return m_rows; }
    const QList<NoteSummary> &ordered() const { return m_ordered; }
    /// The cards of one row, as the view draws them.
    QVariantList cards(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    GridInputs m_in;
    QList<GridRow> m_rows;
    QList<NoteSummary> m_ordered;
    /// Short dates by calendar day, for the context they were made in.
    mutable QHash<qint64, QString> m_dates;
    mutable QDateTime m_datesNow;
};

} // namespace Velto
