// Corrections, undo, rich pastes, pictures and the Return press in the Qt
// fixture on a private desktop, over AT-SPI, XTest and the X11 clipboard.

#include "DesktopRig.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Features/Dictation/Insert/Reconciler.h"
#include "Features/Dictation/Insert/RichText.h"
#include "Features/Dictation/Insert/SurfaceRenderer.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/AtspiWriter.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

using Rig = Testing::DesktopRig;

#define START_FIXTURE(fixture, rig)                                                                                    \
    if (!Testing::privateDesktop)                                                                                      \
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");                      \
    auto fixture = Testing::privateDesktop->startQtFixture();                                                          \
    if (!fixture || !fixture->ok())                                                                                    \
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start");                                              \
    Rig rig;                                                                                                           \
    ASSERT_TRUE(rig.keys.canPost());                                                                                   \
    ASSERT_TRUE(waitUntil([&] { return rig.desktop.busAnswers(); }, std::chrono::seconds(10)))

QString lastLines(const Rig &rig)
{
    return rig.lines.join(QLatin1Char('|'));
}

} // namespace

TEST(CorrectionsDesktop, TheDraftsTailIsCorrectedAndUndoneByEachWay)
{
    START_FIXTURE(fixture, rig);
    const QString draft = QStringLiteral("I went their today.");
    const QString final = QStringLiteral("I went there today.");
    for (bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "keys" : "accessibility");
        ASSERT_TRUE(fixture->command(QStringLiteral("text multi Dear Ana, ")));
        ASSERT_TRUE(fixture->command(QStringLiteral("focus multi")));
        ASSERT_TRUE(fixture->command(QStringLiteral("select multi 10 10")));
        const auto target = rig.focusOf(fixture->pid());
        ASSERT_TRUE(target);
        rig.inserter.onlyTry(QList<InsertStrategy>{byKeys ? InsertStrategy::keys : InsertStrategy::accessible});
        rig.inserter.replaceOnlyByKeys(byKeys);
        const InsertResult typed = runTask(rig.inserter.insert(draft, *target), std::chrono::seconds(20));
        ASSERT_TRUE(typed.outcome.is<InsertOutcome::Landed>()) << lastLines(rig).toStdString();
        const InsertMethod method = typed.outcome.as<InsertOutcome::Landed>()->method;

        const auto field = runTask(rig.probe.readField(typed.target));
        ASSERT_TRUE(field);
        const auto decision = Reconciler::decide(draft, final, 500, field, false, true);
        ASSERT_TRUE(std::holds_alternative<TailReplacement>(decision));
        const ReplaceOutcome fixed =
            runTask(rig.inserter.replaceTail(std::get<TailReplacement>(decision), typed.target, method),
                    std::chrono::seconds(20));
        ASSERT_TRUE(fixed.is<ReplaceOutcome::Replaced>()) << fixed.as<ReplaceOutcome::Skipped>()->reason.toStdString();
        EXPECT_EQ(fixed.as<ReplaceOutcome::Replaced>()->method, byKeys ? InsertMethod::keys : InsertMethod::accessible);
        EXPECT_TRUE(fixed.as<ReplaceOutcome::Replaced>()->verified);
        EXPECT_TRUE(fixture->command(QStringLiteral("value multi Dear Ana, ") + final));
        EXPECT_EQ(Inserter::ownTail(runTask(rig.probe.readField(typed.target))->before, final), int(final.size()));

        const ReplaceOutcome undone = runTask(rig.inserter.undo(final, typed.target, method), std::chrono::seconds(20));
        ASSERT_TRUE(undone.is<ReplaceOutcome::Replaced>())
            << undone.as<ReplaceOutcome::Skipped>()->reason.toStdString();
        EXPECT_TRUE(fixture->command(QStringLiteral("value multi Dear Ana, ")));
    }
}

