// "Copy summary" on a real X clipboard: exactly the summary's Markdown,
// read back by a second X client, in place of what another application
// had copied. Its own program: the clipboard is real only on the xcb
// platform, chosen before Qt starts, on a private Xvfb display.

#include "DesktopSession.h"
#include "NotesTabFixture.h"
#include "XvfbTestMain.h"

#include "Platform/Clipboard/SystemClipboard.h"
#include "Support/SystemTest.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

using namespace Velto;
using namespace Velto::Testing;

namespace {
XvfbDisplay *g_display = nullptr;

/// The fixture's line protocol takes "\n" and "\\" escapes.
QString escaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
}
} // namespace

TEST_F(NotesTabTest, CopySummaryLeavesExactlyTheMarkdownForOtherApplications)
{
    if (!g_display)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
    const QProcessEnvironment env = xcbEnvironment(*g_display);
    FixtureApp other(QCoreApplication::applicationDirPath()
                         + QStringLiteral("/../../Platform/Accessibility/velto_focus_fixture"),
                     {}, env);
    if (!other.ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the fixture application did not start on the display");

    Platform::SystemClipboard system;
    NotesPageHost::Deps deps = host->deps();
    deps.clipboard = &system;
    NotesPageHost real(std::move(deps));
    ASSERT_NO_FATAL_FAILURE(seed("note_shaped"));
    NoteDetailPage page;
    page.setHost(&real);
    page.setNoteId("note_shaped");
    const QString markdown = *store->detail("note_shaped")->activeSummary.value->markdown;
    ASSERT_TRUE(markdown.contains(u'\n') && markdown.contains(u'|'));

    ASSERT_TRUE(other.command(QStringLiteral("copy earlier words")));
    ASSERT_TRUE(waitUntil([&] { return !system.ownsContents(); }));
    page.copySummary();
    EXPECT_EQ(store->notice(), "Copied the summary");
    EXPECT_TRUE(other.commandServing(QStringLiteral("clipboard-is ") + escaped(markdown)));
    const Platform::ClipboardSnapshot held = system.snapshot();
    QStringList types;
    for (const auto &flavor : held.flavors)
        if (flavor.type.contains(u'/'))
            types << flavor.type;
    EXPECT_EQ(types, QStringList({"text/plain"})) << types.join(", ").toStdString();
}

int main(int argc, char **argv)
{
    return Velto::Testing::runTestsOnPrivateDisplay<QApplication>(argc, argv, &g_display);
}
