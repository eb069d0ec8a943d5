// Pictures of the main window in its main states, rendered offscreen from
// the real window file over a root object, to look at in the build folder
// (shell-shots/). Each state must build without a single warning.

#include "App/ShellModel.h"
#include "Features/Shell/Navigation.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Page/DictationHistorySection.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Shell/RecordButtonModel.h"
#include "Features/Workspace/WorkspaceStore.h"
#include "DictationService.h"
#include "MainWindowFixture.h"
#include "Support/Animations.h"

#include <VeltoQmlPlugins.h>

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlAbstractUrlInterceptor>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace Velto;

// A test that uses the fixture's window opens it itself, once the server, the settings or the
// engine are prepared. The helpers below read that window and need it to be open.
class ShellRenderTest : public Testing::MainWindowFixture {
protected:
    /// Waits for the transitions to end, then saves the picture at the
    /// window's full size.
    void shoot(const QString &name)
    {
        // A grab in the middle of a transition would catch a half-moved or half-faded window. The
        // assertion leaves this helper alone, so the calling test goes on without the picture.
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        // The grab is measured in device pixels while 1200 by 800 is the logical size, so the size
        // is scaled first: at a ratio of 2 the picture must be 2400 by 1600.
        EXPECT_EQ(window->grabWindow().size(), QSize(1200, 800) * window->devicePixelRatio());
        MainWindowFixture::shoot(name);
    }

    QString loadedPage() const
    {
        // Goes from the "pageView" item through its "item" property to the page that is loaded
        // now. If either is missing the result is an empty string, which fails the caller's
        // comparison instead of crashing it.
        auto *view = find("pageView");
        auto *item = view ? view->property("item").value<QQuickItem *>() : nullptr;
        return item ? item->objectName() : QString();
    }
};

TEST_F(ShellRenderTest, SignedOutShowsTheFirstRunFlow)
{
    open();
    // runTask() sees the sign-out through before the window is searched. The flow may still take a
    // few turns of the event loop to appear, hence the wait, and by then the shell must be gone.
    Testing::runTask(model->session()->signOut());
    EXPECT_TRUE(Testing::waitUntil([&] { return find("OnboardingFlow") != nullptr; }));
    EXPECT_FALSE(find("appShell"));
    shoot(QStringLiteral("signed-out"));
}

TEST_F(ShellRenderTest, SignedInShowsEveryPageAndTheCollapsedSidebar)
{
    openSignedInAsOwner();

    // Indexed by int(page) below, so the names must stand in the order of the Page values. A new
    // page needs its name at the matching position, or the loop compares with the wrong name or
    // reads past the end.
    const char *names[] = {"NotesPage",   "AskPage",        "DictationPage",    "TasksPage",
                           "MembersPage", "AdminDashboard", "IntegrationsPage", "SettingsPage"};
    for (Page page : Pages::allCases()) {
        model->navigation()->setPage(page);
        // Checked straight after setPage() with no wait, so the page must be loaded by the time
        // the call returns.
        EXPECT_EQ(loadedPage(), QString::fromLatin1(names[int(page)]));
        // The file name comes from the page's raw value in lower case with hyphens for spaces: a
        // value "Two Words" would be saved as "page-two-words".
        shoot(QStringLiteral("page-") + Pages::rawValue(page).toLower().replace(u' ', u'-'));
    }

    // The loop leaves the last page showing, so the sidebar and palette pictures first go back to
    // a known page.
    model->navigation()->setPage(Page::notes);
    model->shell()->toggleSidebar();
    // The width is read once the collapse has ended; halfway through, it could still be above 100.
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    EXPECT_LT(find("sidebar")->width(), 100);
    shoot(QStringLiteral("sidebar-collapsed"));

    model->command()->open();
    EXPECT_TRUE(Testing::waitUntil([&] { return find("CommandPalette") != nullptr; }));
    // The root object's palette store lists its groups in the palette.
    QQuickItem *list = find("paletteList");
    // Stops the test here because the wait below reads a property through this pointer.
    ASSERT_TRUE(list);
    // The list's count shows that the groups reached the view, and the check after it that the
    // store itself holds them. Either one alone would miss a broken link between the two.
    EXPECT_TRUE(Testing::waitUntil([&] { return list->property("count").toInt() > 0; }));
    EXPECT_FALSE(model->command()->groups().isEmpty());
    shoot(QStringLiteral("palette-open"));
}

