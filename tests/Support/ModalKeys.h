#pragma once

// Checks that a modal dialog in a real window keeps the keyboard: Tab and
// Shift+Tab go round its own controls, each showing the focus ring.

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>

namespace Velto::Testing {

inline bool inside(const QQuickItem *item, const QQuickItem *scope)
{
    for (; item; item = item->parentItem())
        if (item == scope)
            return true;
    return false;
}

/// Whether `item` shows that it has the focus: its ring (a field: always,
/// by its border).
inline bool ringShown(QQuickItem *item)
{
    if (!item)
        return false;
    if (item->inherits("QQuickTextInput"))
        return true;
    QQuickItem *ring = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
        if (i->objectName() == u"focusRing")
            ring = i;
        for (QQuickItem *child : i->childItems())
            walk(child);
    };
    walk(item);
    return ring && ring->isVisible();
}

inline std::string describe(const QQuickItem *item)
{
    if (!item)
        return "nothing";
    const QString text = item->property("text").toString();
    return (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName())
               .toStdString()
           + (text.isEmpty() ? "" : " \"" + text.toStdString() + "\"");
}

/// Presses Tab and then Shift+Tab `presses` times each: the focus never
/// leaves `dialog` and always shows. Returns how many controls Tab reached.
inline int expectTabStaysInside(QQuickWindow *window, QQuickItem *dialog, int presses = 8)
{
    EXPECT_TRUE(inside(window->activeFocusItem(), dialog))
        << "the focus is behind the dialog, on " << describe(window->activeFocusItem());
    EXPECT_TRUE(ringShown(window->activeFocusItem())) << describe(window->activeFocusItem());
    QSet<QQuickItem *> reached;
    for (const Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(window, Qt::Key_Tab, mods);
            QQuickItem *now = window->activeFocusItem();
            EXPECT_TRUE(inside(now, dialog))
                << (mods ? "Shift+Tab" : "Tab") << " " << i + 1 << " went behind the dialog, to " << describe(now);
            EXPECT_TRUE(ringShown(now)) << "no ring on " << describe(now);
            if (mods == Qt::NoModifier)
                reached.insert(now);
        }
    return int(reached.size());
}

/// Presses Tab until the focus is on the visible item of `dialog` called
/// `name`; false when a round of `most` presses never reaches it.
inline bool tabTo(QQuickWindow *window, QQuickItem *dialog, const QString &name, int most = 12)
{
    for (int i = 0; i <= most; ++i) {
        QQuickItem *now = window->activeFocusItem();
        if (now && inside(now, dialog) && now->objectName() == name)
            return true;
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return false;
}

/// How a test reaches one confirmation in the window.
struct Confirmation {
    std::function<void()> ask;            ///< opens it as the page does
    std::function<QQuickItem *()> dialog; ///< the dialog, while it shows
    std::function<bool()> asking;         ///< the page's state says it is open
    std::function<bool()> untouched;      ///< nothing it confirms has happened
    std::function<bool()> done;           ///< what it confirms has happened
};

/// The keys of one confirmation: opening, the focus is inside (on Cancel)
/// and Tab and Shift+Tab go round its two buttons; Escape, Return as it
/// opens and Return on Cancel reached by Tab each only close it; Return on
/// the confirming button reached by Tab confirms.
inline void expectConfirmationKeys(QQuickWindow *window, const Confirmation &c)
{
    const std::function<void(QQuickItem *)> cancels[] = {
        [&](QQuickItem *) { QTest::keyClick(window, Qt::Key_Escape); },
        [&](QQuickItem *) { QTest::keyClick(window, Qt::Key_Return); },
        [&](QQuickItem *dialog) {
            ASSERT_TRUE(tabTo(window, dialog, QStringLiteral("confirmButton")));
            ASSERT_TRUE(tabTo(window, dialog, QStringLiteral("cancelButton")));
            QTest::keyClick(window, Qt::Key_Return);
        },
    };
    const char *names[] = {"Escape", "Return as it opens", "Return on Cancel reached by Tab"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        c.ask();
        ASSERT_TRUE(waitUntil(c.asking));
        QQuickItem *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = c.dialog();
            return dialog && inside(window->activeFocusItem(), dialog);
        })) << "the focus stayed on "
            << describe(window->activeFocusItem());
        EXPECT_EQ(window->activeFocusItem()->objectName(), QStringLiteral("cancelButton"));
        if (i == 0) {
            EXPECT_EQ(expectTabStaysInside(window, dialog), 2);
        }
        cancels[i](dialog);
        ASSERT_TRUE(waitUntil([&] { return !c.asking(); }));
        EXPECT_TRUE(c.untouched());
    }
    SCOPED_TRACE("Return on the confirming button reached by Tab");
    c.ask();
    ASSERT_TRUE(waitUntil(c.asking));
    QQuickItem *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = c.dialog();
        return dialog && inside(window->activeFocusItem(), dialog);
    }));
    ASSERT_TRUE(tabTo(window, dialog, QStringLiteral("confirmButton")));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil(c.done));
}

} // namespace Velto::Testing
