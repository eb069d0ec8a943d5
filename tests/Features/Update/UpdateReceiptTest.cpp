/*
 * Writes a receipt file into a temporary directory tree and takes it back, checking that the text
 * comes back only when it's a plain version number. Each table row is taken twice: the first take
 * gives the answer and deletes the file, so the second must find nothing.
 */
#include "Features/Update/UpdateReceipt.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;

struct ReceiptCase {
    const char *name;
    QByteArray bytes;
    std::optional<QString> version;
};

class UpdateReceiptTake : public ::testing::TestWithParam<ReceiptCase> {};

TEST_P(UpdateReceiptTake, KeepsOnlyAVersionTextAndAlwaysDeletesTheFile)
{
    QTemporaryDir dir;
    const auto paths = Platform::Paths::under(dir.path());
    ASSERT_TRUE(paths.ensureExist());
    QFile file(UpdateReceipt::url(paths));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    file.close();

    // The order matters: the file check has to follow the first take, because a refused text must
    // be deleted as surely as a good one.
    EXPECT_EQ(UpdateReceipt::take(paths), GetParam().version);
    EXPECT_FALSE(QFile::exists(UpdateReceipt::url(paths)));
    EXPECT_EQ(UpdateReceipt::take(paths), std::nullopt);
}

// Blanks and line breaks at the ends are trimmed, so "  2.4.1 \t" gives "2.4.1". The length limit
// lies between 31 characters, kept, and 32, refused. Digits outside ASCII are refused even as
// valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Contents, UpdateReceiptTake,
    ::testing::Values(ReceiptCase{"lineBreak", "2.4.1\n", "2.4.1"}, ReceiptCase{"blanks", "  2.4.1 \t", "2.4.1"},
                      ReceiptCase{"withBuild", "2.4.1 (512)", std::nullopt}, ReceiptCase{"empty", "", std::nullopt},
                      ReceiptCase{"onlyBreaks", "\n\r\n", std::nullopt},
                      ReceiptCase{"thirtyOneDigits", QByteArray(31, '7'), QString(31, '7')},
                      ReceiptCase{"thirtyTwoDigits", QByteArray(32, '7'), std::nullopt},
                      ReceiptCase{"notUtf8", "2.\xff", std::nullopt}, ReceiptCase{"letters", "2.4b", std::nullopt},
                      ReceiptCase{"nkoDigit", "2.\xdf\x80", std::nullopt},
                      ReceiptCase{"arabicIndicDigits", "\xd9\xa2.\xd9\xa4", std::nullopt},
                      ReceiptCase{"fullwidthDigit", "2.\xef\xbc\x94", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UpdateReceipt, NoFileGivesNothingAndCreatesNothing)
{
    QTemporaryDir dir;
    const auto paths = Platform::Paths::under(dir.path());
    EXPECT_EQ(UpdateReceipt::take(paths), std::nullopt);
    EXPECT_FALSE(QFile::exists(UpdateReceipt::url(paths)));
}
