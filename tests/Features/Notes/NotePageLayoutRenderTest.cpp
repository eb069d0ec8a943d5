// The note page drawn offscreen from the real view file over a real notes
// store and the stand-in, checked by item geometry: the tabs' distance from
// the player bar, turns with and without find marks lining up, dialogs
// fading out before they go, the done toggle's chevron, the tabs' help
// texts and count.

#include "Features/Ask/AskComposer.h"
#include "Features/Notes/TranscriptModel.h"
#include "NotesTabFixture.h"
#include "PageRenderFixture.h"
#include "Support/ModalKeys.h"
#include "Support/ShownItems.h"

#include <VeltoQmlPlugins.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Measures the page's items in the view's own coordinates. A test puts the note's answer in place
// with seed or put first and then calls open, which builds the page; page is null before that.
class NotePageLayout : public PageRender<NotesTabTest> {
protected:
    NotePageLayout() : PageRender({1100, 900}, QStringLiteral("note-layout-shots")) {}
    void SetUp() override
    {
        // The base's SetUp comes first, because window is used on the next line.
        PageRender::SetUp();
        window->show();
    }
    void open(const QString &id)
    {
        ASSERT_NO_FATAL_FAILURE(makeNotePage(id, QSizeF(1100, 900), page));
        // Positions are read right after open returns, so the page must have come to rest by then.
        ASSERT_TRUE(waitForAnimations(window.get()));
    }
    /// The visible items of the view named `name`, in tree order.
    QList<QQuickItem *> all(const QString &name) const { return shownItems(view.get(), name); }
    /// `item`'s rectangle in the view's coordinates.
    QRectF rectOf(QQuickItem *item) const { return item->mapRectToItem(view.get(), item->boundingRect()); }

    NoteDetailPage *page = nullptr;
};

} // namespace

TEST_F(NotePageLayout, TheTabsKeepTheirDistanceFromThePlayerBarAndShowTheTranscriptsCount)
{
    seed("note_week");
    open("note_week");
    QQuickItem *bar = find("notePlayerBar");
    QQuickItem *tabs = find("noteTabs");
    ASSERT_TRUE(bar && tabs);
    // An exact comparison, with both edges in the view's coordinates: the gap from the bar's
    // bottom to the tabs' top is the row's lead and nothing more.
    EXPECT_EQ(rectOf(tabs).top() - rectOf(bar).bottom(), NotePageRows::stackLead);

    // The count beside "Transcript" is the transcript's; the help texts carry
    // this desktop's key on the other tab only.
    const qsizetype turns = store->detail("note_week")->transcript()->turns().size();
    ASSERT_GT(turns, 0);
    // Exactly one visible count, so the other tab shows none.
    const QList<QQuickItem *> counts = all("tabCount");
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.first()->property("text").toString(), QString::number(turns));
    // The tabs are looked up again on each call, so the second call sees the help texts as they
    // are after the switch.
    const auto helps = [&] {
        QStringList out;
        for (QQuickItem *tab : all("noteTab"))
            out << tab->property("help").toString();
        return out;
    };
    EXPECT_EQ(helps(), QStringList({"AI Summary", "Transcript (Ctrl+T)"}));
    // The key is named on the tab it would switch to, so it moves from "Transcript" to "AI
    // Summary" once the transcript is showing.
    view->setProperty("tab", "Transcript");
    EXPECT_EQ(helps(), QStringList({"AI Summary (Ctrl+T)", "Transcript"}));
    ASSERT_TRUE(waitForAnimations(window.get()));
    // Bar and tabs are looked up afresh instead of reusing the pointers above, since the switch
    // changes the list's rows and could have replaced the items.
    EXPECT_EQ(rectOf(find("noteTabs")).top() - rectOf(find("notePlayerBar")).bottom(), NotePageRows::stackLead);
}

TEST_F(NotePageLayout, WithoutARecordingTheTabsKeepTheirDistanceFromTheHeader)
{
    QJsonObject answer = seededAnswer("note_week");
    // toObject gives a copy, so removing the key changes nothing in the answer until the note is
    // put back into it.
    QJsonObject note = answer["note"].toObject();
    note.remove("audioKey");
    answer["note"] = note;
    put(answer);
    page = nullptr;
    open("note_week");
    const QStringList kinds = page->rows()->kinds();
    // With no audioKey there is no player row, so the tabs follow the header directly as row 1.
    ASSERT_EQ(kinds.mid(0, 2), QStringList({"header", "tabs"}));
    // Only the tabs' row carries the lead; every other row must report 0, or the gap would appear
    // in a second place.
    for (int row = 0; row < kinds.size(); ++row)
        EXPECT_EQ(page->rows()->index(row).data(NotePageRows::LeadRole).toInt(), row == 1 ? NotePageRows::stackLead : 0)
            << kinds.at(row).toStdString();
}

