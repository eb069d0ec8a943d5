/*
 * Checks plain-text writes on Qt's application clipboard and on the simulated one. The first test
 * needs a running QGuiApplication.
 */
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Sim/SimClipboard.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

using namespace Velto::Platform;

TEST(SystemClipboard, PutsThePlainTextAsTheOnlyItem)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    // The clipboard takes ownership, so nothing deletes this here. Its HTML would show up in
    // formats() if the later write only replaced the text.
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>old</b>"));
    rich->setText(QStringLiteral("old"));
    clipboard->setMimeData(rich);

    SystemClipboard system;
    // Blank lines, an accented letter and a character outside the 16-bit range must all come back
    // unchanged.
    system.setPlainText(QStringLiteral("Weekly sync\n\n- [x] done \u00e9\U0001F680"));
    const QMimeData *data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(clipboard->text(), QStringLiteral("Weekly sync\n\n- [x] done \u00e9\U0001F680"));
}

TEST(SimClipboard, KeepsTheLastText)
{
    Sim::SimClipboard clipboard;
    clipboard.setPlainText(QStringLiteral("a"));
    clipboard.setPlainText(QStringLiteral("b"));
    EXPECT_EQ(clipboard.text, QStringLiteral("b"));
    EXPECT_EQ(clipboard.writes, 2);
}
