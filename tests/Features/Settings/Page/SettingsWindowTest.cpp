// The settings page in the real main window, offscreen: each pane, the
// badge on General, the refusal note under "Open at login" and the watched
// apps dimmed while calls are off. Pictures land in shell-shots/.

#include "App/MainWindowFixture.h"
#include "Features/Shell/Navigation.h"

#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Platform/Sim/SimTrayHost.h"
#include "Support/Animations.h"
#include "Support/RunTask.h"

#include <QtTest/QTest>

using namespace Velto;
using Testing::waitUntil;

namespace {

// Drives the settings page with mouse and key events and checks both what its items show and what
// the model holds. A test calls openSettings() before it touches the page, after setup the first
// drawing depends on, such as a tray host. Changes then go either from a click to the model or
// from the model to the page, and waitUntil bridges the gap before the result is read. Each
// picture is taken only after settle() has succeeded.
class SettingsWindowTest : public Testing::MainWindowFixture {
protected:
    void openSettings()
    {
        // The page refreshes the signed-in user's dictations.
        Standin::installDictation(server, Standin::bearerToken("token-ada"));
        openSignedInAsOwner();
        model->navigation()->setPage(Page::settings);
        ASSERT_TRUE(waitUntil([&] { return find("SettingsPage") != nullptr; }));
    }

    /// An item drawn under `root` (delegates' insides are items, not children).
    static QQuickItem *drawn(QQuickItem *root, const QString &name)
    {
        // A null root gives null, so the result of a search that found nothing can be passed in as
        // the next root.
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        // Depth first, and the first match wins. A name that several rows use, such as rowNote,
        // therefore has to be searched from its own row, not from the window's content item.
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = drawn(child, name))
                return found;
        }
        return nullptr;
    }

    // The press lands at the item's centre in window coordinates, not on the item itself. Whatever
    // is drawn at that point gets it, so an item further down the column must be scrolled into
    // view first.
    void click(const char *name)
    {
        QQuickItem *item = drawn(window->contentItem(), QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(item).center().toPoint());
    }
};

} // namespace

TEST_F(SettingsWindowTest, EachPaneDrawsAndTheRailSwitchesThem)
{
    openSettings();
    EXPECT_TRUE(find("generalSettings"));
    // The badge may not exist yet on the first polls, so the condition checks the pointer before
    // it asks for visibility.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *badge = drawn(window->contentItem(), QStringLiteral("railBadge"));
        return badge && badge->isVisible();
    })) << "nothing is granted in a holder without a probe";
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-general-badge"));

    const std::pair<const char *, const char *> tabs[] = {
        {"railRow_Dictation", "dictationSettings"},
        {"railRow_Meetings", "meetingsSettings"},
        {"railRow_Account", "accountSettings"},
    };
    for (const auto &[row, pane] : tabs) {
        click(row);
        ASSERT_TRUE(waitUntil([&] { return find(pane) != nullptr; })) << pane;
        // The tab's raw value with the prefix in front must be the row's name: "Meetings" becomes
        // "railRow_Meetings". This shows that the click moved the navigation, not only that a pane
        // was drawn.
        EXPECT_EQ(rawValue(model->navigation()->settingsTab()).prepend(QStringLiteral("railRow_")),
                  QString::fromLatin1(row));
        ASSERT_TRUE(settle());
        shoot(QStringLiteral("settings-") + QString::fromLatin1(pane));
    }
    // The clicks above have already found other rows in the rail, so a missing row here can't be a
    // rail that is not drawn yet.
    EXPECT_FALSE(drawn(window->contentItem(), QStringLiteral("railRow_Spotter")))
        << "Spotter is not allowed for this account";
}

TEST_F(SettingsWindowTest, ARefusedOpenAtLoginLeavesTheSwitchOffWithTheReasonBelow)
{
    autostart.refusal = QStringLiteral("the autostart folder is read-only");
    openSettings();
    click("openAtLoginSwitch");
    // The error text shows that the attempt has come back. The switch is off before the click too,
    // so reading it without this wait would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !model->settings()->launchAtLoginErrorText().isEmpty(); }));
    EXPECT_FALSE(find("openAtLoginSwitch")->property("on").toBool());
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-open-at-login-refused"));

    // With the refusal gone the same click must succeed: the switch turns on, the simulated
    // autostart is on and the old reason is cleared.
    autostart.refusal.reset();
    click("openAtLoginSwitch");
    ASSERT_TRUE(waitUntil([&] { return find("openAtLoginSwitch")->property("on").toBool(); }));
    EXPECT_TRUE(autostart.on);
    EXPECT_TRUE(model->settings()->launchAtLoginErrorText().isEmpty());
}

