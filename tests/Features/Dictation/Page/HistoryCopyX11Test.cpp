// A history row's Copy on a real X clipboard: another X client had copied
// HTML and text; after Copy it reads the dictation's plain text alone. Its
// own program: the clipboard is real only on the xcb platform, chosen
// before Qt starts, on a private Xvfb display.

#include "DesktopSession.h"
#include "XvfbTestMain.h"

#include "Features/Dictation/Page/DictationHistorySection.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimeZone>
#include <QtWidgets/QApplication>

using namespace Velto;
using namespace Velto::Testing;

namespace {
// Set through the pointer that main passes on. The test takes null to mean that there is no
// display, and checks for it before dereferencing.
XvfbDisplay *g_display = nullptr;
}

TEST(DictationHistoryCopyX11, CopyReplacesARichClipboardWithThePlainTextAlone)
{
    if (!g_display)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    const QProcessEnvironment env = xcbEnvironment(*g_display);
    FixtureApp other(QCoreApplication::applicationDirPath()
                         + QStringLiteral("/../../../Platform/Accessibility/velto_focus_fixture"),
                     {}, env);
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fixture application did not start on the display");

    DictationSession item;
    item.id = QStringLiteral("1700000000000-aaaaaa");
    item.startedAt = QDateTime::currentMSecsSinceEpoch();
    item.kind = QStringLiteral("inserted");
    item.app = QStringLiteral("Text Editor");
    // The tags and the ampersand are literal characters of the dictation: reading the text as
    // HTML, or escaping it, would change what the other client receives.
    item.text = QStringLiteral("Lunch at <b>noon</b> & then the review");
    item.words = 7;
    DictationStore store(QList<DictationSession>{item});
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings(&defaults, &autostart);
    Platform::SystemClipboard clipboard;
    // The section is handed addresses, as Settings is, so the objects behind them are declared
    // first and destroyed after it.
    DictationHistorySection section({&store, &settings, &clipboard});

    ASSERT_TRUE(other.command(QStringLiteral("copy-rich earlier words")));
    // Ownership of an X selection changes through events, so wait until this process sees that it
    // no longer owns the clipboard before going on.
    ASSERT_TRUE(waitUntil([&] { return !clipboard.ownsContents(); }));
    ASSERT_TRUE(other.commandServing(QStringLiteral("clipboard-is earlier words")));

    section.copyRow(item.id);
    // This process now owns the selection, and on X11 the owner delivers the data on request, so
    // it has to keep answering while the fixture reads.
    EXPECT_TRUE(other.commandServing(QStringLiteral("clipboard-plain ") + item.text));
    QStringList types;
    // Only names with a slash, the MIME types, are compared; X targets such as UTF8_STRING have
    // none. A leftover text/html would show up in the list.
    for (const auto &flavor : clipboard.snapshot().flavors)
        if (flavor.type.contains(u'/'))
            types << flavor.type;
    EXPECT_EQ(types, QStringList({"text/plain"})) << types.join(", ").toStdString();
}

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QApplication>(argc, argv, &g_display);
}
