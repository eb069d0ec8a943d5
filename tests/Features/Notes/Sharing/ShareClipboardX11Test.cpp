// Turning a note's link on puts its address on the real X clipboard, read
// back by a second X client; a failed turn-on leaves what was there. Its
// own program: the clipboard is real only on the xcb platform, chosen
// before Qt starts, on a private Xvfb display.

#include "DesktopSession.h"
#include "SharingFixture.h"
#include "XvfbTestMain.h"

#include "Features/Notes/Sharing/NoteShareDialogState.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Support/SystemTest.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

using namespace Velto;
using namespace Velto::Testing;

namespace {
XvfbDisplay *g_display = nullptr;
}

TEST_F(SharingTest, TurningTheLinkOnCopiesItsAddressForOtherApplications)
{
    if (!g_display)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    const QProcessEnvironment env = xcbEnvironment(*g_display);
    FixtureApp other(QCoreApplication::applicationDirPath()
                         + QStringLiteral("/../../../Platform/Accessibility/velto_focus_fixture"),
                     {}, env);
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fixture application did not start on the display");

    Platform::SystemClipboard clipboard;
    auto model = makeModel();
    NoteShareDialogState state(model, false, std::nullopt, {&clipboard, &clock});
    state.appear();
    ASSERT_TRUE(waitUntil([&] { return model->loaded(); }));

    // Another application copied something; a failed turn-on leaves it.
    ASSERT_TRUE(other.command(QStringLiteral("copy earlier words")));
    sharing->fail(Route::mint, {.status = 503});
    state.toggleLink(true);
    ASSERT_TRUE(waitUntil([&] { return !model->working(); }));
    EXPECT_EQ(state.message(), "Couldn't create link");
    EXPECT_TRUE(other.commandServing(QStringLiteral("clipboard-is earlier words")));

    state.toggleLink(true);
    ASSERT_TRUE(waitUntil([&] { return state.copied(); }));
    const QString address = state.address();
    EXPECT_TRUE(address.startsWith("https://app.velto.test/base/share/shr_")) << address.toStdString();
    EXPECT_TRUE(other.commandServing(QStringLiteral("clipboard-is ") + address));
}

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QApplication>(argc, argv, &g_display);
}
