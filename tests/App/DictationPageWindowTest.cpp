// The dictation page in the real main window over the stand-in: reached
// from the sidebar, wide and narrow, on a first run, with the load error
// and its retry, and with the key picker recording; each state saved to
// shell-shots/dictation-*.png in this build folder.

#include "App/ShellModel.h"
#include "Features/Shell/Navigation.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Platform/Sim/SimServices.h"
#include "MainWindowFixture.h"
#include "Support/ModalKeys.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/Animations.h"

#include <VeltoQmlPlugins.h>

#include <QtGui/QAccessible>
#include <QtQuick/QQuickItem>

using namespace Velto;

namespace {

// Exercises the dictation page inside the main window against a fake dictation service, and checks
// what is visible, what the page's host reports and what the service still stores. Every test goes
// through openAsAda, which installs and fills the service before the window opens and the user
// signs in, so the first load already meets the intended data or failures. The service reads the
// same fake clock as the rest of the model's services. Because loads and layout changes finish
// later, steps are joined by waitUntil, and an item counts as shown only when a lookup by object
// name finds it visible.
class DictationPageWindow : public Testing::MainWindowFixture {
protected:
    /// Signed in as Ada, whose dictations the stand-in holds (a year of
    /// them unless `seeded` is false).
    void openAsAda(bool seeded = true, int failedStats = 0)
    {
        // The token has to be the one signIn produces for "ada", since the service is installed
        // for that token alone.
        dictation = Standin::installDictation(server, Standin::bearerToken("token-ada"));
        // The service's days and the page's today come from the test's clock.
        Platform::Sim::FakeClock *clock = Platform::Sim::fakeClock(services);
        // The lambda captures the clock, not a time, so each call reads the clock's present value
        // and a test that moves the clock moves the service's day with it.
        dictation->setNow([clock] { return clock->now(); });
        if (seeded)
            dictation->seedDemo(clock->now());
        // Set before open() so that the failures are already waiting when the page first loads;
        // the default of 0 asks for none.
        dictation->failStats(failedStats);
        setOnboardingDone(true);
        open();
        signIn(QStringLiteral("ada"));
        // A failed ASSERT in a helper returns from the helper only. The calling test carries on,
        // so when several checks fail, the first one reported is the one to look at.
        ASSERT_TRUE(find("appShell"));
    }

    // Hides the fixture's shoot: it first waits until the animations end, so the picture doesn't
    // catch a transition, then adds the prefix, turning "wide" into "dictation-wide". The call to
    // the base has to be qualified, or this method would call itself.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        MainWindowFixture::shoot(QStringLiteral("dictation-") + name);
    }

    /// The first visible item under `item` whose text is `text`.
    static QQuickItem *withText(QQuickItem *item, const QString &text)
    {
        // An item without a text property reads as an empty string here, so `text` must not be
        // empty or such an item would match.
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
        // The search is depth first in child order, and a hidden item ends its branch, so text
        // inside a collapsed or hidden part is not reported.
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = item->isVisible() ? withText(child, text) : nullptr)
                return found;
        return nullptr;
    }
    // Searches the whole window and gives null when no visible item has the name, which the tests
    // use as their sign that something is not shown.
    QQuickItem *named(const char *name) const { return named(window->contentItem(), QLatin1String(name)); }
    static QQuickItem *named(QQuickItem *item, QLatin1String name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        // Hidden items are still descended into, but isVisible() is false for the children of a
        // hidden parent, so nothing inside one can match.
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = named(child, name))
                return found;
        return nullptr;
    }

    // Sends the click straight to the window at the item's centre in scene coordinates: an 80 by
    // 24 item at (100, 50) is clicked at (140, 62). The item must lie within the window's visible
    // area, so call scrollTo first for anything further down the page.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    /// What the sidebar's Dictation row does.
    void openFromSidebar()
    {
        model->shell()->go(int(Page::dictation));
        ASSERT_TRUE(Testing::waitUntil([&] { return named("DictationPage") != nullptr; }));
    }

    // Looked up through `model` on each call rather than kept, because the sample test replaces
    // the model before opening the window.
    DictationPageHost *host() const { return model->dictationPageHost(); }
    DictationHistorySection *history() const { return host()->history(); }

    /// Scrolls the page so `item` shows near the top.
    void scrollTo(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QQuickItem *flick = item->parentItem();
        // Climbs to the nearest enclosing flickable; an item outside one ends the climb at null
        // and fails the check below.
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        ASSERT_TRUE(flick);
        auto *content = flick->property("contentItem").value<QQuickItem *>();
        // Measured against the flickable's content, not the window, so the result doesn't depend
        // on how far the page is already scrolled. The 24 leaves a small gap above the item.
        const double y = item->mapToItem(content, QPointF(0, 0)).y() - 24;
        // The furthest the page can scroll. With content 2400 high in a view of 1000 this is 1400,
        // so an item at 1800 asks for 1776 and gets 1400. Content shorter than the view would give
        // a negative limit, which std::clamp must not receive as its upper bound, hence the 0.
        const double most = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        flick->setProperty("contentY", std::clamp(y, 0.0, most));
    }
    /// The rows the list shows, in order.
    QStringList rowIds() const
    {
        QStringList ids;
        // The model mixes day headings with dictations; headings are skipped, so the size of the
        // result counts dictations only.
        for (const auto &e : history()->rows()->current())
            if (!e.day)
                ids << e.session.id;
        return ids;
    }

    // Set by openAsAda and null before it. Tests use it to add dictations behind the page's back
    // and to see what the service still holds.
    std::shared_ptr<Standin::DictationService> dictation;
};

