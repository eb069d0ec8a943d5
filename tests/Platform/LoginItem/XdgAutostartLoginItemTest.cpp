// The XDG autostart entry: its Exec line follows the desktop-entry quoting
// rules, and desktop-file-validate accepts the written file.

#include "Platform/LoginItem/LoginItem.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

using Velto::Platform::LoginItem;
using Velto::Platform::XdgAutostartLoginItem;

namespace {

// One program path and the Exec value expected for it; `name` also becomes the suffix of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct ExecCase {
    const char *name;
    const char *program;
    const char *exec; ///< as written in the file
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const ExecCase &c, std::ostream *os) { *os << c.name; }

class AutostartExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(AutostartExec, QuotesTheProgramAndTheFileValidates)
{
    const ExecCase &c = GetParam();
    const QString program = QString::fromUtf8(c.program);
    // Checks the quoting alone before the same value is looked for in a written file.
    EXPECT_EQ(XdgAutostartLoginItem::execValue({program}), QString::fromUtf8(c.exec));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    XdgAutostartLoginItem item(dir.filePath(QStringLiteral("autostart")), program);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray entry = file.readAll();
    // The line breaks on both sides make this match a whole line, so a value with anything before
    // or after it does not pass.
    EXPECT_TRUE(entry.contains("\nExec=" + QByteArray(c.exec) + "\n")) << entry.constData();
    EXPECT_EQ(entry.count("\nExec="), 1) << "the program adds no lines of its own";

    // The checks above need no outside tool, so they have already run when the validator is
    // missing.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("desktop-file-validate is not installed");
    QProcess validate;
    // Joins the error output to the normal output, so that the check for warnings below sees both.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {item.entryPath()});
    ASSERT_TRUE(validate.waitForFinished(30000));
    // The output is read for the message only when this check fails; on success it is left whole
    // for the next line.
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();
    EXPECT_EQ(validate.readAll(), QByteArray()) << "no warnings either";
}

// Two layers of escaping add up. A double quote in the path gets one backslash from the quoting,
// which the string escaping doubles, so the file holds two backslashes before it. A backslash
// becomes two, then four. A percent sign is doubled with or without quotes, and an apostrophe
// needs the quotes but no backslash.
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

TEST(XdgAutostartLoginItem, RegistersAndUnregisters)
{
    QTemporaryDir dir;
    XdgAutostartLoginItem item(dir.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velto"));
    // The folder itself does not exist yet, which has to read as not registered and must not stop
    // `registerItem` below.
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "nothing to remove is no failure";
}

} // namespace