namespace {

/// The QML files an engine was asked for (the type loader may ask from its
/// own thread).
class AskedFiles final : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        // Requests of other kinds, such as qmldir files and scripts, pass unrecorded. What is kept
        // is the bare file name, so two files of the same name in different folders count as one.
        if (type == QmlFile) {
            QMutexLocker lock(&m_mutex);
            m_names.append(url.fileName());
        }
        // The address goes back unchanged: the interceptor listens and does not redirect, so the
        // engine loads what it would have loaded anyway.
        return url;
    }
    bool asked(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        return m_names.contains(name);
    }

private:
    // Mutable so that the const asked() can lock it too; it guards m_names on both the writing and
    // the reading side.
    mutable QMutex m_mutex;
    QStringList m_names;
};

} // namespace

// The shell compiles a page's views the first time the page is shown: signed
// in on the notes page it has loaded none of the other pages' files, nor the
// palette's or the update welcome's.
TEST_F(ShellRenderTest, APagesViewsLoadWhenItIsFirstShown)
{
    AskedFiles files;
    // Added before the window opens, since the files loaded while it opens are the ones under
    // test.
    engine.addUrlInterceptor(&files);
    // Declared after `files`, so it runs first when the test ends, also when an assertion leaves
    // early. The engine outlives this function and would otherwise keep a pointer to a destroyed
    // interceptor.
    const auto stop = qScopeGuard([&] { engine.removeUrlInterceptor(&files); });
    openSignedInAsOwner();
    model->navigation()->setPage(Page::notes);
    ASSERT_EQ(loadedPage(), QStringLiteral("NotesPage"));
    EXPECT_TRUE(files.asked(QStringLiteral("NotesPage.qml")));
    // These checks have to come before the first change of page below: names are added and not
    // removed, so a file once asked for stays in the list.
    for (const char *later :
         {"AskPage.qml", "DictationPage.qml", "TasksPage.qml", "MembersPage.qml", "AdminDashboard.qml",
          "IntegrationsPage.qml", "SettingsPage.qml", "CommandPalette.qml", "UpdateWelcome.qml"})
        EXPECT_FALSE(files.asked(QString::fromLatin1(later))) << later;

    model->navigation()->setPage(Page::ask);
    EXPECT_EQ(loadedPage(), QStringLiteral("AskPage"));
    EXPECT_TRUE(files.asked(QStringLiteral("AskPage.qml")));
    // Unlike the page, the palette is waited for: opening it in the store does not promise that
    // its item exists when the call returns.
    model->command()->open();
    EXPECT_TRUE(Testing::waitUntil([&] { return find("CommandPalette") != nullptr; }));
    EXPECT_TRUE(files.asked(QStringLiteral("CommandPalette.qml")));
}

// Behind a page's dialog the sidebar is dimmed as the page is: it looks as
// dead as it is.
TEST_F(ShellRenderTest, TheSidebarDimsBehindAPagesDialog)
{
    // The page's dialog here: deleting all of a dictation history.
    Standin::installDictation(server, Standin::bearerToken("token-ada"))->seedDemo(QDateTime::currentDateTime());
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(Testing::waitUntil([&] { return find("appShell") != nullptr; }));
    model->navigation()->setPage(Page::dictation);
    ASSERT_EQ(loadedPage(), QStringLiteral("DictationPage"));
    QQuickItem *sidebar = find("sidebar");
    ASSERT_TRUE(sidebar);
    // The mean grey of the sidebar, 0 for black to 255 for white, taken from every second pixel of
    // every second row. That is a quarter of the pixels, hence the division by 4: a box of 200 by
    // 800 gives 100 × 400 = 40,000 samples, and 160,000 / 4 is the same number. Clipping to the
    // picture keeps pixel() within its range.
    const auto light = [&] {
        const QImage shot = window->grabWindow();
        const QRect box = onWindow(sidebar).toAlignedRect().intersected(shot.rect());
        double sum = 0;
        for (int y = box.top(); y <= box.bottom(); y += 2)
            for (int x = box.left(); x <= box.right(); x += 2)
                sum += qGray(shot.pixel(x, y));
        return sum / (double(box.width()) * box.height() / 4);
    };
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    // The baseline for both comparisons below, so it must be taken with the page at rest and no
    // dialog open.
    const double before = light();
    DictationPageHost *host = model->dictationPageHost();
    ASSERT_TRUE(host);
    // The question is asked again at each poll and not just once, because the history may refuse
    // it until it has something to delete. The wait ends when the request has been taken up.
    ASSERT_TRUE(Testing::waitUntil([&] {
        host->history()->askDeleteAll();
        return host->history()->confirmingDeleteAll();
    })) << "the history never offered to delete all";
    // Taking the picture also waits for the dialog's fade to end, so the measurement after it sees
    // the final dimming.
    shoot(QStringLiteral("dialog-over-page"));
    // At least a fifth darker: a sidebar that measured 240 must now be below 192. After the dialog
    // it must return to within 5 percent, here 228 to 252.
    EXPECT_LT(light(), before * 0.8) << "the sidebar stays lit behind the dialog";
    host->history()->cancelDeleteAll();
    ASSERT_TRUE(Testing::waitUntil([&] { return !host->history()->confirmingDeleteAll(); }));
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    EXPECT_NEAR(light(), before, before * 0.05) << "the sidebar stays dim after the dialog";
}