TEST_F(NotePageLayout, TurnsWithAndWithoutFindMarksLineUp)
{
    seed("note_week");
    open("note_week");
    view->setProperty("tab", "Transcript");
    view->setProperty("findOpen", true);
    // The query is set on the view from outside, as its host would, and matches are waited for
    // before anything is measured.
    view->setProperty("find", "pricing");
    ASSERT_TRUE(waitUntil([&] { return page->transcript()->matchCount() > 0; }));
    ASSERT_TRUE(waitForAnimations(window.get()));

    const QList<QQuickItem *> words = all("turnWords");
    ASSERT_EQ(words.size(), 4);
    int marked = 0;
    for (QQuickItem *w : words) {
        // Climbs from the words to their turn row by a fixed number of steps. The same climb is
        // repeated twice below for the first row, so all three must change if the nesting in the
        // view does.
        QQuickItem *row = w->parentItem()->parentItem()->parentItem(); // Column, Row, TurnRow
        const bool isMarked = !row->property("marked").toString().isEmpty();
        marked += isMarked ? 1 : 0;
        const QString which = (isMarked ? "marked: " : "plain: ") + row->property("words").toString();
        // The words start at the same place in their row and take one
        // line's height, whatever their format.
        EXPECT_EQ(w->mapRectToItem(row, w->boundingRect()).top(),
                  words.first()
                      ->mapRectToItem(words.first()->parentItem()->parentItem()->parentItem(),
                                      words.first()->boundingRect())
                      .top())
            << which.toStdString();
        // Each row is held against the first one, which makes all four equal to one another,
        // marked or not.
        EXPECT_EQ(w->height(), words.first()->height()) << which.toStdString();
        EXPECT_EQ(row->height(), words.first()->parentItem()->parentItem()->parentItem()->height())
            << which.toStdString();
    }
    // Two marked of the four counted above leaves two plain, so the comparison really did cross
    // the two formats.
    EXPECT_EQ(marked, 2) << "two turns say pricing";
}

TEST_F(NotePageLayout, DialogsFadeOutBeforeTheyGo)
{
    seed("note_week");
    open("note_week");
    // Listens to what the view tells its host, which must agree with the page's own state below.
    QSignalSpy told(view.get(), SIGNAL(dialogOpenEdited(bool)));
    // Both layers are found before anything is opened: they stay in the tree while hidden, so the
    // same pointers serve for the whole run.
    QQuickItem *sheet = find("sendSheet");
    QQuickItem *confirm = find("noteConfirm");
    ASSERT_TRUE(sheet && confirm);

    // The two kinds of layer go through the same steps; only how each is opened and closed
    // differs.
    struct Case {
        const char *name;
        QQuickItem *layer;
        std::function<void()> show, close;
    } cases[] = {
        {"dialog", sheet, [&] { page->sheets()->open("send"); }, [&] { page->sheets()->closeSheet(); }},
        {"confirmation", confirm, [&] { page->header()->changeVisibility(true); },
         [&] { page->sheets()->cancelConfirm(); }},
    };
    for (const Case &c : cases) {
        c.show();
        ASSERT_TRUE(page->sheets()->dialogOpen()) << c.name;
        // The layer must be fully drawn before it is closed. Otherwise the half-way opacity looked
        // for later could belong to the fade in.
        ASSERT_TRUE(waitUntil([&] { return c.layer->opacity() == 1.0; })) << c.name;
        // Kept from before closing, to check that the sheet does not lose its heading while it
        // fades. The confirmation has no such check and gets an empty string.
        const QString title = c.layer == sheet ? find("sendPanel")->property("title").toString() : QString();

        // Drops what opening the dialog told the host, so the count of one below is for closing
        // alone.
        told.clear();
        c.close();
        // The page's state follows at once...
        EXPECT_FALSE(page->sheets()->dialogOpen()) << c.name;
        ASSERT_EQ(told.size(), 1) << c.name;
        EXPECT_FALSE(told.first().first().toBool()) << c.name;
        // ...while the layer stays drawn as it was, taking no input, until
        // its fade ends.
        EXPECT_TRUE(c.layer->isVisible()) << c.name;
        EXPECT_FALSE(c.layer->isEnabled()) << c.name;
        if (c.layer == sheet) {
            EXPECT_EQ(find("sendPanel")->property("title").toString(), title);
        }
        // The fade must be caught part way. A layer that jumped from 1 to 0 would never satisfy
        // this and the wait would run out.
        EXPECT_TRUE(waitUntil([&] { return c.layer->opacity() > 0 && c.layer->opacity() < 1; })) << c.name;
        EXPECT_TRUE(c.layer->isVisible()) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !c.layer->isVisible(); })) << c.name;
        // The container of the dialogs goes as well once the last layer has faded, not just the
        // layer.
        EXPECT_FALSE(find("noteDialogs")->isVisible()) << c.name;
    }
}