TEST_F(DictationPageWindow, TheSidebarOpensItWideAndItNarrowsWithTheWindow)
{
    openAsAda();
    window->resize(1600, 1000);
    openFromSidebar();
    // The columns are waited for along with the flag because their number is compared right after.
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->gridShown() && !host()->gridColumns().isEmpty(); }));
    EXPECT_TRUE(host()->wide());
    EXPECT_TRUE(named("dictationWordsCard"));
    EXPECT_EQ(host()->gridColumns().size(), 53);
    shoot(QStringLiteral("wide"));

    window->resize(900, 1000);
    ASSERT_TRUE(Testing::waitUntil([&] { return !host()->wide(); }));
    // The host's flag and the items on screen are waited for separately, since the layout follows
    // the flag. Only then does the missing words card mean that the wide layout has gone.
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationNarrow") != nullptr; }));
    EXPECT_FALSE(named("dictationWordsCard"));
    EXPECT_LT(host()->gridCell(), 10) << "the squares shrink to fit";
    shoot(QStringLiteral("narrow"));
}

// With nothing seeded the grid must still be shown, beside a placeholder in place of the apps. The
// window keeps the size the fixture gives it.
TEST_F(DictationPageWindow, AFirstRunShowsTheGridDimmed)
{
    openAsAda(false);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->gridShown(); }));
    EXPECT_EQ(host()->figuresModel()->rowCount(), 2);
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("The apps you dictate into show here.")));
    shoot(QStringLiteral("first-run"));
}

TEST_F(DictationPageWindow, TheLoadErrorShowsItsBannerUntilTryAgainWorks)
{
    openAsAda(true, 2);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationBanner") != nullptr; }));
    // The banner and the numbers exclude each other: the numbers are missing while the banner is
    // up, and the retry has to swap the two.
    EXPECT_FALSE(named("dictationNumbers"));
    shoot(QStringLiteral("error"));
    click(named("dictationRetry"));
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationNumbers") != nullptr; }));
    EXPECT_FALSE(named("dictationBanner"));
}

TEST_F(DictationPageWindow, ChangeKeyRecordsAndBothSettingsButtonsLeadToDictationSettings)
{
    openAsAda();
    window->resize(1600, 1000);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationWordsButton") != nullptr; }));
    click(named("dictationKeyButton"));
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->recording(); }));
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("Press the key to hold")));
    shoot(QStringLiteral("picker-recording"));
    // A second click on the same button cancels. The flag is read without waiting, so the host has
    // to drop it while handling the click.
    click(named("dictationKeyButton"));
    EXPECT_FALSE(host()->recording());

    // Below the fold: the button's own click.
    ASSERT_TRUE(QMetaObject::invokeMethod(named("dictationWordsButton"), "clicked"));
    // Invoking the signal runs its handlers before returning, so the new page and tab can be
    // checked at once.
    EXPECT_EQ(model->navigation()->page(), Page::settings);
    EXPECT_EQ(model->navigation()->settingsTab(), SettingsTab::dictation);
}

TEST_F(DictationPageWindow, ThePalettesChangeKeyOpensThePickerOnThePage)
{
    openAsAda();
    model->navigation()->setPage(Page::dictation);
    // Stands for the palette's request: the flag is left on the navigation, and the page picks it
    // up and starts recording.
    model->navigation()->setWantsKeyPicker(true);
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->recording(); }));
    // Taking up the request must also clear it, so that one request starts one recording.
    EXPECT_FALSE(model->navigation()->wantsKeyPicker());
    // Leaving the page stops the recording.
    model->navigation()->setPage(Page::notes);
    ASSERT_TRUE(Testing::waitUntil([&] { return !host()->recording(); }));
}

