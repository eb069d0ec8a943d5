// The self-tests' editor on a private desktop: opened on its empty document
// in a private folder, it comes up in front under the identity the
// dictation tables know; its window without a field too.

#include "DesktopSession.h"
#include "Features/Dictation/Focus/AXWake.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/SelfTest/SelfTestEditor.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <csignal>

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Accessibility::AtspiDesktop;
using Platform::Accessibility::StatusSwitches;

namespace {

class SelfTestEditorTest : public ::testing::Test {
protected:
    // One desktop for the suite: the process keeps the first session bus it
    // connects to.
    static void SetUpTestSuite() { session = new Testing::DesktopSession; }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        if (!session->failure().isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE(session->failure().toStdString());
        session->enter();
        desktop = std::make_unique<AtspiDesktop>();
        if (!desktop->trusted())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the accessibility bus did not answer");
        wake = std::make_unique<AXWake>(switches, clock, desktop->ownPid());
        probe = std::make_unique<FocusProbe>(*desktop, wake.get());
        SelfTestEditor::Options options;
        options.program = QStringLiteral(VELTO_SELFTEST_EDITOR);
        options.parent = parent.path();
        options.environment = session->environment().toStringList();
        options.log = [this](const QString &line) { logged << line; };
        editor = std::make_unique<SelfTestEditor>(options);
    }
    void TearDown() override
    {
        for (const qint32 pid : std::as_const(started))
            ::kill(pid, SIGTERM);
    }

    template <typename Pred>
    FocusTarget readUntil(Pred pred)
    {
        FocusTarget last;
        Testing::waitUntil(
            [&] {
                last = Testing::runTask(probe->read());
                return pred(last);
            },
            20s);
        if (last.app.pid > 0 && !started.contains(last.app.pid))
            started << last.app.pid;
        return last;
    }

    static Testing::DesktopSession *session;
    std::unique_ptr<AtspiDesktop> desktop;
    StatusSwitches switches;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<AXWake> wake;
    std::unique_ptr<FocusProbe> probe;
    QTemporaryDir parent;
    std::unique_ptr<SelfTestEditor> editor;
    QStringList logged;
    QList<qint32> started;
};

Testing::DesktopSession *SelfTestEditorTest::session = nullptr;

TEST_F(SelfTestEditorTest, OpensInFrontOnTheDocumentsOfAPrivateFolder)
{
    const auto rich = editor->open(true);
    ASSERT_TRUE(rich);
    EXPECT_EQ(QFileInfo(*rich).fileName(), "velto-selftest.rtf");
    const QFileInfo folder(editor->folder());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(parent.path()).absoluteFilePath());
    EXPECT_EQ(folder.permissions() & 0x0077, 0); // nobody else may plant a name in it
    QFile document(*rich);
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    const QByteArray rtf = document.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fs28")) << rtf.constData();

    // It comes up in front under the text editor's identity.
    FocusTarget t = readUntil([](const FocusTarget &t) { return t.app.bundleId == QLatin1String("com.apple.TextEdit"); });
    EXPECT_EQ(t.app.bundleId, "com.apple.TextEdit") << t.app.bundleId.toStdString();

    // Opened again: the same document, and a plain one beside it.
    EXPECT_EQ(editor->open(true), rich);
    const auto plain = editor->open(false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(QFileInfo(*plain).dir(), QFileInfo(*rich).dir());
    EXPECT_EQ(QFileInfo(*plain).fileName(), "velto-selftest-plain.txt");
    EXPECT_EQ(QFileInfo(*plain).size(), 0);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(SelfTestEditorTest, TheWindowWithoutAFieldStandsForTheFileManager)
{
    ASSERT_TRUE(editor->openWithoutField());
    const FocusTarget t = readUntil([](const FocusTarget &t) { return t.app.bundleId == QLatin1String("com.apple.finder"); });
    EXPECT_EQ(t.app.bundleId, "com.apple.finder") << t.app.bundleId.toStdString();
    EXPECT_FALSE(t.hasField);
}

TEST(SelfTestEditorMissing, GivesNothingWithoutTheProgram)
{
    QTemporaryDir parent;
    SelfTestEditor::Options options;
    options.program = parent.filePath("no-editor");
    options.parent = parent.path();
    SelfTestEditor editor(options);
    EXPECT_FALSE(editor.open(true));
    EXPECT_FALSE(editor.openWithoutField());
}

} // namespace
