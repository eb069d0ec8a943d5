// The tray's "Check dictation here" in the running app's composition, on a
// private desktop (Xvfb, session and accessibility buses, a private sound
// server): the real focus probe and inserter type the check's sentence into
// the Qt fixture's fields over AT-SPI and XTest, and the report reaches the
// check's log and the HUD.

#include "AppOnDesktop.h"
#include "App/MenuBarMenu.h"

#include "DesktopSession.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/SelfTest/DictationCheck.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Notifications/FreedesktopNotifications.h"
#include "Platform/Services.h"
#include "StandinServer.h"
#include "Support/RunTask.h"
#include "Support/ServiceAddress.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

class DictationCheckMenu : public Testing::AppOnDesktop {
protected:
    void SetUp() override
    {
        if (!Testing::privateDesktop)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
        fixture = Testing::privateDesktop->startQtFixture();
        if (!fixture || !fixture->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start");
        startApp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(app->dictationTyping(), nullptr);
        menu = std::make_unique<MenuBarMenu>(app.get(), nullptr, services.clock.get(), loginItem.get());
    }

    void TearDown() override
    {
        menu.reset();
        AppOnDesktop::TearDown();
    }

    // Focuses the fixture's `field` and waits until the app's own probe
    // reads the fixture's focus as `shows` says.
    template <typename Shows>
    bool focus(const QString &field, Shows shows)
    {
        if (!fixture->command(QStringLiteral("focus ") + field))
            return false;
        FocusTarget last;
        FocusProbe *probe = app->dictationTyping()->probe();
        const bool seen = Testing::waitUntil(
            [&] {
                last = Testing::runTask(probe->read());
                return last.app.pid == fixture->pid() && shows(last);
            },
            15s);
        if (!seen)
            ADD_FAILURE() << "the focus read: pid " << last.app.pid << ", " << last.role.value_or(QString()).toStdString()
                          << ", before \"" << last.before.value_or(QString()).toStdString() << '"';
        return seen;
    }

    // Chooses the item and waits for the HUD's report.
    std::optional<WidgetState::Error> runCheck()
    {
        DictationWidget *hud = app->dictationController()->widget();
        hud->set(WidgetState::Idle{});
        menu->choose(MenuItem::Action::checkDictation);
        if (!Testing::waitUntil([&] { return hud->state().is<WidgetState::Error>(); }, 30s))
            return std::nullopt;
        return *hud->state().as<WidgetState::Error>();
    }

    // The check log's lines, without their stamps, once there are `count`.
    QStringList logLines(qsizetype count)
    {
        const QString path = DictationCheck::logFile(app->dictationLog().file());
        QStringList lines;
        Testing::waitUntil([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            lines.clear();
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
                lines << line.mid(DictationLog::stamp().size() + 1);
            return lines.size() >= count;
        });
        return lines;
    }

    std::unique_ptr<MenuBarMenu> menu;
    std::unique_ptr<Testing::FixtureApp> fixture;
};

} // namespace

TEST_F(DictationCheckMenu, TypesAndTakesBackTheSentenceAndRefusesAPasswordField)
{
    ASSERT_TRUE(fixture->command(QStringLiteral("text multi Dear Ana, ")));
    ASSERT_TRUE(fixture->command(QStringLiteral("select multi 10 10")));
    ASSERT_TRUE(focus(QStringLiteral("multi"), [](const FocusTarget &t) {
        return t.role == QLatin1String("AXTextArea") && t.before == QStringLiteral("Dear Ana, ");
    }));
    const auto landed = runCheck();
    ASSERT_TRUE(landed);
    EXPECT_FALSE(landed->action);
    const QStringList fields = landed->message.split(QStringLiteral(", "));
    ASSERT_EQ(fields.size(), 7) << landed->message.toStdString();
    EXPECT_TRUE((QStringList{QStringLiteral("ax"), QStringLiteral("axVerified"), QStringLiteral("pasteHID"),
                             QStringLiteral("pasteMenu"), QStringLiteral("keys")}
                     .contains(fields[3])))
        << landed->message.toStdString();
    EXPECT_EQ(fields[4], QStringLiteral("true")) << "read back in the field";
    EXPECT_EQ(fields[5], QStringLiteral("true")) << "taken back out";
    EXPECT_GE(fields[6].toLongLong(), DictationCheck::settleMs);
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value multi Dear Ana, "))) << "the field ends as it began";
    QStringList lines = logLines(2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("signals ") + fields[0] + QStringLiteral(", pane=")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(", read: [focused role=AXTextArea"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], landed->message);

    ASSERT_TRUE(focus(QStringLiteral("password"), [](const FocusTarget &t) { return t.secure; }));
    const auto refused = runCheck();
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->action);
    EXPECT_EQ(refused->message.section(QStringLiteral(", "), 3, 5), QStringLiteral("refused, false, none"))
        << refused->message.toStdString();
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value password "))) << "nothing typed";
    lines = logLines(4);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], refused->message);
}