TEST_F(NotePageLayout, TheDoneTogglesChevronIsTheDesignsIconTurning)
{
    seed("note_week");
    open("note_week");
    QQuickItem *list = find("noteReading");
    ASSERT_TRUE(list);
    // A list makes items only for rows in or near its viewport. The action items' row is brought
    // to the top first, or its chevron might not exist to be found.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(page->rows()->kinds().indexOf("actions"))),
                              Q_ARG(int, 0 /* Beginning */));
    ASSERT_TRUE(waitForAnimations(window.get()));
    QQuickItem *chevron = find("doneChevron");
    ASSERT_TRUE(chevron);
    ASSERT_TRUE(chevron->isVisible());
    // The type is checked by name through the meta-object, so the test needs no header for it.
    EXPECT_TRUE(chevron->inherits("Velto::Design::SymbolImage"));
    EXPECT_EQ(chevron->property("symbol").toString(), "chevron.right");
    EXPECT_TRUE(chevron->property("known").toBool());
    EXPECT_EQ(chevron->rotation(), 0);
    // Two flips bring the toggle back to where it began: 0 to 90 and back to 0. Each angle is
    // waited for because the chevron turns over time.
    page->actionItems()->flipShowDone();
    EXPECT_TRUE(waitUntil([&] { return chevron->rotation() == 90; }));
    page->actionItems()->flipShowDone();
    EXPECT_TRUE(waitUntil([&] { return chevron->rotation() == 0; }));
}

