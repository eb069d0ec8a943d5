#include "Platform/Dialogs/FileSaveDialog.h"

#include "AnswerFileDialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <functional>

using namespace Velto::Platform;
using Velto::Testing::whenFileDialogOpens;

TEST(FileSaveDialog, OffersTheSuggestedNameAndAddsTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString suggested;
    QStringList filters;
    whenFileDialogOpens([&](QFileDialog *dialog) {
        suggested = dialog->selectedFiles().value(0);
        filters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("chosen"));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
    });
    // Qt's own dialog, started in a folder of the test's: the user's
    // Documents folder is neither read nor made.
    FileSaveDialog saveDialog(ChooserOptions{false, {}, dir.path()});
    const std::optional<QString> path = saveDialog.askSavePath(QStringLiteral("Weekly sync.md"), QStringLiteral("md"));
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).fileName(), u"chosen.md");
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Weekly sync.md"))) << suggested.toStdString();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Markdown (*.md)")});
}

TEST(FileSaveDialog, CancelGivesNoPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    whenFileDialogOpens([](QFileDialog *dialog) { dialog->reject(); });
    FileSaveDialog saveDialog(ChooserOptions{false, {}, dir.path()});
    EXPECT_FALSE(saveDialog.askSavePath(QStringLiteral("x.md"), QStringLiteral("md")));
}

TEST(WriteFileAtomically, ReplacesWholeOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.md"));
    EXPECT_TRUE(writeFileAtomically(path, QByteArray("first \xc3\xa9")));
    EXPECT_TRUE(writeFileAtomically(path, QByteArray("second")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("none/a.md")), QByteArray("x")));
    // Nothing but the file itself: no temporary left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.md")});
}
