// The dictation page in the main window on a private X server: "Change
// key" clicked and Left Alt pressed through XTest store left Alt as the
// dictation key and the key card shows it; dictations written to this
// computer's history by the real writer show in the apps card. Its own
// program, because the xcb platform has to be chosen before Qt starts.

#include "Features/Shell/Navigation.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Settings/Store/Settings.h"
#include "MainWindowFixture.h"
#include "Support/ModelRoles.h"
#include "Support/SystemTest.h"
#include "XvfbMain.h"

#include <VeltoQmlPlugins.h>

#include <QtCore/QJsonDocument>
#include <QtWidgets/QApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

using namespace Velto;

namespace {

// Runs the dictation page against a real X server, so that clicks and keys pass through the server
// and the app's own key handling instead of being handed to Qt. main gives g_display to runOnXvfb,
// and SetUp opens a second client connection to that display for each test, kept in dpy, through
// which XTest fakes the input. The key tests wait until the page is loaded and the window active
// before sending anything, then follow the host's recording flag. The history test sends no input
// and writes through the app's own history object instead.
QByteArray g_display;

class DictationPageX11Test : public Testing::MainWindowFixture {
protected:
    // The display is checked before the window fixture is set up, since nothing here can work
    // without the private server. The test's own connection is opened last.
    void SetUp() override
    {
        if (g_display.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb did not start");
        MainWindowFixture::SetUp();
        dpy = XOpenDisplay(g_display.constData());
        if (!dpy)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no X client on the private display");
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        // GoogleTest also calls TearDown when SetUp stopped early, and dpy is then still null.
        if (dpy)
            XCloseDisplay(dpy);
    }

    static QQuickItem *named(QQuickItem *item, QLatin1String name)
    {
        // isVisible() takes hidden parents into account, so a match is an item whose ancestors are
        // visible too.
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = named(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *named(const char *name) const { return named(window->contentItem(), QLatin1String(name)); }

    /// A real click at the middle of `item`, as the X server sees it.
    void clickThroughX(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        // Scene position to window to screen, because XTest moves the pointer in screen
        // coordinates. Qt's units and the server's pixels agree at a scale factor of 1.
        const QPoint at =
            window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        // Xlib buffers requests. XSync sends them and waits until the server has handled them, so
        // a caller's wait doesn't start with the click still in this process.
        XSync(dpy, False);
    }

    void tapThroughX(KeySym keysym)
    {
        // A keysym names a symbol while XTest presses a physical key, so the server's keyboard map
        // is asked for the key. 0 means that no key there produces the symbol.
        const KeyCode code = XKeysymToKeycode(dpy, keysym);
        ASSERT_NE(code, 0);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
    }

    // Builds a history line whose text really has as many words as its count says: 3 gives "words
    // words words". Each line gets a new client key, so two lines for the same app stay distinct.
    HistoryLine typed(qint64 ts, const QString &app, qint64 words)
    {
        HistoryLine line{ts, QStringLiteral("inserted"), DictationHistory::newClientKey()};
        line.app = app;
        line.words = words;
        line.text = QStringLiteral("words ").repeated(int(words)).trimmed();
        return line;
    }

    Display *dpy = nullptr;
};

} // namespace

TEST_F(DictationPageX11Test, ChangeKeyThenLeftAltStoresItAndTheCardShowsIt)
{
    Standin::installDictation(server, Standin::bearerToken("token-ada"));
    setOnboardingDone(true);
    // Starts from a different key, so finding left Alt at the end can only come from the tap.
    model->settings()->setDictationKey(DictationKey::rightAlt);
    open();
    signIn(QStringLiteral("ada"));
    model->navigation()->setPage(Page::dictation);
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationKeyButton") != nullptr; }));
    // Key presses from the server go to the window with the keyboard focus, so the window has to
    // be active before the tap.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key card's orb breathes on: wait for the page's load, not for stillness.
    ASSERT_TRUE(Testing::waitUntil([&] { return model->dictation()->loaded(); }));

    clickThroughX(named("dictationKeyButton"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->dictationPageHost()->recording(); }))
        << "the click did not reach Change key";
    tapThroughX(XK_Alt_L);
    ASSERT_TRUE(Testing::waitUntil([&] { return !model->dictationPageHost()->recording(); }));
    EXPECT_EQ(model->settings()->dictationKey(), DictationKey::leftAlt);
    QQuickItem *key = named("dictationPageKey");
    ASSERT_TRUE(key);
    // The card carries the key's internal name, which differs from the label people read; both are
    // checked.
    EXPECT_EQ(key->property("keyName").toString(), "leftOption");
    EXPECT_EQ(DictationKeys::label(DictationKey::leftAlt), "Left Alt");
}

// Armed on Alt+Space, the app holds that combination from every other
// window; while Change key records, the picker must get it.
TEST_F(DictationPageX11Test, ChangeKeyGetsAltSpaceWhileTheAppIsArmedOnIt)
{
    Standin::installDictation(server, Standin::bearerToken("token-ada"));
    setOnboardingDone(true);
    model->settings()->setDictationKey(DictationKey::altSpace);
    open();
    signIn(QStringLiteral("ada"));
    KeySensor *sensor = model->dictationController()->sensor();
    // Waits until the app really holds the combination. Started earlier, the test could pass
    // without the conflict it is about.
    ASSERT_TRUE(Testing::waitUntil([&] { return sensor->holdMode() && sensor->key() == DictationKey::altSpace; }))
        << "the key did not arm on the private display";
    model->navigation()->setPage(Page::dictation);
    ASSERT_TRUE(Testing::waitUntil([&] { return named("dictationKeyButton") != nullptr; }));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->dictation()->loaded(); }));

    // Alt is already down when the picker starts, so only Space can choose.
    const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
    // Only pressed here; the release comes after the picker has finished, so that Space arrives
    // while Alt is held.
    XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
    XSync(dpy, False);
    clickThroughX(named("dictationKeyButton"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->dictationPageHost()->recording(); }));
    tapThroughX(XK_space);
    // Kept in a variable instead of asserted, so that Alt is released on the server even when the
    // wait runs out.
    const bool chosen = Testing::waitUntil([&] { return !model->dictationPageHost()->recording(); });
    XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
    XSync(dpy, False);
    EXPECT_TRUE(chosen) << "Alt+Space stayed held from the picker";
    // The setting was Alt+Space from the start, so this alone proves little: `chosen` shows that
    // the picker got the key, and this shows that it did not store Alt or Space alone.
    EXPECT_EQ(model->settings()->dictationKey(), DictationKey::altSpace);
}