// Without a tray there is nowhere to keep running: the switch shows off,
// can't be flipped, and says why beside it; a tray coming up turns it back.
TEST_F(SettingsWindowTest, KeepRunningIsOffAndSaysWhyWithoutATray)
{
    Platform::Sim::SimTrayHost tray(false);
    // The host is set before the page opens, so the row is first drawn without a tray.
    model->settings()->setTrayHost(&tray);
    openSettings();
    QQuickItem *row = drawn(window->contentItem(), QStringLiteral("keepRunningRow"));
    ASSERT_TRUE(row);
    QQuickItem *toggle = drawn(row, QStringLiteral("toggleSwitch"));
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->property("on").toBool());
    EXPECT_FALSE(toggle->isEnabled());
    QQuickItem *note = drawn(row, QStringLiteral("rowNote"));
    ASSERT_TRUE(note && note->isVisible());
    EXPECT_EQ(note->property("text").toString(),
              QStringLiteral("This desktop shows no tray icons, so closing the window quits Velto."));
    // Pressed by position, because click() would take the first toggleSwitch in the whole window.
    // The switch shows off while the stored choice is on, and a press on it must not change that
    // choice.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(toggle).center().toPoint());
    EXPECT_TRUE(model->settings()->keepRunning()) << "the choice for a desktop with a tray is kept";
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-keep-running-no-tray"));

    // The toggle and note found earlier are read again here, so the row has to update in place
    // when the tray appears.
    tray.set(true);
    EXPECT_TRUE(waitUntil([&] { return toggle->property("on").toBool() && toggle->isEnabled(); }));
    EXPECT_FALSE(note->isVisible());
    // The tray is local to this test while the model belongs to the fixture and lives on, so the
    // pointer is taken back before the tray is destroyed.
    model->settings()->setTrayHost(nullptr);
}

TEST_F(SettingsWindowTest, TheWatchedAppsDimWhileCallsAreOff)
{
    openSettings();
    model->navigation()->setSettingsTab(SettingsTab::meetings);
    ASSERT_TRUE(waitUntil([&] { return find("watchedApps") != nullptr; }));
    EXPECT_DOUBLE_EQ(find("watchedApps")->opacity(), 1.0);
    model->settings()->setCallMode(Settings::CallMode::off);
    // Read in the middle of a fade, the opacity could be anything between 1.0 and 0.4, so the
    // exact comparison has to wait for the animations to end.
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    EXPECT_DOUBLE_EQ(find("watchedApps")->opacity(), 0.4);
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-meetings-calls-off"));
}

TEST_F(SettingsWindowTest, EachHideFromScreenSharesSwitchSaysBesideItThatItDoesNothingHere)
{
    openSettings();
    const QString nothing = QStringLiteral("Does nothing on Linux: screen shares show every window.");
    const std::pair<SettingsTab, const char *> rows[] = {{SettingsTab::meetings, "hideMeetingPanelsRow"},
                                                         {SettingsTab::dictation, "hideCircleRow"}};
    for (const auto &[tab, name] : rows) {
        model->navigation()->setSettingsTab(tab);
        QQuickItem *row = nullptr;
        // The single "=" is meant: the lambda stores what it finds in `row` for the checks below,
        // and a non-null pointer ends the wait.
        ASSERT_TRUE(waitUntil([&] { return (row = drawn(window->contentItem(), QString::fromLatin1(name))); })) << name;
        QQuickItem *note = drawn(row, QStringLiteral("rowNote"));
        ASSERT_TRUE(note) << name;
        EXPECT_TRUE(note->isVisible()) << name;
        // Only the ending is compared, so a row may put words of its own before the shared
        // sentence.
        EXPECT_TRUE(note->property("text").toString().endsWith(nothing)) << name;
    }
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-share-hiding-note"));
}

