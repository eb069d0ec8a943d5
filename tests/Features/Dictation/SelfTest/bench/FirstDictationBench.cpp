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
};

TEST_P(FirstDictation, KeyUpToTypedTextFirstAndTenth)
{
    ASSERT_NO_FATAL_FAILURE(startApp());
    const QString typedFile = home.filePath(QStringLiteral("lines.txt"));
    DesktopChild terminal;
    terminal.process.setProcessEnvironment(environment());
    terminal.process.start(QStringLiteral("xterm"),
                           {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("while IFS= read -r l; do printf '%s\\n' \"$l\" >> '%1'; done").arg(typedFile)});
    ASSERT_TRUE(terminal.process.waitForStarted(5000));
    QList<qint64> took;
    for (int i = 0; i < 10; ++i) {
        qint64 ms = -1;
        ASSERT_NO_FATAL_FAILURE(dictateInto(QStringLiteral("xterm"), &ms));
        took << ms;
        typist->key(xkReturn, true);
        typist->key(xkReturn, false);
        ASSERT_TRUE(waitUntil([&] { return linesOf(typedFile).size() == i + 1; }, 20s));
    }
    const QStringList lines = linesOf(typedFile);
    std::cout << GetParam() << ": key-up to typed text, first " << took.first() << " ms, tenth " << took.last()
              << " ms; all:";
    for (qint64 ms : took)
        std::cout << ' ' << ms;
    std::cout << "\n  first words: " << lines.value(0).toStdString() << "\n  tenth words: "
              << lines.value(9).toStdString() << std::endl;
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
    ASSERT_NO_FATAL_FAILURE(startApp());
    const QString typedFile = home.filePath(QStringLiteral("lines.txt"));
    DesktopChild terminal;
    terminal.process.setProcessEnvironment(environment());
    terminal.process.start(QStringLiteral("xterm"),
                           {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("while IFS= read -r l; do printf '%s\\n' \"$l\" >> '%1'; done").arg(typedFile)});
    ASSERT_TRUE(terminal.process.waitForStarted(5000));
    QList<qint64> took;
    for (int i = 0; i < 3; ++i) {
        qint64 ms = -1;
        ASSERT_NO_FATAL_FAILURE(dictateInto(QStringLiteral("xterm"), &ms));
        took << ms;
        typist->key(xkReturn, true);
        typist->key(xkReturn, false);
        ASSERT_TRUE(waitUntil([&] { return linesOf(typedFile).size() == i + 1; }, 60s));
    }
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
