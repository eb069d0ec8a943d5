// The XDG autostart entry: its Exec line follows the desktop-entry quoting
// rules, and desktop-file-validate accepts the written file.

#include "Platform/Autostart/Autostart.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using Velto::Platform::Autostart;
using Velto::Platform::XdgAutostart;

namespace {

// One program path and the Exec value expected for it. The exec text is compared with execValue()
// and again with the bytes of the written file, so it carries every layer of escaping the file
// needs.
struct ExecCase {
    const char *name;
    const char *program;
    const char *exec; ///< as written in the file
};

// GoogleTest finds this overload by argument-dependent lookup and prints a case by its name
// instead of dumping the struct's bytes.
void PrintTo(const ExecCase &c, std::ostream *os)
{
    *os << c.name;
}

class AutostartExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(AutostartExec, QuotesTheProgramAndTheFileValidates)
{
    const ExecCase &c = GetParam();
    const QString program = QString::fromUtf8(c.program);
    EXPECT_EQ(XdgAutostart::execValue({program}), QString::fromUtf8(c.exec));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    XdgAutostart item(dir.filePath(QStringLiteral("autostart")), program);
    ASSERT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.enabled());
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray entry = file.readAll();
    // The newlines on both sides tie the match to a whole line, so a value with anything left
    // before or after it fails. For the line_break case this also proves that the path's newline
    // was written as an escape.
    EXPECT_TRUE(entry.contains("\nExec=" + QByteArray(c.exec) + "\n")) << entry.constData();
    EXPECT_EQ(entry.count("\nExec="), 1) << "the program adds no lines of its own";

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The checks above need no outside tool, so they have already run when the validator is
    // missing.
    if (validator.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("desktop-file-validate is not installed");
    QProcess validate;
    // Merged, so that warnings sent to standard error are also seen by the readAll() below.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {item.entryPath()});
    ASSERT_TRUE(validate.waitForFinished(30000));
    // The streamed readAll() runs only when this check fails. On success the output is still
    // unread for the next check.
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();
    EXPECT_EQ(validate.readAll(), QByteArray()) << "no warnings either";
}

// Two layers add up inside quotes: the quoting rule puts a backslash before a quote, backslash,
// dollar or backtick, then the string rule doubles each backslash. So one backslash in the path
// becomes four in the file, and a dollar gets two before it. A percent sign is doubled with or
// without quotes.
INSTANTIATE_TEST_SUITE_P(
    Programs, AutostartExec,
    ::testing::Values(ExecCase{"plain", "/usr/bin/velto", "/usr/bin/velto"},
                      ExecCase{"percent", "/opt/100%/velto", "/opt/100%%/velto"},
                      ExecCase{"spaces", "/opt/My Apps/velto", "\"/opt/My Apps/velto\""},
                      ExecCase{"double_quote", "/opt/a\"b/velto", "\"/opt/a\\\\\"b/velto\""},
                      ExecCase{"single_quote", "/home/o'neil/velto", "\"/home/o'neil/velto\""},
                      ExecCase{"backslash", "/opt/a\\b/velto", "\"/opt/a\\\\\\\\b/velto\""},
                      ExecCase{"dollar_and_backtick", "/opt/$HOME`id`/velto", "\"/opt/\\\\$HOME\\\\`id\\\\`/velto\""},
                      ExecCase{"percent_in_quotes", "/opt/My 100%/velto", "\"/opt/My 100%%/velto\""},
                      ExecCase{"line_break", "/opt/a\nHidden=true/velto", "\"/opt/a\\nHidden=true/velto\""}),
    [](const auto &info) { return std::string(info.param.name); });

// Nothing here creates the autostart folder, so enable() has to succeed without it. An empty
// optional is the success value of both calls.
TEST(XdgAutostart, RegistersAndUnregisters)
{
    QTemporaryDir dir;
    XdgAutostart item(dir.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velto"));
    EXPECT_FALSE(item.enabled());
    ASSERT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.enabled());
    ASSERT_EQ(item.disable(), std::nullopt);
    EXPECT_FALSE(item.enabled());
    EXPECT_EQ(item.disable(), std::nullopt) << "nothing to remove is no failure";
}

} // namespace