TEST_F(NotePageLayout, TheAskFieldAndBarKeepClearOfTheRecordButtonAndTheReading)
{
    seed("note_week");
    open("note_week");
    // The page's panel in the main window at its least size, 1280×800 and
    // 1600×1000: the window less its margins and the open sidebar.
    for (const QSize window : {QSize(900, 640), QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(testing::Message() << window.width() << "x" << window.height());
        // The margins and sidebar take 256 off the width and 24 off the height: a 900 by 640
        // window leaves 644 by 616, which puts the record button below at x 580 to 624 and y 552
        // to 596.
        const QSizeF size(window.width() - 12 - 220 - 12 - 12, window.height() - 24);
        view->setSize(size);
        ASSERT_TRUE(waitForAnimations(this->window.get()));
        // Where the shell's record button floats: 44 across, 20 from the corner.
        const QRectF button(size.width() - 64, size.height() - 64, 44, 44);
        // The page decides for itself between bar and box at each size, and the test checks
        // whichever one it chose.
        if (page->askBarShown()) {
            QQuickItem *bar = find("askBar");
            ASSERT_TRUE(bar && bar->isVisible());
            EXPECT_FALSE(rectOf(bar).intersects(button));
            EXPECT_FALSE(rectOf(bar).intersects(rectOf(find("noteReading"))));
            // Every visible text must lie wholly inside the bar, so a label that runs over the
            // edge on a narrow page fails here.
            for (QQuickItem *text : bar->findChildren<QQuickItem *>()) {
                if (text->inherits("QQuickText") && text->isVisible()) {
                    EXPECT_TRUE(rectOf(bar).contains(rectOf(text))) << text->property("text").toString().toStdString();
                }
            }
        } else {
            const QList<QQuickItem *> boxes = all("askBox");
            // One visible question box and no more; a second could cover the button without being
            // measured.
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_FALSE(rectOf(boxes.first()).intersects(button));
        }
        shoot(QStringLiteral("ask-clear-%1x%2").arg(window.width()).arg(window.height()));
    }
}

// The note's question box, focused and empty, shows its placeholder and the
// dictation key hint side by side: however narrow the column, the
// placeholder ends (in an ellipsis) before the hint begins.
TEST_F(NotePageLayout, TheAskPlaceholderStopsBeforeTheKeyHint)
{
    seed("note_week");
    open("note_week");
    int checked = 0;
    for (const qreal width : {1100.0, 900.0, 700.0}) {
        SCOPED_TRACE(width);
        view->setSize(QSizeF(width, 760));
        ASSERT_TRUE(waitForAnimations(this->window.get()));
        const QList<QQuickItem *> boxes = all(QStringLiteral("askBox"));
        if (boxes.isEmpty())
            continue; // the page shows its bar instead of the box
        QQuickItem *box = boxes.first();
        // The property holds a plain object pointer, so the cast gives null if the box has no
        // composer or one of another type.
        auto *composer = qobject_cast<AskComposer *>(box->property("composer").value<QObject *>());
        ASSERT_TRUE(composer);
        // The key most desktops get, and the longest hint.
        composer->setKey(DictationKey::rightAlt);
        // Called by name on the composer, so the box behaves as focused without the window having
        // to be active. The matching call with false at the end of the round undoes it before the
        // next width.
        QMetaObject::invokeMethod(composer, "focusChanged", Q_ARG(bool, true));
        ASSERT_TRUE(waitForAnimations(this->window.get()));
        QQuickItem *placeholder = nullptr;
        QQuickItem *hint = nullptr;
        // Searches only inside this box, since names as general as "hint" could occur elsewhere in
        // the view.
        for (QQuickItem *item : box->findChildren<QQuickItem *>()) {
            if (item->objectName() == u"placeholder")
                placeholder = item;
            if (item->objectName() == u"hint")
                hint = item;
        }
        ASSERT_TRUE(placeholder && placeholder->isVisible());
        // The hint fades in, so it is measured only when all but fully opaque.
        ASSERT_TRUE(hint && hint->isVisible() && hint->opacity() > 0.99);
        // The item can be wider than its text, so the smaller of the two widths is where the words
        // end: an item 300 wide with 180 of text ends at 180.
        const qreal drawn = std::min(placeholder->width(), placeholder->property("contentWidth").toReal());
        const QRectF words = placeholder->mapRectToItem(view.get(), QRectF(0, 0, drawn, placeholder->height()));
        EXPECT_LE(words.right(), rectOf(hint).left())
            << placeholder->property("text").toString().toStdString() << " runs into "
            << hint->property("text").toString().toStdString();
        shoot(QStringLiteral("ask-placeholder-%1").arg(int(width)));
        QMetaObject::invokeMethod(composer, "focusChanged", Q_ARG(bool, false));
        ++checked;
    }
    // Widths that show the bar are skipped, so without this count the test would pass having
    // measured nothing.
    EXPECT_GT(checked, 0) << "no width showed the question box";
}

TEST_F(NotePageLayout, EveryDialogKeepsTheKeyboard)
{
    seed("note_week");
    open("note_week");
    // The focus starts on the page, as when the user tabbed there.
    for (int presses = 0; presses < 3; ++presses)
        QTest::keyClick(window.get(), Qt::Key_Tab);
    // May be null if nothing took the focus. In that case the check for its return after each
    // dialog is left out.
    QQuickItem *before = window->activeFocusItem();

    // Each pair is the name the sheet is opened by and the name of its layer in the view.
    const std::pair<const char *, const char *> sheets[] = {
        {"share", "shareDialog"}, {"shapes", "shapeSwitcher"}, {"email", "emailSheet"},
        {"send", "sendSheet"},    {"jira", "jiraSheet"},
    };
    for (const auto &[sheet, name] : sheets) {
        SCOPED_TRACE(sheet);
        QQuickItem *layer = find(name);
        ASSERT_TRUE(layer);
        page->sheets()->open(QString::fromLatin1(sheet));
        // Focus is waited for together with the layer being enabled, as a layer that takes no
        // input cannot hold the keyboard.
        ASSERT_TRUE(waitUntil([&] { return layer->isEnabled() && inside(window->activeFocusItem(), layer); }))
            << "the focus stayed on " << describe(window->activeFocusItem());
        ASSERT_TRUE(waitForAnimations(window.get()));
        EXPECT_GE(expectTabStaysInside(window.get(), layer), 1);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !page->sheets()->dialogOpen(); }));
        // The page's state closes first and the layer fades after it. Waiting for both means the
        // focus is compared when the dialog is really gone, and the next one opens on a clear
        // page.
        ASSERT_TRUE(waitUntil([&] { return !layer->isVisible(); }));
        if (before) {
            EXPECT_EQ(window->activeFocusItem(), before) << describe(window->activeFocusItem());
        }
    }

    // The workspace question: Return never makes the note visible unless
    // the focus is on "Make visible".
    const QString path = QStringLiteral("/v1/notes/note_week");
    // Counts the requests so far that would change this note: anything but a GET on its path. The
    // total runs from the start of the test, so the dialogs above must have sent none for the 0
    // and 1 below to hold.
    auto changes = [&] {
        const auto sent = server.requests();
        return std::count_if(sent.begin(), sent.end(), [&](const Standin::RecordedRequest &r) {
            return r.method != "GET" && r.path.startsWith(path);
        });
    };
    QQuickItem *confirm = find("noteConfirm");
    // The functions handed over ask the question, give its layer only while it is both visible and
    // enabled (one that is fading counts as gone), tell whether it is pending, and check that
    // nothing, or exactly one change, was sent.
    expectConfirmationKeys(window.get(), {[&] { page->header()->changeVisibility(true); },
                                          [&]() -> QQuickItem * {
                                              return confirm->isEnabled() && confirm->isVisible() ? confirm : nullptr;
                                          },
                                          [&] { return page->sheets()->confirmPending(); },
                                          [&] { return changes() == 0; }, [&] { return changes() == 1; }});
}
