// The settings page in the real main window, offscreen: each pane, the
// badge on General, the refusal note under "Open at login" and the watched
// apps dimmed while calls are off. Pictures land in shell-shots/.

#include "App/MainWindowFixture.h"

#include "Features/Settings/Store/Settings.h"
#include "Support/Animations.h"

#include <QtTest/QTest>

using namespace Velto;
using Testing::waitUntil;

namespace {

class SettingsWindowTest : public Testing::MainWindowFixture {
protected:
    void openSettings()
    {
        // The page refreshes the signed-in user's dictations.
        Standin::installDictation(server, Standin::bearerToken("token-ada"));
        openSignedInAsOwner();
        model->setPage(Page::settings);
        ASSERT_TRUE(waitUntil([&] { return find("SettingsPage") != nullptr; }));
    }

    /// An item drawn under `root` (delegates' insides are items, not children).
    static QQuickItem *drawn(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = drawn(child, name))
                return found;
        }
        return nullptr;
    }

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
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *badge = drawn(window->contentItem(), QStringLiteral("railBadge"));
        return badge && badge->isVisible();
    }))
        << "nothing is granted in a holder without a probe";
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
        EXPECT_EQ(rawValue(model->settingsTab()).prepend(QStringLiteral("railRow_")), QString::fromLatin1(row));
        ASSERT_TRUE(settle());
        shoot(QStringLiteral("settings-") + QString::fromLatin1(pane));
    }
    EXPECT_FALSE(drawn(window->contentItem(), QStringLiteral("railRow_Spotter"))) << "Spotter is not allowed for this account";
}

TEST_F(SettingsWindowTest, ARefusedOpenAtLoginLeavesTheSwitchOffWithTheReasonBelow)
{
    loginItem.refusal = QStringLiteral("the autostart folder is read-only");
    openSettings();
    click("openAtLoginSwitch");
    ASSERT_TRUE(waitUntil([&] { return !model->settings()->launchAtLoginErrorText().isEmpty(); }));
    EXPECT_FALSE(find("openAtLoginSwitch")->property("on").toBool());
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-open-at-login-refused"));

    loginItem.refusal.reset();
    click("openAtLoginSwitch");
    ASSERT_TRUE(waitUntil([&] { return find("openAtLoginSwitch")->property("on").toBool(); }));
    EXPECT_EQ(loginItem.current, Platform::LoginItem::Status::enabled);
    EXPECT_TRUE(model->settings()->launchAtLoginErrorText().isEmpty());
}

TEST_F(SettingsWindowTest, TheWatchedAppsDimWhileCallsAreOff)
{
    openSettings();
    model->setSettingsTab(SettingsTab::meetings);
    ASSERT_TRUE(waitUntil([&] { return find("watchedApps") != nullptr; }));
    EXPECT_DOUBLE_EQ(find("watchedApps")->opacity(), 1.0);
    model->settings()->setCallMode(Settings::CallMode::off);
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    EXPECT_DOUBLE_EQ(find("watchedApps")->opacity(), 0.4);
    ASSERT_TRUE(settle());
    shoot(QStringLiteral("settings-meetings-calls-off"));
}
