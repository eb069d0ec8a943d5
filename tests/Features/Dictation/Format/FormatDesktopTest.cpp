// Heard words with a spoken command, a filler and a web address, formatted
// for the field the real focus probe reads and typed by the inserter: the
// field then holds exactly the expected text, spaces and capitals at the
// caret included, read back over AT-SPI and from the application itself.

#include "Features/Dictation/Insert/DesktopRig.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/DictationFormatter.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/AtspiWriter.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

// Formats heard words for a real focused field, types them and reads the field back. Rig adds to
// the shared desktop rig the step that turns a focus target into a format context. Each test
// follows one order: start the fixture application, wait for the accessibility bus, set the
// field's text, read the focused target, format for it, insert, then compare the field over AT-SPI
// and through the application itself. The order matters because spacing and capitals are worked
// out from the target read just before.
struct Rig : Testing::DesktopRig {
    // The words as the controller formats them at landing: the default mode,
    // English, the commands in force, the caret of the target.
    FormatResult format(const QString &heard, const FocusTarget &target)
    {
        // The target is used twice: its application id selects the mode, and fitToTarget carries
        // the caret over into the context. That has to happen before format, which sees the
        // context and not the target.
        FormatContext context;
        context.pass = FormatPass::final;
        context.mode = DictationModes::select(target.app.appId, DictationMode::seeded());
        context.language = QStringLiteral("en");
        context.commands = DictationCommands::inForce({});
        DictationFormatter::fitToTarget(context, target);
        return DictationFormatter::format(heard, context);
    }
};

// Both tests start with this text in the field. Its full stop is the character before the caret,
// so the dictated words must begin with a space and a capital.
const QString sentence = QStringLiteral("We shipped the first build.");

} // namespace

TEST(FormatDesktop, TypesFormattedWordsAtTheCaretOfTheQtField)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
    auto fixture = Testing::privateDesktop->startQtFixture();
    if (!fixture || !fixture->ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start");
    Rig rig;
    // The bus can take a while to answer after start-up, so the fixture's field is set only after
    // this succeeds.
    ASSERT_TRUE(waitUntil([&] { return rig.desktop.busAnswers(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(fixture->command(QStringLiteral("text multi ") + sentence));
    ASSERT_TRUE(fixture->command(QStringLiteral("focus multi")));
    // Start and end are the same position, 27, so nothing is selected and the caret stands after
    // the last character. A real selection would be at risk of being replaced by the typed words.
    const QString caret = QString::number(sentence.size());
    ASSERT_TRUE(fixture->command(QStringLiteral("select multi ") + caret + u' ' + caret));

    const auto target = rig.focusOf(fixture->pid(), sentence);
    // The checks and the formatting below dereference the target, so the test has to stop here
    // without one.
    ASSERT_TRUE(target);
    // Confirms the starting point of the expected text. If these two fail, the leading space and
    // capital further down will probably be wrong as well.
    EXPECT_EQ(target->charBefore, QStringLiteral("."));
    EXPECT_FALSE(target->fieldEmpty);

    const FormatResult r = rig.format(
        QStringLiteral("um, the docs are at example dot com slash start for everyone. New line. Thanks a lot everyone"),
        *target);
    // The leading space comes from the full stop already in the field, and "um," is gone. "New
    // line." became a single line break, and the four words after it got a capital, a full stop
    // and a trailing space.
    const QString typed = QStringLiteral(" The docs are at example.com/start for everyone.\nThanks a lot everyone. ");
    EXPECT_EQ(r.text, typed);
    EXPECT_EQ(r.usedCommands, QStringList{QStringLiteral("new line")});

    const InsertResult landed = runTask(rig.inserter.insert(r.text, *target), std::chrono::seconds(20));
    // The outcome is read as Landed on the next line, so any other outcome must end the test
    // first. The rig's collected lines are put into the failure message.
    ASSERT_TRUE(landed.outcome.is<InsertOutcome::Landed>()) << rig.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(landed.outcome.as<InsertOutcome::Landed>()->verified) << "read back over AT-SPI";

    const QString whole = sentence + typed;
    // A fresh read is needed, since the earlier target still describes the field before the
    // insertion.
    const FocusTarget after = runTask(rig.probe.read());
    EXPECT_EQ(after.before, whole) << "the field over AT-SPI";
    // The fixture's command takes the line break as a backslash and an n. The replacement is made
    // on a copy, so whole keeps the real line break.
    QString escaped = whole;
    escaped.replace(u'\n', QStringLiteral("\\n"));
    EXPECT_TRUE(fixture->commandServing(QStringLiteral("value multi ") + escaped)) << "the fixture's own text";
}

TEST(FormatDesktop, TypesOneLineIntoTheGtkEntry)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
    // Receives the reason when the fixture can't start, and becomes the message below.
    QString why;
    auto gtk = Testing::privateDesktop->startGtkFixture(&why);
    if (!gtk)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString().c_str());
    Rig rig;
    ASSERT_TRUE(waitUntil([&] { return rig.desktop.busAnswers(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(gtk->command(QStringLiteral("text ") + sentence));
    ASSERT_TRUE(gtk->command(QStringLiteral("activate")));
    const auto target = rig.focusOf(gtk->pid(), sentence);
    ASSERT_TRUE(target);

    // "Scratch that." removes "Hello there." and itself, which leaves the sentence beginning with
    // "Um,". That sentence already ends in a full stop, so none is added.
    const FormatResult r =
        rig.format(QStringLiteral("Hello there. Scratch that. Um, the docs are at example dot com slash start."),
                   *target);
    const QString typed = QStringLiteral(" The docs are at example.com/start. ");
    EXPECT_EQ(r.text, typed);
    EXPECT_EQ(r.usedCommands, QStringList{QStringLiteral("scratch that")});

    const InsertResult landed = runTask(rig.inserter.insert(r.text, *target), std::chrono::seconds(20));
    ASSERT_TRUE(landed.outcome.is<InsertOutcome::Landed>()) << rig.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(landed.outcome.as<InsertOutcome::Landed>()->verified);
    const FocusTarget after = runTask(rig.probe.read());
    EXPECT_EQ(after.before, sentence + typed) << "the entry over AT-SPI";
    // The text is one line, so it can go into the command without escaping.
    EXPECT_TRUE(gtk->commandServing(QStringLiteral("value ") + sentence + typed)) << "the entry's own text";
}
