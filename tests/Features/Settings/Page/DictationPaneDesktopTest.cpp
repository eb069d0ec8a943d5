// The Dictation pane on a private desktop (Xvfb): "Add app" lists the
// windows of applications with desktop entries in name order, this
// process left out, and a rule lands under the key the focus reader gives
// that window; "Change" records a right Alt pressed through XTest.

#include "DesktopSession.h"
#include "XvfbDisplay.h"

#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Platform/Accessibility/AtspiInternal.h"
#include "Platform/Accessibility/X11RunningApps.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtGui/QGuiApplication>
#include <QtGui/QRasterWindow>

#include <X11/keysym.h>

using namespace Velto;
using Testing::waitUntil;

namespace Velto::Testing {
extern DesktopSession *privateDesktop;
}

namespace {

bool writeEntry(const QString &dataDir, const QString &id, const QString &body)
{
    QDir().mkpath(dataDir + QStringLiteral("/applications"));
    QFile file(dataDir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
    return file.open(QIODevice::WriteOnly)
           && file.write(QStringLiteral("[Desktop Entry]\nType=Application\nExec=true\n").toUtf8() + body.toUtf8()) > 0;
}

struct PaneOnDesktop {
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings{&defaults, &autostart};
    DictationPane pane;

    explicit PaneOnDesktop(DictationPane::Deps deps) : pane(withSettings(std::move(deps), &settings)) {}

    static DictationPane::Deps withSettings(DictationPane::Deps deps, Settings *settings)
    {
        deps.settings = settings;
        return deps;
    }
};

} // namespace

TEST(DictationPaneDesktop, AddAppListsNamedWindowsInNameOrderAndStoresTheFocusReadersKey)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus, accessibility bus launcher)");
    QTemporaryDir data;
    ASSERT_TRUE(writeEntry(data.path(), QStringLiteral("org.velto.test.Zebra"), QStringLiteral("Name=zebra notes\n")));
    ASSERT_TRUE(writeEntry(data.path(), QStringLiteral("org.velto.test.Apple"),
                           QStringLiteral("Name=Apple Board\nName[xx]=Not this one\n")));
    ASSERT_TRUE(writeEntry(data.path(), QStringLiteral("org.velto.test.Agent"),
                           QStringLiteral("Name=Background agent\nNoDisplay=true\n")));
    ASSERT_TRUE(writeEntry(data.path(), QStringLiteral("org.velto.test.Self"), QStringLiteral("Name=This test\n")));

    const QProcessEnvironment env = Testing::privateDesktop->environment();
    const QString fixture = QStringLiteral(VELTO_APP_WINDOW_FIXTURE);
    Testing::FixtureApp zebra(fixture, {QStringLiteral("org.velto.test.Zebra")}, env);
    Testing::FixtureApp agent(fixture, {QStringLiteral("org.velto.test.Agent")}, env);
    Testing::FixtureApp apple(fixture, {QStringLiteral("org.velto.test.Apple")}, env);
    ASSERT_TRUE(zebra.ok() && agent.ok() && apple.ok());

    // This process's own window, named by an entry of its own.
    const QString ownId = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velto.test.Self"));
    QRasterWindow own;
    own.resize(200, 100);
    own.show();
    ASSERT_TRUE(waitUntil([&] { return own.isExposed(); }));

    Platform::Accessibility::X11RunningApps running({data.path()});
    DictationPane::Deps deps;
    deps.runningApps = &running;
    PaneOnDesktop desk(std::move(deps));
    QStringList names;
    QList<QVariantMap> choices;
    for (const QVariant &v : desk.pane.appChoices()) {
        choices << v.toMap();
        names << v.toMap().value(QStringLiteral("name")).toString();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Apple Board"), QStringLiteral("zebra notes")}));

    ASSERT_TRUE(apple.command(QStringLiteral("focus")));
    Platform::Accessibility::Internal::X11Front focus;
    std::optional<Platform::Accessibility::Frontmost> front;
    ASSERT_TRUE(waitUntil([&] {
        front = focus.read();
        return front && front->pid == apple.pid();
    }));
    ASSERT_FALSE(choices.isEmpty());
    desk.pane.addApp(choices.first().value(QStringLiteral("key")).toString(),
                     choices.first().value(QStringLiteral("name")).toString());
    ASSERT_EQ(desk.settings.rules()->rules().size(), 1);
    EXPECT_EQ(desk.settings.rules()->rules().first().key, front->appId);
    EXPECT_EQ(desk.settings.rules()->rules().first().name, QStringLiteral("Apple Board"));
    EXPECT_EQ(desk.pane.appChoices().size(), 1) << "an app with a rule is not offered again";

    own.hide();
    QGuiApplication::setDesktopFileName(ownId);
}

TEST(DictationPaneDesktop, ChangeThenRightAltThroughXTestStoresRightAlt)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, session bus, accessibility bus launcher)");
    Testing::XClient typist(Testing::privateDesktop->display());
    if (!typist.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest client on the private display");
    if (typist.keycode(XK_Alt_R) == 0)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the display's layout has no right Alt");

    Platform::Keys::QtLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    DictationPane::Deps deps;
    deps.keyPickers = &pickers;
    PaneOnDesktop desk(std::move(deps));
    desk.settings.setDictationKey(DictationKey::leftSuper);

    QRasterWindow window;
    window.resize(400, 300);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); }));

    desk.pane.keyButtonClicked();
    ASSERT_TRUE(desk.pane.recording());
    typist.key(XK_Alt_R, true);
    typist.key(XK_Alt_R, false);
    ASSERT_TRUE(waitUntil([&] { return !desk.pane.recording(); }));
    EXPECT_EQ(desk.settings.dictationKey(), DictationKey::rightAlt);
    EXPECT_EQ(pickers.active(), 0);
}
