/*
 * Checks how the shell turns shortcuts, sidebar rows and palette keys into changes of the page,
 * the welcome, the palette and the sidebar setting. The tests call the shell model and then read
 * the outcome from the stores it shares with the rest of the app, or change those stores directly
 * and expect the welcome to follow. Signal spies tell a real change from a call that should do
 * nothing.
 */
#include "App/ShellModel.h"
#include "Features/Shell/Navigation.h"

#include "Features/Command/CommandStore.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateStore.h"
#include "ShellFixture.h"

#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {
// Only the version and build are filled in, which is enough of an offer for the welcome to show.
UpdateFeed::Release release()
{
    UpdateFeed::Release r;
    r.version = QStringLiteral("2.0");
    r.build = 200;
    return r;
}
} // namespace

TEST(ShellModel, ShowsTheWelcomeOnlyWithAReleaseOffered)
{
    EXPECT_TRUE(ShellModel::showsWelcome(true, true));
    EXPECT_FALSE(ShellModel::showsWelcome(true, false));
    EXPECT_FALSE(ShellModel::showsWelcome(false, true));
    // The order matters as well as the content: notes comes first, matching Ctrl+1.
    EXPECT_EQ(ShellModel::numberedPages(),
              (QList<int>{int(Page::notes), int(Page::ask), int(Page::dictation), int(Page::tasks)}));
}

class ShellModelTest : public Testing::ShellFixture {
protected:
    // The base set-up has to run first, because it creates the model that the shell is taken from.
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell = model->shell();
    }
    UpdateStore *updates() { return model->updates(); }
    ShellModel *shell = nullptr;
};

TEST_F(ShellModelTest, PageShortcutsWriteOnlyAChangeAndAnyChangeClosesTheWelcome)
{
    updates()->setOffered(release());
    updates()->setWelcomeOpen(true);
    EXPECT_TRUE(shell->showsWelcome());

    QSignalSpy pages(model->navigation(), &Navigation::pageChanged);
    shell->goTo(int(Page::notes));
    EXPECT_EQ(pages.count(), 0) << "the shortcut of the page shown writes nothing";
    EXPECT_TRUE(updates()->welcomeOpen()) << "and leaves the welcome open";

    shell->goTo(int(Page::settings));
    EXPECT_EQ(model->navigation()->page(), Page::settings);
    EXPECT_FALSE(updates()->welcomeOpen());

    // Another part of the app changing the page closes it too.
    updates()->setWelcomeOpen(true);
    // This bypasses the shell's own methods, so the welcome must close because of the page change
    // itself and not because goTo was called.
    model->navigation()->setPage(Page::tasks);
    EXPECT_FALSE(updates()->welcomeOpen());
}

TEST_F(ShellModelTest, OpeningANoteClosesTheWelcomeOverIt)
{
    // "Open my first note" lands on the notes page it may already be on.
    updates()->setOffered(release());
    updates()->setWelcomeOpen(true);
    // No page is set here: a change of the open note has to be enough.
    model->navigation()->setOpenNoteID(QStringLiteral("n1"));
    EXPECT_FALSE(updates()->welcomeOpen());
    EXPECT_FALSE(shell->showsWelcome());
}

TEST_F(ShellModelTest, SidebarRowsCloseTheWelcomeEvenOnTheSamePage)
{
    updates()->setOffered(release());
    updates()->setWelcomeOpen(true);
    // Unlike goTo, which leaves the welcome open when the page is already shown, go closes it even
    // then.
    shell->go(int(Page::notes));
    EXPECT_FALSE(updates()->welcomeOpen());
    EXPECT_EQ(model->navigation()->page(), Page::notes);
    shell->go(int(Page::members));
    EXPECT_EQ(model->navigation()->page(), Page::members);
    // A number that matches no page is ignored, and the current page stays.
    shell->go(42);
    EXPECT_EQ(model->navigation()->page(), Page::members);
}

TEST_F(ShellModelTest, ChoosingTheNotesPageItIsOnAsksItsListBack)
{
    QSignalSpy list(model->notesHost(), &NotesPageHost::listRequested);
    shell->goTo(int(Page::notes)); // Ctrl+1 on the notes page
    shell->go(int(Page::notes));   // the sidebar's "Notes"
    // One request from goTo and one from go, each made while notes was already showing.
    EXPECT_EQ(list.count(), 2);
    shell->goTo(int(Page::settings));
    // Choosing another page twice adds no request, so the count stays at 2.
    shell->goTo(int(Page::settings));
    shell->goTo(int(Page::notes)); // arriving shows whatever the page holds
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(model->navigation()->page(), Page::notes);
}

TEST_F(ShellModelTest, PaletteAndAskKeys)
{
    CommandStore *command = model->command();
    shell->togglePalette();
    EXPECT_TRUE(command->isOpen());
    EXPECT_TRUE(shell->paletteOpen());
    shell->togglePalette();
    EXPECT_FALSE(command->isOpen());

    // Ctrl+Shift+O: closes the palette, goes to Ask, starts a new chat.
    command->open();
    shell->newChat();
    EXPECT_FALSE(command->isOpen());
    EXPECT_EQ(model->navigation()->page(), Page::ask);
    QSignalSpy pages(model->navigation(), &Navigation::pageChanged);
    shell->newChat();
    EXPECT_EQ(pages.count(), 0) << "on Ask already, no page change";

    // Ctrl+J: closes the palette and focuses Ask.
    command->open();
    // Leaving Ask first gives focusAsk a page change to make; otherwise the last check would pass
    // without it.
    model->navigation()->setPage(Page::tasks);
    shell->focusAsk();
    EXPECT_FALSE(command->isOpen());
    EXPECT_EQ(model->navigation()->page(), Page::ask);
}

TEST_F(ShellModelTest, SidebarToggleFlipsTheStoredSetting)
{
    QSignalSpy collapsed(shell, &ShellModel::sidebarCollapsedChanged);
    shell->toggleSidebar();
    EXPECT_TRUE(shell->sidebarCollapsed());
    // Read straight from the stored defaults, which shows the toggle went further than the shell's
    // own property.
    EXPECT_TRUE(services.defaults->boolValue(QStringLiteral("sidebarCollapsed")));
    shell->toggleSidebar();
    EXPECT_FALSE(model->settings()->sidebarCollapsed());
    EXPECT_EQ(collapsed.count(), 2);
}
