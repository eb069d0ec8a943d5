// The command palette over the real main window: its shortcut, typing,
// the arrows, hovering, Return, the ways it closes, and pictures of its
// states (shell-shots/palette-*.png).

#include "Features/Shell/Navigation.h"
#include "PaletteWindowFixture.h"
#include "Backend/Backend.h"

#include "Platform/Http/HttpTransport.h"

using namespace Velto;
using Failure = Standin::NotesService::Failure;
using Route = Standin::NotesService::Route;

using PaletteWindowTest = Testing::PaletteWindowFixture;

TEST_F(PaletteWindowTest, BackdropCtrlKAndEscapeEachClose)
{
    openSignedInAsOwner();
    openPalette();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, 780));
    EXPECT_FALSE(model->command()->isOpen());
    openPalette();
    // A click inside the panel keeps it open.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, find("palettePanel")->mapToScene(QPointF(400, 30)).toPoint());
    EXPECT_TRUE(model->command()->isOpen());
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(model->command()->isOpen());
    openPalette();
    // Tab and Shift+Tab leave the focus in the search, never behind it.
    QQuickItem *search = find("paletteSearch");
    ASSERT_TRUE(Testing::waitUntil([&] { return window->activeFocusItem() == search; }));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    QTest::keyClick(window.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), search);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->command()->isOpen());
}

TEST_F(PaletteWindowTest, TypingFiltersTheRows)
{
    openSignedInAsOwner();
    openPalette();
    ASSERT_TRUE(itemTitles().contains(QStringLiteral("Go to Notes")));

    ASSERT_TRUE(searched(QStringLiteral("bernoulli")));
    EXPECT_EQ(itemTitles(), QStringList{QStringLiteral("Bernoulli numbers review")});
    EXPECT_EQ(selectedTitle(), QStringLiteral("Bernoulli numbers review"));
    EXPECT_EQ(previewKind(), QStringLiteral("note"));
    shootPalette(QStringLiteral("note-preview"));
    // The heading, the facts under it and "IN SHORT" keep their stacks' gaps.
    auto *title = find("previewTitle");
    const QRectF heading = onWindow(find("previewHeading"));
    const QRectF meta = onWindow(find("previewMeta"));
    const QRectF label = onWindow(find("previewInShort"));
    EXPECT_NEAR(heading.height(), std::max(22.0, title->implicitHeight()), 0.5);
    EXPECT_GT(meta.height(), 10);
    EXPECT_NEAR(meta.top() - heading.bottom(), 8, 0.5);
    EXPECT_NEAR(label.top() - meta.bottom(), 16, 0.5);

    // Backspace edits the query as typed; what no row holds says so.
    press(Qt::Key_Backspace, 9);
    ASSERT_TRUE(searched(QStringLiteral("zqxv")));
    EXPECT_TRUE(itemTitles().isEmpty());
    ASSERT_FALSE(rows().isEmpty());
    EXPECT_EQ(rows().first().toMap().value("type").toString(), QStringLiteral("nothing"));
    EXPECT_EQ(previewKind(), QStringLiteral("none"));
    shootPalette(QStringLiteral("nothing-found"));
}

TEST_F(PaletteWindowTest, ArrowsMoveTheSelectionAndKeepItInSight)
{
    openSignedInAsOwner();
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("o")));
    const QStringList titles = itemTitles();
    auto *list = find("paletteList");
    ASSERT_GT(list->property("contentHeight").toDouble(), list->height()) << "enough rows to scroll";
    ASSERT_EQ(selectedTitle(), titles.first());

    press(Qt::Key_Down);
    EXPECT_EQ(selectedTitle(), titles.at(1));
    press(Qt::Key_Down, int(titles.size()) - 2);
    EXPECT_EQ(selectedTitle(), titles.last());
    EXPECT_TRUE(Testing::waitUntil([&] { return inSight(idOf(titles.last())); }));
    EXPECT_GT(list->property("contentY").toDouble(), 0);
    shootPalette(QStringLiteral("scrolled"));

    // Down from the last row goes round to the first, in sight again.
    press(Qt::Key_Down);
    EXPECT_EQ(selectedTitle(), titles.first());
    EXPECT_TRUE(Testing::waitUntil([&] { return inSight(idOf(titles.first())); }));
    press(Qt::Key_Up);
    EXPECT_EQ(selectedTitle(), titles.last());
}

TEST_F(PaletteWindowTest, MovingThePointerOverARowSelectsIt)
{
    openWithNotes();
    openPalette();
    // The palette grows in as it opens: a point taken before it settles
    // lands elsewhere once it has, and a row that slides under a still
    // pointer rightly does not take the selection.
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    const QStringList titles = itemTitles();
    ASSERT_GE(titles.size(), 3);
    ASSERT_EQ(selectedTitle(), titles.first());
    QQuickItem *third = rowItem(idOf(titles.at(2)));
    ASSERT_TRUE(third);
    const QPoint at = onWindow(third).center().toPoint();
    QTest::mouseMove(window.get(), at - QPoint(0, 4));
    QTest::mouseMove(window.get(), at);
    EXPECT_TRUE(Testing::waitUntil([&] { return selectedTitle() == titles.at(2); }))
        << third->childItems().size() << " hovered " << third->childItems().at(1)->property("containsMouse").toBool();
    // The keys go on from the hovered row.
    press(Qt::Key_Down);
    EXPECT_EQ(selectedTitle(), titles.at(3));
}

