// The Spotter tab of the settings page in the real main window, offscreen,
// for an account Spotter is allowed for: the pane on and off, typing into
// the mode editor, and recording a shortcut with keys pressed in the
// window. Pictures land in shell-shots/.

#include "App/MainWindowFixture.h"
#include "Features/Shell/Navigation.h"

#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"
#include "Features/Spotter/SpotterController.h"

#include "CueAccess.h"

#include <QtTest/QTest>

using namespace Velto;
using Testing::waitUntil;

namespace {

class SpotterSettingsWindowTest : public Testing::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A user who finished the guided tour: it does not offer itself at
        // each activation, over the settings this test is about.
        services.defaults->set(QStringLiteral("cueLearned"), true);
        model = std::make_unique<AppModel>(services, notifications, autostartForModel());
        Design::PlatformIcons::lendTo(engine, model->icons());
    }
    void openSpotterTab()
    {
        Standin::installCueAccess(server, Standin::bearerOwner("token-ada", QStringLiteral("ada")));
        openSignedInAsOwner();
        SpotterController *spotter = model->spotter();
        ASSERT_TRUE(waitUntil([&] { return spotter->allowed(); }));
        // The guided tour offers itself to a first user at each activation;
        // this test is about the settings.
        spotter->finishLearning();
        spotter->hide();
        model->navigation()->setPage(Page::settings);
        model->navigation()->setSettingsTab(SettingsTab::spotter);
        ASSERT_TRUE(waitUntil([&] { return find("spotterSettings") != nullptr; }));
        pane = qobject_cast<SpotterSettingsPane *>(model->settingsHost()->spotterPane());
        ASSERT_TRUE(pane);
        // Bringing the main window forward asks for a raise this platform
        // only notes.
        ASSERT_TRUE(settle());
        messages.clear();
    }

    /// An item drawn under `root` (delegates' insides are items, not children).
    static QQuickItem *under(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = under(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *drawn(const QString &name) const { return under(window->contentItem(), name); }

    /// Scrolls the settings column so `item` shows near its top.
    void scrollTo(QQuickItem *item)
    {
        auto *scroller = find<QQuickItem>("settingsScroller");
        ASSERT_TRUE(scroller && item);
        QQuickItem *content = scroller->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y() - 40;
        const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
        scroller->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, bottom)));
    }

    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(item).center().toPoint());
    }

    SpotterSettingsPane *pane = nullptr;
};

} // namespace

TEST_F(SpotterSettingsWindowTest, TheTabShowsItsGroupsOnlyWhileSpotterIsOn)
{
    openSpotterTab();
    for (const char *group : {"helpsGroup", "modesGroup", "shortcutsGroup", "guideRow", "panelButton"})
        EXPECT_TRUE(drawn(QString::fromLatin1(group))->isVisible()) << group;
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-spotter-on"));

    click(drawn(QStringLiteral("spotterSwitch")));
    ASSERT_TRUE(waitUntil([&] { return !model->settings()->spotterOn(); }));
    for (const char *group : {"helpsGroup", "modesGroup", "shortcutsGroup", "guideRow", "panelButton"})
        EXPECT_FALSE(drawn(QString::fromLatin1(group))->isVisible()) << group;
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-spotter-off"));

    click(drawn(QStringLiteral("spotterSwitch")));
    ASSERT_TRUE(waitUntil([&] { return drawn(QStringLiteral("modesGroup"))->isVisible(); }));
}

TEST_F(SpotterSettingsWindowTest, TypingInTheEditorStoresTheModeAndCountsTheNotes)
{
    openSpotterTab();
    QQuickItem *notes = under(drawn(QStringLiteral("modeNotes")), QStringLiteral("editorArea"));
    scrollTo(drawn(QStringLiteral("modeEditor")));
    // What typing does to the area's text.
    notes->setProperty("text", notes->property("text").toString() + QStringLiteral("CV"));
    ASSERT_TRUE(waitUntil([&] { return pane->draftNotes().endsWith(QStringLiteral("CV")); }));
    const QString expected = QStringLiteral("(%1/6000)").arg(pane->draftNotes().size());
    EXPECT_TRUE(drawn(QStringLiteral("notesCaption"))->property("text").toString().endsWith(expected));
    EXPECT_EQ(model->spotter()->modes()->selected().notes, pane->draftNotes());

    // Another chip: a fresh editor over that mode.
    const SpotterMode second = model->spotter()->modes()->modes().at(1);
    click(drawn(QStringLiteral("modeChip_") + second.name));
    ASSERT_TRUE(waitUntil([&] { return notes->property("text").toString() == second.notes; }));
    EXPECT_EQ(drawn(QStringLiteral("modeName"))->property("text").toString(), second.name);
}

TEST_F(SpotterSettingsWindowTest, ChangeRecordsTheNextHeldKeyAndLeavingTheTabEndsARecording)
{
    openSpotterTab();
    // Offscreen, with no X display, nothing holds Spotter's system-wide
    // keys: their rows offer no "Change", the panel's own key's does.
    QQuickItem *row = drawn(QStringLiteral("shortcutRow_toggle"));
    scrollTo(row);
    EXPECT_FALSE(under(row, QStringLiteral("shortcutButton"))->isVisible());
    row = drawn(QStringLiteral("shortcutRow_newChat"));
    scrollTo(row);
    click(under(row, QStringLiteral("shortcutButton")));
    ASSERT_TRUE(waitUntil([&] { return pane->recording() == SpotterAction::newChat; }));
    row = drawn(QStringLiteral("shortcutRow_newChat"));
    ASSERT_TRUE(waitUntil([&] { return under(row, QStringLiteral("rowNote"))->isVisible(); }));
    EXPECT_EQ(under(row, QStringLiteral("rowNote"))->property("text").toString(), SpotterSettingsPane::recordingNote);
    EXPECT_EQ(under(row, QStringLiteral("shortcutButton"))->property("text").toString(), QStringLiteral("Cancel"));
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-spotter-recording"));

    QTest::keyClick(window.get(), Qt::Key_K); // alone: passed over
    EXPECT_EQ(pane->recording(), SpotterAction::newChat);
    QTest::keyClick(window.get(), Qt::Key_K, Qt::MetaModifier);
    ASSERT_TRUE(waitUntil([&] { return !pane->recording(); }));
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *cap = under(drawn(QStringLiteral("shortcutRow_newChat")), QStringLiteral("shortcutCap"));
        return cap && cap->property("text").toString() == QStringLiteral("Super+K");
    }));

    // A recording left running ends unchanged when the tab goes.
    row = drawn(QStringLiteral("shortcutRow_newChat"));
    click(under(row, QStringLiteral("shortcutButton")));
    ASSERT_TRUE(waitUntil([&] { return pane->recording() == SpotterAction::newChat; }));
    model->navigation()->setSettingsTab(SettingsTab::general);
    ASSERT_TRUE(waitUntil([&] { return find("generalSettings") != nullptr; }));
    EXPECT_FALSE(pane->recording());
    EXPECT_EQ(model->spotter()->label(SpotterAction::newChat), QStringLiteral("Super+K"));

    // So does one left running when the window closes.
    model->navigation()->setSettingsTab(SettingsTab::spotter);
    ASSERT_TRUE(waitUntil([&] { return drawn(QStringLiteral("shortcutRow_newChat")) != nullptr; }));
    pane->shortcutButton(QStringLiteral("newChat"));
    ASSERT_EQ(pane->recording(), SpotterAction::newChat);
    window->hide();
    ASSERT_TRUE(waitUntil([&] { return !pane->recording(); }));
}
