// The self-tests' editor on a private desktop: opened on its empty document
// in a private folder, it comes up in front under the identity the
// dictation tables know, its field focused and readable over AT-SPI; its
// window without a field too.

#include "DesktopSession.h"
#include "Features/Dictation/Focus/AccessibilityWake.h"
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
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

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
    static void SetUpTestSuite()
    {
        session = new Testing::DesktopSession;
        if (!session->failure().isEmpty())
            return;
        // The bus launcher starts on the first call; on busy cores that has
        // taken longer than the backend's first try allows, so its answer is
        // awaited here.
        session->enter();
        QDBusMessage address =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        QDBusConnection::sessionBus().call(address, QDBus::Block, 60000);
    }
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
        if (!desktop->busAnswers())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the accessibility bus did not answer");
        wake = std::make_unique<AccessibilityWake>(switches, clock, desktop->ownPid());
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
        // A first editor's cold start on two busy cores has taken 18 s.
        Testing::waitUntil(
            [&] {
                last = Testing::runTask(probe->read());
                return pred(last);
            },
            60s);
        if (last.app.pid > 0 && !started.contains(last.app.pid))
            started << last.app.pid;
        return last;
    }

    // Reads until an editor other than `previous` is in front with its field
    // focused and readable, and checks what it reads there: the empty
    // document, the caret at its start.
    FocusTarget expectFocusedField(const QString &appId, qint32 previous = 0)
    {
        const FocusTarget t = readUntil([&](const FocusTarget &t) {
            return t.app.appId == appId && t.app.pid != previous && t.hasField && t.readable;
        });
        EXPECT_EQ(t.app.appId, appId) << t.app.appId.toStdString();
        EXPECT_NE(t.app.pid, previous);
        EXPECT_TRUE(t.hasField && t.readable) << "role " << t.role.value_or(QString()).toStdString();
        EXPECT_EQ(t.role, QStringLiteral("AXTextArea"));
        EXPECT_EQ(t.before, QString());
        EXPECT_TRUE(t.fieldEmpty);
        const auto field = Testing::runTask(probe->readField(t));
        EXPECT_EQ(field, (FieldRead{QString(), 0}));
        EXPECT_EQ(Testing::runTask(probe->readValue(t)), QString());
        return t;
    }

    static Testing::DesktopSession *session;
    std::unique_ptr<AtspiDesktop> desktop;
    StatusSwitches switches;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<AccessibilityWake> wake;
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

    // It comes up in front under the text editor's identity, its field
    // focused and readable, each time it opens.
    const QString textEdit = QStringLiteral("com.apple.TextEdit");
    const FocusTarget first = expectFocusedField(textEdit);

    // Opened again: the same document in an editor of its own, and a plain
    // one beside it; each takes the focus from the one before.
    EXPECT_EQ(editor->open(true), rich);
    const FocusTarget again = expectFocusedField(textEdit, first.app.pid);
    const auto plain = editor->open(false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(QFileInfo(*plain).dir(), QFileInfo(*rich).dir());
    EXPECT_EQ(QFileInfo(*plain).fileName(), "velto-selftest-plain.txt");
    EXPECT_EQ(QFileInfo(*plain).size(), 0);
    expectFocusedField(textEdit, again.app.pid);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(SelfTestEditorTest, TheWindowWithoutAFieldStandsForTheFileManager)
{
    ASSERT_TRUE(editor->openWithoutField());
    const FocusTarget t =
        readUntil([](const FocusTarget &t) { return t.app.appId == QLatin1String("com.apple.finder"); });
    EXPECT_EQ(t.app.appId, "com.apple.finder") << t.app.appId.toStdString();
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