TEST_F(ShellRenderTest, RecordingAndPausedFormsOfTheRecordButton)
{
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    // Looked up by object name among the window's QObject children, because it is a model and not
    // a visual item that find() would return.
    auto *button = window->findChild<RecordButtonModel *>(QStringLiteral("recordButtonModel"));
    ASSERT_TRUE(button);
    shoot(QStringLiteral("record-idle"));

    // This build cannot record, so the button is shown the forms directly.
    button->show(int(CaptureStore::State::recording), 192);
    shoot(QStringLiteral("record-running"));
    // 192 seconds are 3 × 60 + 12, so the clock reads 03:12. The paused form below is given the
    // same 192 and must show the word in place of the time.
    EXPECT_EQ(find("recordClock")->property("text").toString(), QStringLiteral("03:12"));
    button->show(int(CaptureStore::State::paused), 192);
    shoot(QStringLiteral("record-paused"));
    EXPECT_EQ(find("recordClock")->property("text").toString(), QStringLiteral("Paused"));
}

TEST_F(ShellRenderTest, TheStopPillLeavesTheAskComposerClear)
{
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    auto *button = window->findChild<RecordButtonModel *>(QStringLiteral("recordButtonModel"));
    ASSERT_TRUE(button);
    // 4000 seconds are 1 hour, 6 minutes and 40 seconds, so the pill is measured with a time past
    // the hour.
    button->show(int(CaptureStore::State::recording), 4000);
    model->navigation()->setPage(Page::ask);
    ASSERT_EQ(loadedPage(), QStringLiteral("AskPage"));
    // Without the desk beside it the composer reaches the corner.
    model->settings()->setSidebarCollapsed(true);
    // There is a toggle and no plain "hide", so it is called only when the desk is showing;
    // otherwise it would bring the desk out.
    if (model->askHost()->deskShown())
        model->askHost()->toggleDesk();
    ASSERT_FALSE(model->askHost()->deskShown());
    auto *composer = find("askComposerArea");
    auto *stop = find("recordStopButton");
    ASSERT_TRUE(composer && stop);
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    // Both rectangles are mapped to scene coordinates, since items with different parents cannot
    // be compared in their own. The animations must have ended, or the positions would be passing
    // ones.
    const QRectF pill = stop->mapRectToScene(stop->boundingRect());
    EXPECT_FALSE(composer->mapRectToScene(composer->boundingRect()).intersects(pill))
        << "the Stop pill over the composer's send button";
    shoot(QStringLiteral("record-running-ask"));
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

TEST_F(ShellRenderTest, TheWindowsKeysReachTheShell)
{
    // Ctrl+, shows the settings page, which refreshes the user's dictations.
    Standin::installDictation(server, Standin::bearerToken("token-ada"));
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    // Shortcuts answer in the active window, so the keys below are sent once the activation has
    // been confirmed.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(model->navigation()->page(), Page::ask);
    QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(model->navigation()->page(), Page::settings);
    QTest::keyClick(window.get(), Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_TRUE(model->settings()->sidebarCollapsed());
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(model->command()->isOpen());
    // Pressed with the palette open over the settings page, so one key has to do two things: close
    // the palette and move to the ask page. The earlier step to settings is what makes the page
    // check mean something.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(model->command()->isOpen());
    EXPECT_EQ(model->navigation()->page(), Page::ask);
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

TEST_F(ShellRenderTest, TheLegacyWindowIsEnlargedWhenSmall)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
    // The initial properties are set while the object is being created, so the window's bindings
    // see `legacy` and `app` from the start. The unique_ptr owns the window, which is separate
    // from the fixture's own.
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("app"), QVariant::fromValue<QObject *>(model.get())}, {QStringLiteral("legacy"), true}}));
    auto *legacy = qobject_cast<QQuickWindow *>(made.get());
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->size(), QSize(1200, 800));
    EXPECT_EQ(legacy->title(), QStringLiteral("Velto"));
    EXPECT_EQ(legacy->minimumSize(), QSize(900, 640));
    EXPECT_FALSE(legacy->flags().testFlag(Qt::FramelessWindowHint));
}
