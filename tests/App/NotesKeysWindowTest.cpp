// The notes page in the real main window, offscreen: the grid uses the
// width of a large window, and the keyboard alone reaches every card (each
// shows the focus ring) and opens one with Return or Space.

#include "App/MainWindowFixture.h"
#include "Features/Shell/Navigation.h"
#include "Support/ModalKeys.h"

#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"

#include <QtCore/QJsonArray>

using namespace Velto;
using Testing::waitUntil;

namespace {

// Serves a made-up notes list to the real window and finds cards by where they are drawn, so the
// tests depend on the layout the user sees rather than on the order of the model.
class NotesKeysWindowTest : public Testing::MainWindowFixture {
protected:
    // Gives the notes the ids n0, n1 and so on, up to count - 1. A failed ASSERT in here returns
    // from this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test as well.
    void openWithNotes(int count)
    {
        QJsonArray items;
        const qint64 created = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < count; ++i)
            items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("n%1").arg(i)},
                                     {QStringLiteral("title"), QStringLiteral("Note %1").arg(i)},
                                     {QStringLiteral("status"), QStringLiteral("ready")},
                                     {QStringLiteral("createdAt"), created}});
        // The route is set before signing in, so a list request made on the way to the notes page
        // already gets these items.
        server.on("GET", QStringLiteral("/v1/notes"),
                  Standin::Reply::json(QJsonObject{{QStringLiteral("items"), items}}));
        openSignedInAsOwner();
        model->navigation()->setPage(Page::notes);
        ASSERT_TRUE(waitUntil([&] { return model->notes()->notes().size() == count; }))
            << model->notes()->notes().size() << " " << model->notes()->error().toStdString();
    }

    /// The note cards drawn in the grid's first line, left to right.
    QList<QQuickItem *> firstLine() const
    {
        QList<QQuickItem *> cards;
        QQuickItem *grid = find("notesGrid");
        // A std::function rather than a plain lambda, because the walk calls itself to reach cards
        // nested at any depth.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == u"noteCard" && item->isVisible())
                cards << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (grid)
            walk(grid);
        // No grid or no visible card gives an empty list, which lets callers poll this while the
        // page is still being built.
        if (cards.isEmpty())
            return cards;
        // Starts above any real position so that the first card replaces it. All positions are
        // taken relative to the grid, which keeps them comparable whatever items lie between.
        qreal top = 1e9;
        for (QQuickItem *card : cards)
            top = std::min(top, card->mapToItem(grid, QPointF()).y());
        QList<QQuickItem *> line;
        // Cards within one pixel of the topmost count as the same line, which absorbs fractional
        // layout positions.
        for (QQuickItem *card : cards)
            if (qAbs(card->mapToItem(grid, QPointF()).y() - top) < 1)
                line << card;
        // The order of child items need not match their place on screen, so the line is sorted by
        // x.
        std::sort(line.begin(), line.end(), [&](QQuickItem *a, QQuickItem *b) {
            return a->mapToItem(grid, QPointF()).x() < b->mapToItem(grid, QPointF()).x();
        });
        return line;
    }
};

} // namespace

TEST_F(NotesKeysWindowTest, TheGridFillsTheWidthAsManyColumnsAsFit)
{
    ASSERT_NO_FATAL_FAILURE(openWithNotes(9));
    // The main window's least size, 1280×800 and 1600×1000.
    const std::pair<QSize, int> sizes[] = {{QSize(900, 640), 2}, {QSize(1280, 800), 3}, {QSize(1600, 1000), 3}};
    for (const auto &[size, columns] : sizes) {
        SCOPED_TRACE(testing::Message() << size.width());
        window->resize(size);
        QQuickItem *grid = nullptr;
        // The new layout may arrive some time after the resize, so the grid is looked up again on
        // each poll until the line holds the expected number of cards.
        ASSERT_TRUE(waitUntil([&] {
            grid = find("notesGrid");
            return grid && firstLine().size() == columns;
        })) << firstLine().size();
        const QList<QQuickItem *> line = firstLine();
        EXPECT_NEAR(line.first()->mapToItem(grid, QPointF()).x(), 0, 1);
        // Maps the last card's right edge into the grid: together with the check on the first
        // card, it shows that the line spans the full width, within a pixel.
        EXPECT_NEAR(line.last()->mapToItem(grid, QPointF(line.last()->width(), 0)).x(), grid->width(), 1);
        for (QQuickItem *card : line)
            EXPECT_GE(card->width(), 290);
        ASSERT_TRUE(settle());
        shoot(QStringLiteral("notes-grid-%1").arg(size.width()));
    }
}