TEST_F(DictationPageX11Test, TheAppsCardCountsTheDictationsOfThisComputersHistory)
{
    Standin::installDictation(server, Standin::bearerToken("token-ada"));
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    DictationHistory *history = model->dictationController()->history();
    ASSERT_TRUE(history);
    // The lines below must land in the test's temporary folder, not in the history of whoever runs
    // the test.
    EXPECT_TRUE(history->path().startsWith(dir.path())) << history->path().toStdString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Each append is run to its end before the next, so the lines are written in time order, from
    // 60 to 40 seconds ago.
    for (const HistoryLine &line :
         {typed(now - 60'000, QStringLiteral("Kate"), 5), typed(now - 50'000, QStringLiteral("Slack"), 3),
          typed(now - 40'000, QStringLiteral("Kate"), 7)})
        Testing::runTask(history->append(line));

    model->navigation()->setPage(Page::dictation);
    // Kate's two dictations add up to 5 + 7 = 12 words and come first. The fraction is taken
    // against the largest app: 12 / 12 = 1.0 for Kate and 3 / 12 = 0.25 for Slack.
    const QVariantList expected{
        QVariantMap{{"name", "Kate"}, {"words", "12 words"}, {"fraction", 1.0}},
        QVariantMap{{"name", "Slack"}, {"words", "3 words"}, {"fraction", 0.25}},
    };
    const auto apps = [&] {
        return Testing::rowMaps(*model->dictationPageHost()->appsModel(), {"name", "words", "fraction"});
    };
    EXPECT_TRUE(Testing::waitUntil([&] { return apps() == expected; }))
        << QJsonDocument::fromVariant(apps()).toJson().toStdString();
}

int main(int argc, char **argv)
{
    return Testing::runOnXvfb(argc, argv, g_display);
}
