// The rows a view repeats: each role reads its field, a list of the same
// length changes in place (the delegates stay), another length starts over,
// and the same list again changes nothing.

#include "Core/Rows/RowsModel.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include <limits>

using namespace Velto;

namespace {

struct TitleRow {
    QString title;
    bool done = false;
    bool operator==(const TitleRow &) const = default;
};

struct TitleRows : RowsModel<TitleRow> {
    TitleRows()
        : RowsModel<TitleRow>({{"title", [](const TitleRow &r) { return QVariant(r.title); }},
                               {"done", [](const TitleRow &r) { return QVariant(r.done); }}})
    {
    }
};

} // namespace

TEST(RowsModel, EachRoleReadsItsFieldByName)
{
    TitleRows rows;
    rows.setRows({{QStringLiteral("Plan"), false}, {QStringLiteral("Ship"), true}});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(1, "title"), QStringLiteral("Ship"));
    EXPECT_EQ(rows.value(1, "done"), true);
    EXPECT_FALSE(rows.value(0, "nothing").isValid());
    EXPECT_FALSE(rows.value(2, "title").isValid()) << "a row past the end reads nothing";
    const QHash<int, QByteArray> names = rows.roleNames();
    EXPECT_EQ(rows.data(rows.index(0), names.key("title")), QStringLiteral("Plan"));
}

// Roles no name gives read nothing, the extremes of an int included (the
// sanitizer build catches arithmetic that overflows on the way).
TEST(RowsModel, ARoleOutsideItsNamesReadsNothing)
{
    TitleRows rows;
    rows.setRows({{QStringLiteral("Plan"), false}});
    for (const int role :
         {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1, -1, 0, int(Qt::DisplayRole),
          int(Qt::UserRole), int(Qt::UserRole) + 3, std::numeric_limits<int>::max()})
        EXPECT_FALSE(rows.data(rows.index(0), role).isValid()) << role;
    EXPECT_EQ(rows.data(rows.index(0), Qt::UserRole + 1), QStringLiteral("Plan"));
}

TEST(RowsModel, ASameLengthListChangesInPlaceAndAnotherStartsOver)
{
    struct Case {
        const char *name;
        QList<TitleRow> next;
        int changes;
        int resets;
    };
    const QList<TitleRow> first{{QStringLiteral("Plan"), false}, {QStringLiteral("Ship"), false}};
    const Case cases[] = {
        {"the same rows", first, 0, 0},
        {"one row ticked", {{QStringLiteral("Plan"), false}, {QStringLiteral("Ship"), true}}, 1, 0},
        {"a row more",
         {{QStringLiteral("Plan"), false}, {QStringLiteral("Ship"), false}, {QStringLiteral("Tell"), false}},
         0,
         1},
        {"no rows", {}, 0, 1},
    };
    for (const Case &c : cases) {
        TitleRows rows;
        rows.setRows(first);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        rows.setRows(c.next);
        EXPECT_EQ(changed.count(), c.changes) << c.name;
        EXPECT_EQ(reset.count(), c.resets) << c.name;
        EXPECT_EQ(rows.rows(), c.next) << c.name;
    }
}
