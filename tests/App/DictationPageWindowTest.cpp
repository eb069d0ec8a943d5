// The dictation page in the real main window over the stand-in: reached
// from the sidebar, wide and narrow, on a first run, with the load error
// and its retry, and with the key picker recording; each state saved to
// shell-shots/dictation-*.png in this build folder.

#include "Features/Dictation/Page/DictationPageHost.h"
#include "MainWindowFixture.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/Animations.h"

#include <VeltoQmlPlugins.h>

#include <QtQuick/QQuickItem>

using namespace Velto;

namespace {

class DictationPageWindow : public Testing::MainWindowFixture {
protected:
    /// Signed in as Ada, whose dictations the stand-in holds (a year of
    /// them unless `seeded` is false).
    void openAsAda(bool seeded = true, int failedStats = 0)
    {
        dictation = Standin::installDictation(server, Standin::bearerToken("token-ada"));
        // The service's days and the page's today come from the test's clock.
        Platform::Sim::FakeClock *clock = Platform::Sim::fakeClock(services);
        dictation->setNow([clock] { return clock->now(); });
        if (seeded)
            dictation->seedDemo(clock->now());
        dictation->failStats(failedStats);
        setOnboardingDone(true);
        open();
        signIn(QStringLiteral("ada"));
        ASSERT_TRUE(find("appShell"));
    }

    void shoot(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        MainWindowFixture::shoot(QStringLiteral("dictation-") + name);
    }

    /// The first visible item under `item` whose text is `text`.
    static QQuickItem *withText(QQuickItem *item, const QString &text)
    {
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = item->isVisible() ? withText(child, text) : nullptr)
                return found;
        return nullptr;
    }
    QQuickItem *named(const char *name) const { return named(window->contentItem(), QLatin1String(name)); }
    static QQuickItem *named(QQuickItem *item, QLatin1String name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = named(child, name))
                return found;
        return nullptr;
    }

    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    /// What the sidebar's Dictation row does.
    void openFromSidebar()
    {
        QObject *shell = window->findChild<QObject *>(QStringLiteral("shellModel"));
        ASSERT_TRUE(shell);
        ASSERT_TRUE(QMetaObject::invokeMethod(shell, "go", Q_ARG(int, int(Page::dictation))));
        ASSERT_TRUE(Testing::waitUntil([&] { return named("DictationPage") != nullptr; }));
    }

    DictationPageHost *host() const { return model->dictationPageHost(); }

    std::shared_ptr<Standin::DictationService> dictation;
};

TEST_F(DictationPageWindow, TheSidebarOpensItWideAndItNarrowsWithTheWindow)
{
    openAsAda();
    window->resize(1600, 1000);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->gridShown() && !host()->gridColumns().isEmpty(); }));
    EXPECT_TRUE(host()->wide());
    EXPECT_TRUE(named("dictationWordsCard"));
    EXPECT_EQ(host()->gridColumns().size(), 53);
    shoot(QStringLiteral("wide"));

    window->resize(900, 1000);
    ASSERT_TRUE(Testing::waitUntil([&] { return !host()->wide(); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationNarrow") != nullptr; }));
    EXPECT_FALSE(named("dictationWordsCard"));
    EXPECT_LT(host()->gridCell(), 10) << "the squares shrink to fit";
    shoot(QStringLiteral("narrow"));
}

TEST_F(DictationPageWindow, AFirstRunShowsTheGridDimmed)
{
    openAsAda(false);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->gridShown(); }));
    EXPECT_EQ(host()->figures().size(), 2);
    EXPECT_TRUE(withText(window->contentItem(), QStringLiteral("The apps you dictate into show here.")));
    shoot(QStringLiteral("first-run"));
}

TEST_F(DictationPageWindow, TheLoadErrorShowsItsBannerUntilTryAgainWorks)
{
    openAsAda(true, 2);
    openFromSidebar();
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationBanner") != nullptr; }));
    EXPECT_FALSE(named("dictationNumbers"));
    // Qt's network layer complains when the store drops the other requests
    // of the failed load; that is not the page's.
    messages.clear();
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
    click(named("dictationKeyButton"));
    EXPECT_FALSE(host()->recording());

    // Below the fold: the button's own click.
    ASSERT_TRUE(QMetaObject::invokeMethod(named("dictationWordsButton"), "clicked"));
    EXPECT_EQ(model->page(), Page::settings);
    EXPECT_EQ(model->settingsTab(), SettingsTab::dictation);
}

TEST_F(DictationPageWindow, ThePalettesChangeKeyOpensThePickerOnThePage)
{
    openAsAda();
    model->setPage(Page::dictation);
    model->setWantsKeyPicker(true);
    ASSERT_TRUE(Testing::waitUntil([&] { return host()->recording(); }));
    EXPECT_FALSE(model->wantsKeyPicker());
    // Leaving the page stops the recording.
    model->setPage(Page::notes);
    ASSERT_TRUE(Testing::waitUntil([&] { return !host()->recording(); }));
}

} // namespace
