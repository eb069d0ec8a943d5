// Key-up to typed text for the first dictation after launch and for the
// tenth, offline (on this computer alone) and online (with the service's
// pass through the stand-in's speech peer), on the desktop of the tests: the
// app under openbox with the accessibility bus present and its switch off,
// words typed into an xterm. Run by hand:
//   build/tests/Features/Dictation/SelfTest/bench/velto_first_dictation_bench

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

} // namespace
