// The system clipboard against a second X client (the focus fixture): its
// copy is counted as a change, snapshotted and put back after our write;
// its paste of our text counts as a fetch.

#include "DesktopSession.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Testing::waitUntil;

namespace Velto::Testing {
// Defined next to main(), which hands its address to the runner. While it is null, both tests stop
// at their first check.
extern XvfbDisplay *clipboardDisplay;
}

TEST(X11Clipboard, PutsAnotherClientsCopyBackAfterOurWrite)
{
    if (!Testing::clipboardDisplay)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    // The second client gets our environment with the display swapped for the private one. The xcb
    // platform is forced and the Wayland variable removed, so it can't join the user's own session
    // instead.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Testing::clipboardDisplay->name()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Testing::FixtureApp other(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../Accessibility/velto_focus_fixture"), {}, env);
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fixture application did not start on the display");

    Platform::SystemClipboard clipboard;
    // Only the difference from this count matters, as its starting value is not known here.
    const int start = clipboard.changeCount();
    ASSERT_TRUE(other.command(QStringLiteral("copy theirs \u00e9\\U0001F600")));
    // The other client's copy reaches us as an X event, so the count rises some time after the
    // command returns. The check below reports a wait that ran out.
    waitUntil([&] { return clipboard.changeCount() > start; });
    EXPECT_GT(clipboard.changeCount(), start) << "another client's copy is a change";
    EXPECT_FALSE(clipboard.ownsContents());
    // Has to be taken before our write, which replaces the other client's contents.
    const Platform::ClipboardSnapshot theirs = clipboard.snapshot();
    ASSERT_FALSE(theirs.isEmpty());

    // The returned count identifies our write. restore() gets it later to tell whether the
    // clipboard still holds that write.
    const int ours =
        clipboard.writeStaged({QStringLiteral("dictated"), QStringLiteral("<p>dictated</p>"), std::nullopt},
                              QStringLiteral("org.velto.Velto"));
    EXPECT_TRUE(clipboard.ownsContents());
    EXPECT_EQ(clipboard.fetches(), 0);
    // The other client pastes: it fetches our text.
    ASSERT_TRUE(other.commandServing(QStringLiteral("clipboard-is dictated")));
    // Lets events still queued from the paste run before the count is read.
    QCoreApplication::processEvents();
    // At least one, because a paste may ask the owner for data more than once.
    EXPECT_GE(clipboard.fetches(), 1);

    // Nothing was copied since our write, so the count still matches and the old contents go back.
    // An X selection's data stays with its owner, so this process must serve the paste that
    // follows.
    ASSERT_TRUE(clipboard.restore(theirs, ours));
    EXPECT_TRUE(other.commandServing(QStringLiteral("clipboard-is theirs \u00e9\\U0001F600")));
}

// The counterpart to the test above: a copy made after our write makes its count stale, and
// restoring must not overwrite that copy.
TEST(X11Clipboard, LeavesANewerCopyAlone)
{
    if (!Testing::clipboardDisplay)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Testing::clipboardDisplay->name()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Testing::FixtureApp other(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../Accessibility/velto_focus_fixture"), {}, env);
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fixture application did not start on the display");

    Platform::SystemClipboard clipboard;
    const Platform::ClipboardSnapshot before = clipboard.snapshot();
    const int ours = clipboard.writeStaged({QStringLiteral("dictated"), std::nullopt, std::nullopt}, QString());
    ASSERT_TRUE(other.command(QStringLiteral("copy newer")));
    // Until the newer copy has been noticed here, restore() would still see our own count.
    waitUntil([&] { return clipboard.changeCount() != ours; });
    EXPECT_FALSE(clipboard.restore(before, ours));
    // The other client owns this text itself, so nothing has to be served from here while it
    // checks.
    EXPECT_TRUE(other.command(QStringLiteral("clipboard-is newer")));
}
