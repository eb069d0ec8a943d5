// This process's own fields are read through QAccessible, on the main
// thread, with the same steps as other applications'.

#include "Features/Dictation/Focus/FocusReading.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

using namespace Velto;
using Platform::Accessibility::Frontmost;

// One window holds a plain, a multi-line and a password field. The focus moves through them in
// turn, and after each move the test polls until a fresh read reports the new field, since the
// focus change need not show at once.
TEST(OwnReader, ReadsOwnFieldsInUtf16Units)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *line = new QLineEdit(&window);
    auto *area = new QPlainTextEdit(&window);
    auto *password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(line);
    layout->addWidget(area);
    layout->addWidget(password);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);

    Platform::Accessibility::AtspiDesktop desktop;
    const Frontmost own{desktop.ownPid(), QStringLiteral("com.velto.Velto"), QStringLiteral("Velto"), std::nullopt};
    // Each call inspects the current focus anew from an empty target, so the same lambda serves
    // for polling and for the final read.
    auto read = [&] { return FocusReading::inspect(desktop.ownReader(), own, AppClass::velto, FocusTarget{}, {}); };

    line->setText(QStringLiteral("ab\U0001F600cd"));
    line->setFocus();
    // The emoji takes two UTF-16 units, 2 and 3, after "a" at 0 and "b" at 1. Position 4 therefore
    // lies between it and "cd"; counted in code points it would fall after "c".
    line->setCursorPosition(4);
    ASSERT_TRUE(Testing::waitUntil([&] { return read().role == QLatin1String("AXTextField"); }));
    FocusTarget t = read();
    EXPECT_EQ(t.before, QStringLiteral("ab\U0001F600"));
    EXPECT_EQ(t.after, QStringLiteral("cd"));
    EXPECT_TRUE(t.hasField);
    EXPECT_TRUE(t.rangeSettable);

    area->setPlainText(QStringLiteral("first\nsecond"));
    area->setFocus();
    QTextCursor cursor = area->textCursor();
    // "first\n" is six units long, so the anchor goes to 6 and the caret to 12, the end of
    // "second".
    cursor.setPosition(6);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    ASSERT_TRUE(Testing::waitUntil([&] { return read().role == QLatin1String("AXTextArea"); }));
    t = read();
    EXPECT_EQ(t.before, QStringLiteral("first\n"));
    EXPECT_EQ(t.selected, QStringLiteral("second"));
    EXPECT_EQ(FocusReading::readValue(desktop.ownReader(), t), QStringLiteral("first\nsecond"));

    password->setText(QStringLiteral("Hunter2"));
    password->setFocus();
    ASSERT_TRUE(Testing::waitUntil([&] { return read().secure; }));
    t = read();
    EXPECT_EQ(t.role, QStringLiteral("AXSecureTextField"));
    // No value at all is expected, not an empty string: the password's text must not come back,
    // neither around the caret nor as the whole value.
    EXPECT_EQ(t.before, std::nullopt);
    EXPECT_EQ(FocusReading::readValue(desktop.ownReader(), t), std::nullopt);
}