TEST_F(SettingsWindowTest, TheDictationPaneDrawsRulesWordsThePickerAndThePrivacyNote)
{
    openSettings();
    Settings *settings = model->settings();
    settings->rules()->addApp(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"),
                              DictationLanguages::Writing::native, OutputRule::Style::polished);
    // Appends to the current list, so the app rule added above stays. The site rule leaves its two
    // optional fields empty.
    settings->rules()->setRules(settings->rules()->rules()
                                << OutputRule{QStringLiteral("site"), QStringLiteral("github.com"),
                                              QStringLiteral("github.com"), std::nullopt, std::nullopt});
    // Each add runs to its end before the next starts. The first has a word alone, the second a
    // heard form with its replacement, and the pane must later list both.
    ASSERT_TRUE(Testing::runTask(model->dictation()->add(QStringLiteral("Kubernetes"))));
    ASSERT_TRUE(Testing::runTask(model->dictation()->add(QStringLiteral("shiv on"), QStringLiteral("Siobhan"))));
    model->navigation()->setSettingsTab(SettingsTab::dictation);
    ASSERT_TRUE(waitUntil([&] { return find("dictationSettings") != nullptr; }));
    // The app's own pane, which the page shows.
    auto *pane = qobject_cast<DictationPane *>(model->settingsHost()->dictationPane());
    ASSERT_TRUE(pane);
    ASSERT_TRUE(waitUntil([&] { return pane->words().size() == 2; }));

    // The second circle row only while circling is on.
    settings->setScreenCaptures(false);
    // The row is hidden, not removed: find() is dereferenced at once, so the item has to stay in
    // the tree.
    ASSERT_TRUE(waitUntil([&] { return !find("hideCircleRow")->isVisible(); }));
    settings->setScreenCaptures(true);
    ASSERT_TRUE(waitUntil([&] { return find("hideCircleRow")->isVisible(); }));

    auto *scroller = find<QQuickItem>("settingsScroller");
    ASSERT_TRUE(scroller);
    // Works out the item's place within the scrolled content, so the current scroll position does
    // not matter, and aims 40 above it.
    const auto scrollTo = [&](const char *name) {
        QQuickItem *item = find(name);
        QQuickItem *content = scroller->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y() - 40;
        const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
        // With content 900 high in a view of 600, the furthest position is 300: an item at 500
        // asks for 460 and gets 300, one at 20 asks for -20 and gets 0. Content shorter than the
        // view makes `bottom` negative; the inner max keeps the upper bound from falling below the
        // lower one, which std::clamp does not allow.
        scroller->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, bottom)));
    };
    scrollTo("wordsRow");
    click("wordsButton");
    ASSERT_TRUE(waitUntil([&] { return pane->editingWords(); }));
    // The service refuses a word it knows; the line says so and the text stays.
    pane->setNewWord(QStringLiteral("Kubernetes"));
    pane->addWord();
    // adding() turning false marks the arrival of the answer; the error and the kept text are read
    // only after that.
    ASSERT_TRUE(waitUntil([&] { return !pane->adding(); }));
    EXPECT_EQ(pane->addError(), DictationStore::alreadyKnown);
    EXPECT_EQ(pane->newWord(), QStringLiteral("Kubernetes"));
    scrollTo("perAppGroup");
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-dictation-rules-words"));

    scrollTo("keyRow");
    click("keyButton");
    ASSERT_TRUE(waitUntil([&] { return pane->recording(); }));
    QTest::keyClick(window.get(), Qt::Key_A);
    ASSERT_TRUE(waitUntil([&] { return pane->keyNote() == KeyPicker::oneKeyHint; }));
    // A plain letter brings the hint but does not end the recording: the title still asks for a
    // key.
    EXPECT_EQ(find("keyTitle")->property("text").toString(), QStringLiteral("Press the key to hold"));
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-dictation-picker-hint"));

    // Leaving the tab stops the picker (the pane's view goes); coming back
    // shows the key at rest.
    model->navigation()->setSettingsTab(SettingsTab::meetings);
    ASSERT_TRUE(waitUntil([&] { return find("meetingsSettings") != nullptr; }));
    model->navigation()->setSettingsTab(SettingsTab::dictation);
    ASSERT_TRUE(waitUntil([&] { return find("keyTitle") != nullptr; }));
    // `pane` is the same object as before the switch; only its view went. The recording must have
    // been ended on the pane itself.
    EXPECT_FALSE(pane->recording());
    // At rest the row names what is armed; with no display here, no key is.
    EXPECT_EQ(find("keyTitle")->property("text").toString(), pane->keyTitle());
    // Guards the comparison above, which would also hold if the pane and the item both still
    // showed the prompt.
    EXPECT_NE(pane->keyTitle(), QStringLiteral("Press the key to hold"));

    EXPECT_FALSE(find("privacyBody")->isVisible());
    scrollTo("privacyNote");
    click("privacyButton");
    ASSERT_TRUE(waitUntil([&] { return find("privacyBody")->isVisible(); }));
    EXPECT_EQ(find("privacyButton")->property("text").toString(), QStringLiteral("Hide"));
    // Opening the text can make the content taller and so move the furthest scroll position, hence
    // the second scroll before the picture and the closing click.
    scrollTo("privacyNote");
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-dictation-privacy-open"));
    click("privacyButton");
    ASSERT_TRUE(waitUntil([&] { return !find("privacyBody")->isVisible(); }));
}