TEST(CorrectionsDesktop, ARichPasteArrivesFormattedThenPicturesFollowTheWords)
{
    START_FIXTURE(fixture, rig);
    ASSERT_TRUE(fixture->command(QStringLiteral("focus rich")));
    const auto target = rig.focusOf(fixture->pid());
    ASSERT_TRUE(target);

    const FormatDoc doc = FormatDoc::parse(QStringLiteral("**Bold words** to say\n- one\n- two"));
    const auto rendered = SurfaceRenderer::rendered(doc, DictationSurface::rich);
    ASSERT_TRUE(rendered.plan.wantsRich);
    const auto rich = RichText::paste(doc);
    ASSERT_TRUE(rich);
    rig.inserter.onlyTry(QList<InsertStrategy>{InsertStrategy::pasteKeys});
    const InsertResult r = runTask(rig.inserter.insert(rendered.text, *target, rich), std::chrono::seconds(20));
    ASSERT_TRUE(r.outcome.is<InsertOutcome::Landed>()) << lastLines(rig).toStdString();
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("html-has rich font-weight:700;\">Bold words</span>")));
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("html-has rich <ul")));
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("html-has rich \">two</li>")));
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value rich Bold words to say\\none\\ntwo")));

    QTemporaryDir dir;
    QStringList files;
    for (QColor color : {QColor(Qt::red), QColor(Qt::blue)}) {
        QImage image(6, 4, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = dir.filePath(QStringLiteral("capture-%1.png").arg(files.size() + 1));
        ASSERT_TRUE(image.save(path, "PNG"));
        files << path;
    }
    rig.lines.clear();
    const int pasted = runTask(rig.inserter.deliverPictures(files, r.target, QString()), std::chrono::seconds(20));
    EXPECT_EQ(pasted, 2) << lastLines(rig).toStdString();
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("images rich 2")));
    EXPECT_TRUE(
        fixture->commandServing(QStringLiteral("value rich Bold words to say\\none\\ntwo\\U0000FFFC\\U0000FFFC")));
    ASSERT_EQ(rig.lines.size(), 1);
    EXPECT_TRUE(rig.lines.first().endsWith(QStringLiteral(" pasted=2 left=0"))) << rig.lines.first().toStdString();
}

TEST(CorrectionsDesktop, APictureLeavesAPlainFieldAsItWas)
{
    START_FIXTURE(fixture, rig);
    ASSERT_TRUE(fixture->command(QStringLiteral("text multi Dear Ana, ")));
    ASSERT_TRUE(fixture->command(QStringLiteral("focus multi")));
    ASSERT_TRUE(fixture->command(QStringLiteral("select multi 10 10")));
    const auto target = rig.focusOf(fixture->pid());
    ASSERT_TRUE(target);

    QTemporaryDir dir;
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString file = dir.filePath(QStringLiteral("capture-1.png"));
    ASSERT_TRUE(image.save(file, "PNG"));
    EXPECT_EQ(runTask(rig.inserter.deliverPictures({file}, *target, QString()), std::chrono::seconds(20)), 1);
    // Words typed after the paste reach the field after it: the field then
    // shows whatever the paste put there.
    rig.inserter.onlyTry(QList<InsertStrategy>{InsertStrategy::keys});
    const InsertResult typed = runTask(rig.inserter.insert(QStringLiteral("see"), *target), std::chrono::seconds(20));
    ASSERT_TRUE(typed.outcome.is<InsertOutcome::Landed>()) << lastLines(rig).toStdString();
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value multi Dear Ana, see")));
}

TEST(CorrectionsDesktop, ReturnTriggersTheOneLineField)
{
    START_FIXTURE(fixture, rig);
    ASSERT_TRUE(fixture->command(QStringLiteral("text one send this")));
    ASSERT_TRUE(fixture->command(QStringLiteral("focus one")));
    const auto target = rig.focusOf(fixture->pid());
    ASSERT_TRUE(target);
    EXPECT_TRUE(runTask(rig.inserter.pressReturn(*target), std::chrono::seconds(5)));
    EXPECT_TRUE(waitUntil([&] { return fixture->command(QStringLiteral("returns one 1")); }, std::chrono::seconds(5)));
    FocusTarget terminal = *target;
    terminal.appClass = AppClass::terminal;
    EXPECT_FALSE(runTask(rig.inserter.pressReturn(terminal), std::chrono::seconds(5)));
    EXPECT_TRUE(fixture->command(QStringLiteral("returns one 1")));
}
