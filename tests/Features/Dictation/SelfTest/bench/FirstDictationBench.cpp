// Key-up to typed text for the first dictation after launch and for the
// tenth, offline (on this computer alone) and online (with the service's
// pass through the stand-in's speech peer), on the desktop of the tests: the
// app under openbox with the accessibility bus present and its switch off,
// words typed into an xterm; and the same for a dictation of about 45
// seconds, three times. Run by hand, one case a run (a process keeps the
// first session bus it spoke to, and each case has its own):
//   build/tests/Features/Dictation/SelfTest/velto_first_dictation_bench --gtest_filter='*Long*/Offline'

#include "DictationDesktopRun.h"

#include <iostream>

using namespace Velto;
using namespace Velto::Testing;

namespace {

class FirstDictation : public DesktopRun, public ::testing::WithParamInterface<const char *> {
protected:
    Access access() const override { return Access::switchOff; }
    QString output() const override { return QString::fromLatin1(GetParam()); }

    /// Dictates `count` times into an xterm whose shell writes each line
    /// to `typedFile`, ending each with Return: key-up to typed text of each.
    void dictateLines(int count, const QString &typedFile, std::chrono::seconds perLine, QList<qint64> &took)
    {
        ASSERT_NO_FATAL_FAILURE(startApp());
        DesktopChild terminal;
        terminal.process.setProcessEnvironment(environment());
        terminal.process.start(
            QStringLiteral("xterm"),
            {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("while IFS= read -r l; do printf '%s\\n' \"$l\" >> '%1'; done").arg(typedFile)});
        ASSERT_TRUE(terminal.process.waitForStarted(5000));
        for (int i = 0; i < count; ++i) {
            qint64 ms = -1;
            ASSERT_NO_FATAL_FAILURE(dictateInto(QStringLiteral("xterm"), &ms));
            took << ms;
            typist->key(xkReturn, true);
            typist->key(xkReturn, false);
            ASSERT_TRUE(waitUntil([&] { return linesOf(typedFile).size() == i + 1; }, perLine));
        }
    }
};

TEST_P(FirstDictation, KeyUpToTypedTextFirstAndTenth)
{
    const QString typedFile = home.filePath(QStringLiteral("lines.txt"));
    QList<qint64> took;
    ASSERT_NO_FATAL_FAILURE(dictateLines(10, typedFile, 20s, took));
    const QStringList lines = linesOf(typedFile);
    std::cout << GetParam() << ": key-up to typed text, first " << took.first() << " ms, tenth " << took.last()
              << " ms; all:";
    for (qint64 ms : took)
        std::cout << ' ' << ms;
    std::cout << "\n  first words: " << lines.value(0).toStdString()
              << "\n  tenth words: " << lines.value(9).toStdString() << std::endl;
    EXPECT_GE(wordsOf(kSaid, lines.value(0)), 9);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FirstDictation, ::testing::Values("Instant", "Accurate"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "Instant" ? "Offline" : "Online";
                         });

// About 45 seconds at 150 words a minute, one line as a user dictates it.
const QString kLongPassage = QStringLiteral(
    "Good morning everyone. I wanted to give a short update on the launch plan before our meeting on Thursday. "
    "The design team finished the new onboarding screens last week, and the first round of user tests went better "
    "than we expected. Most people found the import button without any help, but a few of them missed the settings "
    "link at the bottom of the page, so we will move it closer to the top. On the engineering side, the sync "
    "service is now stable under load, and the crash we saw on older laptops has been fixed. Marketing would like "
    "the final screenshots by Monday, so please send me anything you want to change before the end of the week. "
    "Thank you all for the hard work this month.");

class LongDictation : public FirstDictation {
protected:
    QString said() const override { return kLongPassage; }
};

TEST_P(LongDictation, KeyUpToTypedText)
{
    const QString typedFile = home.filePath(QStringLiteral("lines.txt"));
    QList<qint64> took;
    ASSERT_NO_FATAL_FAILURE(dictateLines(3, typedFile, 60s, took));
    const QStringList lines = linesOf(typedFile);
    std::cout << GetParam() << ", " << phrase.size() / 2 / phraseRate << " s of speech: key-up to typed text";
    for (qint64 ms : took)
        std::cout << ' ' << ms << " ms";
    std::cout << "\n  words: " << lines.value(0).toStdString() << std::endl;
    const QString plain = kLongPassage.toLower().remove(QRegularExpression(QStringLiteral("[^a-z ]")));
    EXPECT_GE(wordsOf(plain, lines.value(0)), 100);
}

INSTANTIATE_TEST_SUITE_P(Outputs, LongDictation, ::testing::Values("Instant", "Accurate"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "Instant" ? "Offline" : "Online";
                         });

} // namespace