TEST_F(PaletteWindowTest, ReturnRunsTheSelectedRow)
{
    openWithNotes();

    // A listed note opens on the notes page.
    model->navigation()->setPage(Page::ask);
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("punched")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Punched cards with Charles"));
    press(Qt::Key_Return);
    EXPECT_FALSE(model->command()->isOpen());
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    EXPECT_TRUE(Testing::waitUntil([&] { return model->navigation()->openNoteIdText() == u"note_ada_2"; }));

    // A setting shows its tab of the settings page.
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("hands-free")));
    ASSERT_EQ(selectedTitle(), QStringLiteral("Hands-free on double press"));
    EXPECT_EQ(previewKind(), QStringLiteral("setting"));
    shootPalette(QStringLiteral("setting-preview"));
    press(Qt::Key_Return);
    EXPECT_FALSE(model->command()->isOpen());
    EXPECT_EQ(model->navigation()->page(), Page::settings);
    EXPECT_EQ(model->navigation()->settingsTab(), SettingsTab::dictation);

    // The web app opens in the browser, on a page the service answers.
    openPalette();
    const QString openWeb = QStringLiteral("Open ") + Backend::webPlace(model->baseUrls().web);
    ASSERT_TRUE(searched(openWeb.toLower()));
    ASSERT_EQ(selectedTitle(), openWeb);
    EXPECT_EQ(previewKind(), QStringLiteral("action"));
    shootPalette(QStringLiteral("action-preview"));
    press(Qt::Key_Return);
    EXPECT_FALSE(model->command()->isOpen());
    auto *opener = Platform::Sim::recordingOpener(services);
    ASSERT_EQ(opener->opened.size(), 1);
    const QUrl page = opener->opened.first();
    EXPECT_EQ(page, model->baseUrls().web.resolved(QUrl(QStringLiteral("/dashboard"))));
    Platform::HttpRequest request;
    request.url = page;
    EXPECT_EQ(Testing::runTask(services.http->send(request)).status, 200);
}

TEST_F(PaletteWindowTest, PicturesOfTheOtherStates)
{
    openSignedInAsOwner();
    auto dictations = Standin::installDictation(server, Standin::bearerToken("token-ada"));
    dictations->seedDemo(Platform::Sim::fakeClock(services)->now());
    model->dictation()->reload();
    ASSERT_TRUE(Testing::waitUntil([&] { return model->dictation()->count() > 0; }));

    openPalette();
    shootPalette(QStringLiteral("empty-query"));

    // A dictation's preview, and the footer's notice after copying it.
    ASSERT_TRUE(searched(QStringLiteral("thursday")));
    ASSERT_EQ(previewKind(), QStringLiteral("dictation"));
    shootPalette(QStringLiteral("dictation-preview"));
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(model->command()->noticeText(), QStringLiteral("Copied"));
    EXPECT_TRUE(Testing::waitUntil([&] { return find("paletteStatus")->property("text").toString() == u"Copied"; }));
    shootPalette(QStringLiteral("notice"));

    // Words found in a title and a subtitle are marked.
    press(Qt::Key_Backspace, 8);
    ASSERT_TRUE(searched(QStringLiteral("go to n")));
    shootPalette(QStringLiteral("highlight"));

    // A failed search says so under the notes' header.
    press(Qt::Key_Backspace, 7);
    service->fail(Route::search, Failure::serverMessage);
    ASSERT_TRUE(searched(QStringLiteral("review")));
    ASSERT_FALSE(model->command()->searchError().isEmpty());
    shootPalette(QStringLiteral("search-failed"));
}

TEST_F(PaletteWindowTest, ARowWithoutASubtitleCentresItsTitle)
{
    openSignedInAsOwner();
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("go to")));
    const auto titleOf = [&](const QString &title) -> QQuickItem * {
        QQuickItem *row = rowItem(idOf(title));
        if (row)
            for (QQuickItem *item : row->findChildren<QQuickItem *>())
                if (item->objectName() == u"rowTitle")
                    return item;
        return nullptr;
    };
    QQuickItem *alone = titleOf(QStringLiteral("Go to Notes"));
    QQuickItem *withSubtitle = titleOf(QStringLiteral("Go to Admin dashboard"));
    ASSERT_TRUE(alone && withSubtitle);
    EXPECT_NEAR(onWindow(alone).center().y(), onWindow(rowItem(idOf(QStringLiteral("Go to Notes")))).center().y(), 1.0);
    EXPECT_NEAR(onWindow(alone).left(), onWindow(withSubtitle).left(), 0.5) << "both titles start at the same edge";
}

TEST_F(PaletteWindowTest, TypedKeysListTheShortcutsThatUseThem)
{
    openSignedInAsOwner();
    openPalette();
    ASSERT_TRUE(searched(QStringLiteral("ctrl+shift")));
    QStringList drawn;
    ASSERT_TRUE(Testing::waitUntil([&] {
        drawn.clear();
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == u"shortcutRow" && item->isVisible())
                drawn << item->childItems().value(0)->property("text").toString();
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return drawn.contains(QStringLiteral("New chat"));
    })) << drawn.join(u", ").toStdString();
    shootPalette(QStringLiteral("shortcuts"));
}