TEST_F(DictationPageWindow, TheHistoryListsDaysAndALongTextOpensInPlace)
{
    openAsAda();
    Platform::Sim::FakeClock *clock = Platform::Sim::fakeClock(services);
    const QString longText = QStringLiteral("Notes from the planning call. ").repeated(30).trimmed();
    // Two minutes before the clock's now, which puts it among today's rows. The phrase is 30
    // characters with its space, so thirty of them trimmed make 899, enough for the row to be
    // clipped and get a toggle.
    dictation->addSession(clock->now().addSecs(-120).toMSecsSinceEpoch(), QStringLiteral("inserted"), 150, longText,
                          QStringLiteral("Notes"));
    window->resize(1600, 1000);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return history()->content() == QLatin1String("list"); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyRowToggle") != nullptr; }));
    // The pointer is kept on purpose: the same item must later change its text to " · Show less"
    // when its row opens.
    QQuickItem *toggle = named("historyRowToggle");
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral(" · Show all"));
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("Today")));
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("Yesterday")));
    // The list starts with 30 rows although the service's first answer holds fifty; the last step
    // of this test brings out the other 20.
    EXPECT_EQ(rowIds().size(), 30);
    scrollTo(named("dictationHistory"));
    shoot(QStringLiteral("history-days"));

    // A click on the clipped row opens it; the row is taller and says so.
    QQuickItem *area = nullptr;
    // Climbs from the toggle and looks among the children at each level, stopping at the first
    // level that has a row area. That gives the area of the toggle's own row, where a search from
    // the top of the window could return another row's.
    for (QQuickItem *up = toggle->parentItem(); up && !area; up = up->parentItem())
        for (QQuickItem *child : up->childItems())
            if (child->objectName() == QLatin1String("historyRowArea"))
                area = child;
    ASSERT_TRUE(area);
    // Over accessibility a clipped row is a button that says what a press does.
    auto accessible = [&] { return QAccessible::queryAccessibleInterface(area->parentItem()); };
    ASSERT_TRUE(accessible());
    EXPECT_EQ(accessible()->role(), QAccessible::Button);
    EXPECT_EQ(accessible()->text(QAccessible::Description), QStringLiteral("Shows all of it"));
    QAccessibleInterface *remove = QAccessible::queryAccessibleInterface(named("historyDelete"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(QAccessible::Name), QStringLiteral("Delete this dictation"));
    // Taken before the click so the opened height has something to be compared with; the 40 asks
    // for clear growth rather than a rounding difference.
    const double closed = area->height();
    click(area);
    ASSERT_TRUE(
        Testing::waitUntil([&] { return toggle->property("text").toString() == QStringLiteral(" · Show less"); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return area->height() > closed + 40; }));
    EXPECT_EQ(accessible()->text(QAccessible::Description), QStringLiteral("Shows less"));
    shoot(QStringLiteral("history-opened"));

    // "Show more" lists the next page of the service's first fifty.
    QQuickItem *more = named("historyShowMore");
    ASSERT_TRUE(more);
    ASSERT_TRUE(QMetaObject::invokeMethod(more, "clicked"));
    // No wait here: these rows were fetched with the first page, so listing them needs no further
    // answer from the service.
    EXPECT_EQ(rowIds().size(), 50);
}

TEST_F(DictationPageWindow, NothingDictatedAndFetchingShowInTheHistory)
{
    openAsAda(false);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyEmpty") != nullptr; }));
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("Nothing dictated yet.")));
    // With nothing to delete, the button for deleting everything must not be offered.
    EXPECT_FALSE(named("historyDeleteAll"));
    scrollTo(named("dictationHistory"));
    shoot(QStringLiteral("history-empty"));
}

TEST_F(DictationPageWindow, AFailedFirstLoadLeavesTheHistoryFetching)
{
    openAsAda(true, 2);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationBanner") != nullptr; }));
    // Asserted without a wait: once the banner reports the failed load, the history must already
    // show that it is fetching, not claim that nothing was dictated.
    ASSERT_TRUE(named("historyFetching"));
    scrollTo(named("dictationHistory"));
    shoot(QStringLiteral("history-fetching"));
}

