// Dictation on the desktops users have: once without an accessibility bus,
// once with the bus but its switch off and once with the switch on. In
// each, a sentence spoken into the microphone while Right Alt is held must
// land as words in a GTK entry (zenity's) and in an xterm.

#include "DictationDesktopRun.h"

using namespace Velto;
using namespace Velto::Testing;

namespace {

class DictationOnDesktops : public DesktopRun, public ::testing::WithParamInterface<Access> {
protected:
    Access access() const override { return GetParam(); }
};

TEST_P(DictationOnDesktops, HeldKeyWordsLandInAGtkEntryAndAnXterm)
{
    ASSERT_NO_FATAL_FAILURE(startApp());

    // zenity's entry prints what it holds once Return accepts it.
    DesktopChild entry;
    entry.process.setProcessEnvironment(environment());
    entry.process.start(QStringLiteral("zenity"), {QStringLiteral("--entry"), QStringLiteral("--text=Words")});
    ASSERT_TRUE(entry.process.waitForStarted(5000));
    ASSERT_NO_FATAL_FAILURE(dictateInto(QStringLiteral("zenity")));
    typist->key(xkReturn, true);
    typist->key(xkReturn, false);
    ASSERT_TRUE(entry.process.waitForFinished(20000)) << "zenity did not take Return";
    const QString inEntry = QString::fromUtf8(entry.process.readAllStandardOutput()).trimmed();
    std::cout << "GTK entry: " << inEntry.toStdString() << std::endl;
    EXPECT_GE(wordsOf(kSaid, inEntry), 9) << "GTK entry: " << inEntry.toStdString() << "\n"
                                          << dictationLog().join(u'\n').toStdString();

    // The terminal's shell reads one line and writes it to a file.
    const QString typedFile = home.filePath(QStringLiteral("xterm-line.txt"));
    DesktopChild terminal;
    terminal.process.setProcessEnvironment(environment());
    terminal.process.start(QStringLiteral("xterm"),
                           {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("IFS= read -r line; printf '%s' \"$line\" > '%1'").arg(typedFile)});
    ASSERT_TRUE(terminal.process.waitForStarted(5000));
    ASSERT_NO_FATAL_FAILURE(dictateInto(QStringLiteral("xterm")));
    typist->key(xkReturn, true);
    typist->key(xkReturn, false);
    ASSERT_TRUE(terminal.process.waitForFinished(20000)) << "the xterm's shell did not take Return";
    QFile line(typedFile);
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    const QString inTerminal = QString::fromUtf8(line.readAll());
    std::cout << "xterm: " << inTerminal.toStdString() << std::endl;
    EXPECT_GE(wordsOf(kSaid, inTerminal), 9) << "xterm: " << inTerminal.toStdString() << "\n"
                                             << dictationLog().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DictationOnDesktops,
                         ::testing::Values(Access::noBus, Access::switchOff, Access::switchOn),
                         [](const ::testing::TestParamInfo<Access> &info) { return nameOf(info.param); });

} // namespace