TEST_F(NotesKeysWindowTest, TabReachesACardWhichShowsTheRingAndReturnOrSpaceOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(openWithNotes(3));
    ASSERT_TRUE(waitUntil([&] { return !firstLine().isEmpty(); }));
    // The second key runs the whole path again, from the grid back to an open note.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        QQuickItem *card = nullptr;
        // Tab until a note card has the focus (the sidebar's and the
        // header's controls come first).
        for (int presses = 0; presses < 40 && !card; ++presses) {
            QTest::keyClick(window.get(), Qt::Key_Tab);
            QQuickItem *focused = window->activeFocusItem();
            if (focused && focused->objectName() == u"noteCard")
                card = focused;
        }
        ASSERT_TRUE(card) << "no note card in the Tab chain";
        QQuickItem *ring = nullptr;
        for (QQuickItem *child : card->childItems())
            if (child->objectName() == u"focusRing")
                ring = child;
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible());
        ASSERT_TRUE(settle());
        shoot(QStringLiteral("notes-card-focus"));

        QTest::keyClick(window.get(), key);
        // Any of the three notes will do, since Tab decides which card comes first; their ids all
        // start with "n".
        ASSERT_TRUE(waitUntil([&] { return !model->navigation()->openNoteIdText().isEmpty(); }));
        EXPECT_TRUE(model->navigation()->openNoteIdText().startsWith(u'n'));
        // Back to the grid for the next key.
        model->navigation()->setPage(Page::ask);
        model->navigation()->setPage(Page::notes);
        QQuickItem *page = find("NotesPage");
        ASSERT_TRUE(page);
        // Changing pages is not relied on to close the note: the page model's own "back" is
        // invoked by name, and the wait confirms that the id is empty before the next key.
        QMetaObject::invokeMethod(page->property("model").value<QObject *>(), "back");
        ASSERT_TRUE(waitUntil([&] { return model->navigation()->openNoteIdText().isEmpty(); }));
    }
}

TEST_F(NotesKeysWindowTest, TheDeleteQuestionKeepsTheKeyboardAndOnlyTheFocusedDeleteDeletes)
{
    ASSERT_NO_FATAL_FAILURE(openWithNotes(3));
    ASSERT_TRUE(waitUntil([&] { return !firstLine().isEmpty(); }));
    server.on("DELETE", QStringLiteral("/v1/notes/n1"), Standin::Reply::json(QJsonObject{}));
    auto *page = qobject_cast<NotesPageModel *>(find("NotesPage")->property("model").value<QObject *>());
    ASSERT_TRUE(page);
    // Counts the recorded DELETE requests of any path, so a deletion sent for the wrong note would
    // show up too.
    auto deletes = [&] {
        const auto sent = server.requests();
        return std::count_if(sent.begin(), sent.end(),
                             [](const Standin::RecordedRequest &r) { return r.method == "DELETE"; });
    };
    // The callbacks, in order: ask the question, find its visible card, tell whether it is
    // pending, tell that nothing was deleted, and tell that n1 is gone after exactly one request.
    // Checking both the store and the server catches a note that vanishes locally without a
    // request.
    Testing::expectConfirmationKeys(
        window.get(), {[&] { page->askDelete(QStringLiteral("n1")); },
                       [&]() -> QQuickItem * {
                           QQuickItem *d = find("deleteCard");
                           return d && d->isVisible() && page->deletePending() ? d : nullptr;
                       },
                       [&] { return page->deletePending(); },
                       [&] { return model->notes()->summary(QStringLiteral("n1")).has_value() && deletes() == 0; },
                       [&] { return !model->notes()->summary(QStringLiteral("n1")) && deletes() == 1; }});
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("notes-after-delete"));
}