TEST_F(DictationPageWindow, SampleModeListsTheSamplesWithoutDeletes)
{
    Platform::Sim::fakeEnvironment(services)->variables.insert(QStringLiteral("VELTO_SAMPLE_HISTORY"),
                                                               QStringLiteral("1"));
    // The fixture has already built a model without the variable. It is replaced before openAsAda
    // opens the window, so the window is tied to the model that starts with the variable set.
    model = std::make_unique<AppModel>(services, notifications, autostartForModel());
    openAsAda();
    window->resize(1600, 1000);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyCaption") != nullptr; }));
    EXPECT_EQ(named("historyCaption")->property("text").toString(), QStringLiteral("Sample data"));
    // openAsAda has seeded a year of dictations as well, so this exact list also shows that none
    // of them mix with the samples.
    EXPECT_EQ(rowIds(), (QStringList{"sample-1", "sample-2", "sample-3", "sample-4", "sample-5", "sample-6"}));
    EXPECT_FALSE(named("historyDeleteAll"));
    EXPECT_FALSE(named("historyDelete"));
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyRowToggle") != nullptr; }))
        << "the Notes sample is clipped";
    scrollTo(named("dictationHistory"));
    shoot(QStringLiteral("history-samples"));
}

TEST_F(DictationPageWindow, DeleteAllAsksOnACardThatKeepsTheKeyboard)
{
    openAsAda();
    window->resize(1600, 1000);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyDeleteAll") != nullptr; }));
    // The button has to be scrolled into view first, because click aims at a point in the window.
    scrollTo(named("dictationHistory"));
    click(named("historyDeleteAll"));
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyDeleteAllCard") != nullptr; }));
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("Delete all dictation history?")));
    QQuickItem *card = named("historyDeleteAllCard");
    ASSERT_TRUE(Testing::waitUntil([&] { return Testing::inside(window->activeFocusItem(), card); }));
    shoot(QStringLiteral("history-delete-all"));
    // Tab must go round within the card and not reach the page behind it while the question is
    // open.
    EXPECT_EQ(Testing::expectTabStaysInside(window.get(), card), 2);

    // Escape, Return on the opening focus (Cancel) and Return on Cancel
    // reached by Tab each only close.
    const std::function<void()> cancels[] = {
        [&] { QTest::keyClick(window.get(), Qt::Key_Escape); },
        [&] { QTest::keyClick(window.get(), Qt::Key_Return); },
        [&] {
            // The card opens with Cancel focused, so the focus is first moved to the other button
            // and then back. Otherwise this case would repeat the one before it.
            ASSERT_TRUE(Testing::tabTo(window.get(), card, QStringLiteral("confirmButton")));
            ASSERT_TRUE(Testing::tabTo(window.get(), card, QStringLiteral("cancelButton")));
            QTest::keyClick(window.get(), Qt::Key_Return);
        },
    };
    for (const auto &cancel : cancels) {
        // The first round uses the card left open by the checks above; later rounds find it closed
        // and open it again.
        if (!history()->confirmingDeleteAll())
            click(named("historyDeleteAll"));
        ASSERT_TRUE(Testing::waitUntil([&] { return history()->confirmingDeleteAll(); }));
        // Looked up again each round, since a reopened card need not be the same item. The key is
        // sent only once the focus is inside it, or it would go to the page instead.
        card = named("historyDeleteAllCard");
        ASSERT_TRUE(Testing::waitUntil([&] { return Testing::inside(window->activeFocusItem(), card); }));
        cancel();
        ASSERT_TRUE(Testing::waitUntil([&] { return !history()->confirmingDeleteAll(); }));
        // Cancelling must leave both sides alone, the rows on the page and the sessions in the
        // service.
        EXPECT_FALSE(rowIds().isEmpty());
        EXPECT_TRUE(dictation->sessions().size() > 0);
    }

    // Delete all, reached by Tab, takes Return.
    click(named("historyDeleteAll"));
    ASSERT_TRUE(Testing::waitUntil([&] { return history()->confirmingDeleteAll(); }));
    card = named("historyDeleteAllCard");
    ASSERT_TRUE(Testing::tabTo(window.get(), card, QStringLiteral("confirmButton")));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(Testing::waitUntil([&] { return !history()->confirmingDeleteAll(); }));
    // The card closes first and the deletion may finish later, so the service and the list are
    // waited for together before the empty state is expected.
    ASSERT_TRUE(Testing::waitUntil([&] { return dictation->sessions().isEmpty() && rowIds().isEmpty(); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return named("historyEmpty") != nullptr; }));
}

} // namespace
