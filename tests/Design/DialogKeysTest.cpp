// Dialog card, confirmation and side panel: the ways in and out by key and click.

#include "QuickScene.h"
#include "Support/Frames.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <functional>

using Velto::Testing::QuickScene;

namespace {
// A page that shows a confirmation and logs what happens, in order.
const QByteArray kConfirmPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    property var question: Looks.confirmation("Delete this note?",
        "The recording and its summary go for good.", "Delete", function() { events += "action;" })
    ConfirmDialog {
        anchors.fill: parent
        visible: parent.question !== null
        ask: parent.question
        onClose: { parent.events += "close;"; parent.question = null }
    }
}
)";

// Closing only adds to the log and the card stays up, so a gesture that closed twice would read
// "close;close;".
const QByteArray kQuietCardPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    DialogCard {
        anchors.fill: parent
        escapes: false
        onClose: parent.events += "close;"
        Text { objectName: "inside"; text: "A form"; color: "white" }
    }
}
)";

// Like the quiet card, the panel stays up after a close. The page names only its own text;
// "closeButton" and "panel", which the gestures look up, come from SidePanel itself.
const QByteArray kPanelPage = R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    SidePanel {
        anchors.fill: parent
        title: "Send to"
        symbol: "paperplane"
        onClose: parent.events += "close;"
        Text { objectName: "inside"; text: "Pick a place"; color: "white" }
    }
}
)";

// The ways a case can act on a page; perform has a branch for each. Return and Enter are separate
// keys in Qt, the main one and the keypad one, so both are listed.
enum class Gesture {
    escape,
    enter,
    returnKey,
    cancelButton,
    confirmButton,
    scrim,
    card,
    closeButton,
    panel,
    tabToCancelAndReturn,
    tabToConfirmAndReturn
};

// One row of the table below: a page, one gesture on it and the log it must leave.
struct GestureCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Points at one of the page constants above, which live as long as the program; it is read
    // only when the test runs.
    const QByteArray *page;
    Gesture gesture;
    // The whole log in order. An empty string means that the gesture must change nothing.
    const char *events;
};

// Sends one gesture to a page that is already loaded. Items are looked up by object name and used
// directly, so a case must pair its gesture with a page that has that item: cancelButton with the
// confirmation, closeButton with the panel.
void perform(QuickScene &scene, Gesture g)
{
    QQuickWindow *w = scene.window();
    auto click = [&](QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); };
    switch (g) {
    case Gesture::escape: QTest::keyClick(w, Qt::Key_Escape); break;
    case Gesture::returnKey: QTest::keyClick(w, Qt::Key_Return); break;
    case Gesture::enter: QTest::keyClick(w, Qt::Key_Enter); break;
    case Gesture::cancelButton: click(QuickScene::centre(scene.find("cancelButton"))); break;
    case Gesture::confirmButton: click(QuickScene::centre(scene.find("confirmButton"))); break;
    case Gesture::closeButton: click(QuickScene::centre(scene.find("closeButton"))); break;
    // A point near the window's corner, which has to stay outside the card and the panel for this
    // to count as a click on the scrim.
    case Gesture::scrim: click(QPoint(5, 5)); break;
    case Gesture::card: {
        // On the card's inner margin, off any control.
        QQuickItem *card = scene.find("card");
        // The click wants window coordinates, so the card's own point is mapped to the scene
        // first.
        click(card->mapToScene(QPointF(4, 4)).toPoint());
        break;
    }
    case Gesture::panel: click(QuickScene::centre(scene.find("panel"))); break;
    case Gesture::tabToCancelAndReturn:
    case Gesture::tabToConfirmAndReturn: {
        // Reached by Tab, the button shows the ring and takes Return.
        QQuickItem *cancel = scene.find(g == Gesture::tabToCancelAndReturn ? "cancelButton" : "confirmButton");
        // Six presses at most, so a Tab order that misses the button fails below instead of
        // looping forever. If the button already has the focus, no Tab is sent.
        for (int presses = 0; presses < 6 && !cancel->hasActiveFocus(); ++presses)
            QTest::keyClick(w, Qt::Key_Tab);
        // A failed ASSERT leaves perform only; the calling test carries on with its own checks.
        ASSERT_TRUE(cancel->hasActiveFocus());
        QQuickItem *ring = nullptr;
        // A std::function, because the lambda has to call itself by name. It goes through the
        // visual children, starting with the button itself.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == u"focusRing")
                ring = item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(cancel);
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->isVisible());
        // The key goes to the window, which hands it to the focused item: the button, as checked
        // above.
        QTest::keyClick(w, Qt::Key_Return);
        break;
    }
    }
}
} // namespace

// Holds no state of its own; it only ties the table's rows to the test body.
class DialogGestures : public ::testing::TestWithParam<GestureCase> {};

TEST_P(DialogGestures, CloseAndConfirmInTheRightOrder)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(*GetParam().page)) << scene.warnings().join(u'\n').toStdString();
    perform(scene, GetParam().gesture);
    // Gestures answer at once; whatever is left runs by the next frame, so
    // a second close or action shows up before the check.
    const QString expected = QString::fromLatin1(GetParam().events);
    // An empty log matches before anything has happened, so waiting for it would prove nothing.
    // Those cases rely on the frame below.
    if (!expected.isEmpty()) {
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return scene.root()->property("events").toString() == expected; }));
    }
    ASSERT_TRUE(Velto::Testing::nextFrame(scene.window()));
    // Compared again after the frame: a log that reached "close;action;" and then grew another
    // "close;" passes the wait but fails here.
    EXPECT_EQ(scene.root()->property("events").toString(), QString::fromLatin1(GetParam().events));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

// On the confirmation page, closing sets question to null before the action is logged.
// "close;action;" therefore also shows that the action still runs once the question it came with
// has been cleared. The last argument turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogGestures,
    ::testing::Values(GestureCase{"EscapeCancels", &kConfirmPage, Gesture::escape, "close;"},
                      GestureCase{"CancelCancels", &kConfirmPage, Gesture::cancelButton, "close;"},
                      GestureCase{"ReturnOnCancelReachedByTabCancels", &kConfirmPage, Gesture::tabToCancelAndReturn,
                                  "close;"},
                      GestureCase{"ScrimCancels", &kConfirmPage, Gesture::scrim, "close;"},
                      // Cancel has the focus as the question opens: Return
                      // alone never confirms.
                      GestureCase{"ReturnOnOpeningCancels", &kConfirmPage, Gesture::returnKey, "close;"},
                      GestureCase{"EnterOnOpeningCancels", &kConfirmPage, Gesture::enter, "close;"},
                      GestureCase{"ReturnOnConfirmReachedByTabConfirmsAfterClosing", &kConfirmPage,
                                  Gesture::tabToConfirmAndReturn, "close;action;"},
                      GestureCase{"ButtonConfirmsAfterClosing", &kConfirmPage, Gesture::confirmButton, "close;action;"},
                      GestureCase{"CardClickKeepsItOpen", &kConfirmPage, Gesture::card, ""},
                      GestureCase{"QuietCardIgnoresEscape", &kQuietCardPage, Gesture::escape, ""},
                      GestureCase{"QuietCardClosesOnScrim", &kQuietCardPage, Gesture::scrim, "close;"},
                      GestureCase{"PanelEscape", &kPanelPage, Gesture::escape, "close;"},
                      GestureCase{"PanelScrim", &kPanelPage, Gesture::scrim, "close;"},
                      GestureCase{"PanelCloseButton", &kPanelPage, Gesture::closeButton, "close;"},
                      GestureCase{"PanelInsideKeepsItOpen", &kPanelPage, Gesture::panel, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Both overlays fill the page, and the dialog is declared later, so it lies on top. Its onClose
// hides it, which is what lets the second Escape reach the panel.
TEST(Overlays, OnlyTheTopOverlayAnswersEscape)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property string events: ""
    property bool asking: true
    SidePanel {
        anchors.fill: parent
        title: "Send to"
        onClose: parent.events += "panel;"
    }
    ConfirmDialog {
        anchors.fill: parent
        visible: parent.asking
        ask: Looks.confirmation("Discard?", "Your changes are lost.", "Discard", function() {})
        onClose: { parent.events += "dialog;"; parent.asking = false }
    }
})"));
    QTest::keyClick(scene.window(), Qt::Key_Escape);
    // keyClick delivers the key before it returns, so the log can be read without waiting.
    EXPECT_EQ(scene.root()->property("events").toString(), QStringLiteral("dialog;"));
    QTest::keyClick(scene.window(), Qt::Key_Escape);
    // The log adds up: "dialog;" is from the first key, and a single "panel;" is from the second.
    EXPECT_EQ(scene.root()->property("events").toString(), QStringLiteral("dialog;panel;"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

TEST(ConfirmDialog, KeepsItsWidthAndGrowsForALongLine)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    ConfirmDialog {
        anchors.fill: parent
        ask: Looks.confirmation("Remove member?", "Long. ".repeat(80), "Remove", function() {})
    }
})"));
    QQuickItem *card = scene.find("card");
    ASSERT_TRUE(card);
    // The line is 480 characters long, yet the width must stay fixed and the text wrap.
    EXPECT_EQ(card->width(), 380);
    // The exact height depends on the font, so only a lower bound is checked.
    EXPECT_GT(card->height(), 200);
}

TEST(DialogField, AccentBorderOnlyWhileFocusedAndReturnSubmits)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    property int submits: 0
    DialogField { objectName: "first"; width: 200; text: "hello"; onSubmit: parent.submits += 1 }
    DialogField { objectName: "second"; y: 50; width: 200 }
})"));
    // Reads the colour afresh on each call. The border is a grouped property of the background, an
    // object of its own, hence the extra step through QObject.
    auto border = [&](const char *name) {
        auto *bg = scene.find(name)->property("background").value<QQuickItem *>();
        return bg->property("border").value<QObject *>()->property("color").value<QColor>();
    };
    // The field already holds "hello" but has no focus, so the border is still the faint white.
    EXPECT_EQ(border("first"), QColor::fromRgbF(1, 1, 1, 0.08f));
    scene.find("first")->forceActiveFocus();
    // rgb() leaves the opacity out, so the hue is compared exactly here and the opacity by itself
    // on the next line, with a tolerance for the rounding in QColor's stored channels.
    EXPECT_EQ(border("first").rgb(), QColor(0x70, 0x63, 0xBE).rgb());
    EXPECT_NEAR(border("first").alphaF(), 0.7, 0.01);
    QTest::keyClick(scene.window(), Qt::Key_Return);
    EXPECT_EQ(scene.root()->property("submits").toInt(), 1);
    // Moves the focus away while the first field keeps its text, which separates being focused
    // from being filled.
    scene.find("second")->forceActiveFocus();
    EXPECT_EQ(border("first"), QColor::fromRgbF(1, 1, 1, 0.08f)) << "text alone does not light the border";
    QTest::keyClick(scene.window(), Qt::Key_Return); // no onSubmit given: nothing happens
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

namespace {

// A page with a button, a shortcut and a key handler of its own behind an
// overlay that opens over it; `overlay` is the overlay's QML, shown while
// `open`, closing by setting it false.
QByteArray pageBehind(const char *overlay)
{
    // The overlay goes in as the last child of the page, so it lies above the column, and its QML
    // can use the id `page`. Keys that the focused item leaves unhandled travel up to the page's
    // Keys handler, which is how a leak would be counted.
    return QByteArray(R"(
import QtQuick
import Velto.Design
Item {
    id: page
    property bool open: false
    property int shortcuts: 0
    property int keys: 0
    property int behindClicks: 0
    focus: true
    Keys.onPressed: page.keys += 1
    Shortcut { sequence: "Ctrl+K"; onActivated: page.shortcuts += 1 }
    Column {
        VeltoButton { objectName: "behind"; text: "Collapse"; onClicked: page.behindClicks += 1 }
        VeltoButton { objectName: "behindToo"; text: "Ask" }
    }
)") + overlay
           + "\n}\n";
}

// Holds its page by value, since pageBehind builds a new text for each case.
struct KeepCase {
    const char *name;
    QByteArray page;
    int controls; // the overlay's controls in its Tab round
};

// Carries no state; each KeepCase gives one run of the whole sequence below.
class KeepsTheKeyboard : public ::testing::TestWithParam<KeepCase> {};

} // namespace

// One long sequence on a single scene, where the order matters: focus a button behind, open the
// overlay, Tab round it both ways, try the page's keys, pull the focus away, then press Escape.
// Everything before Escape needs the overlay to be still open.
TEST_P(KeepsTheKeyboard, TabGoesRoundItsOwnControlsAndNothingBehindTakesKeys)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(GetParam().page)) << scene.warnings().join(u'\n').toStdString();
    QQuickWindow *w = scene.window();
    QQuickItem *behind = scene.find("behind");
    // Gives the focus a known place to come back to, which the check after Escape compares with.
    behind->forceActiveFocus(Qt::TabFocusReason);
    scene.root()->setProperty("open", true);
    QQuickItem *overlay = scene.find("overlay");
    ASSERT_TRUE(overlay);
    // Climbs from the item through its visual parents; the overlay itself counts as inside. Null,
    // when nothing has the focus, gives false.
    auto inside = [&](QQuickItem *item) {
        for (; item; item = item->parentItem())
            if (item == overlay)
                return true;
        return false;
    };
    // Looks for a ring anywhere under the item. Without one, only a text input passes, so a button
    // that lacks a ring fails.
    auto ringShown = [&](QQuickItem *item) {
        QQuickItem *ring = nullptr;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName() == u"focusRing")
                ring = i;
            for (QQuickItem *child : i->childItems())
                walk(child);
        };
        walk(item);
        // Fields show the focus by their border instead.
        return ring ? ring->isVisible() : item->inherits("QQuickTextInput");
    };
    // The overlay may take the focus on a later turn, so this waits instead of looking once.
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return inside(w->activeFocusItem()); }))
        << "the focus stayed behind the overlay";
    EXPECT_TRUE(ringShown(w->activeFocusItem())) << "no ring on the control Return would press";

    // The second direction starts wherever the first one ended. That is fine, because distinct
    // items are counted and not their order.
    for (const Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(mods == Qt::NoModifier ? "Tab" : "Shift+Tab");
        QSet<QQuickItem *> reached;
        // Two full rounds and one press more: 7 for three controls, 5 for two. A way out at the
        // point where the round wraps would therefore show up.
        for (int presses = 0; presses < 2 * GetParam().controls + 1; ++presses) {
            QTest::keyClick(w, Qt::Key_Tab, mods);
            QQuickItem *now = w->activeFocusItem();
            // Has to come before the ring check: inside accepts null, while ringShown and
            // objectName need an item.
            ASSERT_TRUE(inside(now)) << "press " << presses << " left the overlay for "
                                     << (now ? now->objectName().toStdString() : "nothing");
            EXPECT_TRUE(ringShown(now)) << now->objectName().toStdString();
            reached.insert(now);
        }
        // Fewer means that Tab skipped a control, more that something uncounted took the focus.
        EXPECT_EQ(reached.size(), GetParam().controls);
    }

    // The page's shortcut and key handler hear nothing while it is open.
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    // No shortcut uses X, so if it got through, it would land in the page's key handler.
    QTest::keyClick(w, Qt::Key_X);
    EXPECT_EQ(scene.root()->property("shortcuts").toInt(), 0);
    EXPECT_EQ(scene.root()->property("keys").toInt(), 0);

    // Something behind taking the focus in code doesn't keep it.
    behind->forceActiveFocus();
    // The call above does not go through the overlay, which has to notice the change and take the
    // focus back, perhaps a turn later.
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return inside(w->activeFocusItem()); }));

    // Escape closes it; the focus goes back to where it was, and the page
    // answers its keys again.
    QTest::keyClick(w, Qt::Key_Escape);
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return !scene.root()->property("open").toBool(); }));
    // The very button focused before the overlay opened, not just any item on the page.
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return w->activeFocusItem() == behind; }))
        << (w->activeFocusItem() ? w->activeFocusItem()->objectName().toStdString() : "nothing");
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    // Exactly one: the earlier Ctrl+K was dropped and not kept for later. It also shows that the
    // shortcut works, so the zero above was due to the overlay.
    EXPECT_EQ(scene.root()->property("shortcuts").toInt(), 1);
    EXPECT_EQ(scene.root()->property("behindClicks").toInt(), 0);
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

// The numbers count what Tab can reach: Cancel and the confirming button; the field and two
// buttons; and for the panel, the Jira button plus one control that the panel brings along.
INSTANTIATE_TEST_SUITE_P(Overlays, KeepsTheKeyboard,
                         ::testing::Values(KeepCase{"Confirmation", pageBehind(R"(
    ConfirmDialog {
        objectName: "overlay"
        anchors.fill: parent
        visible: page.open
        ask: Looks.confirmation("Delete this note?", "It goes for good.", "Delete", function() {})
        onClose: page.open = false
    })"),
                                                    2},
                                           KeepCase{"CardWithAField", pageBehind(R"(
    DialogCard {
        objectName: "overlay"
        anchors.fill: parent
        visible: page.open
        initialFocus: field
        onClose: page.open = false
        Column {
            spacing: 8
            DialogField { id: field; width: 200 }
            VeltoButton { text: "Copy link" }
            VeltoButton { text: "Done"; onClicked: page.open = false }
        }
    })"),
                                                    3},
                                           KeepCase{"SidePanel", pageBehind(R"(
    SidePanel {
        objectName: "overlay"
        anchors.fill: parent
        visible: page.open
        title: "Send to"
        onClose: page.open = false
        VeltoButton { text: "Jira" }
    })"),
                                                    2}),
                         [](const auto &info) { return std::string(info.param.name); });

// Two overlays, each keeping the focus to itself, where the upper one is opened from a button in
// the lower one. Only the upper may hold the keys while it is up, and the lower must then resume
// at the button that opened it.
TEST(FocusTrap, AQuestionOverADialogTakesTheKeysAndGivesThemBack)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(R"(
import QtQuick
import Velto.Design
Item {
    id: page
    property bool asking: false
    property string events: ""
    DialogCard {
        objectName: "outer"
        anchors.fill: parent
        onClose: page.events += "outer;"
        Column {
            VeltoButton { objectName: "remove"; text: "Remove"; onClicked: page.asking = true }
            VeltoButton { objectName: "done"; text: "Done" }
        }
    }
    ConfirmDialog {
        objectName: "question"
        anchors.fill: parent
        visible: page.asking
        ask: Looks.confirmation("Remove Ada?", "She loses access.", "Remove", function() { page.events += "removed;" })
        onClose: { page.events += "question;"; page.asking = false }
    }
})")) << scene.warnings().join(u'\n').toStdString();
    QQuickWindow *w = scene.window();
    QQuickItem *remove = scene.find("remove");
    // The card names no initialFocus, so it is expected to start at its first control.
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return w->activeFocusItem() == remove; }));
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(scene.root()->property("asking").toBool());
    // Looked up beneath the question, so that only its own Cancel can match.
    QQuickItem *cancel = scene.find("question")->findChild<QQuickItem *>(QStringLiteral("cancelButton"));
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return w->activeFocusItem() == cancel; }));
    // Five presses go round the question's two buttons twice and once more. Neither button of the
    // dialog beneath may end up with the focus.
    for (int presses = 0; presses < 5; ++presses) {
        QTest::keyClick(w, Qt::Key_Tab);
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return w->activeFocusItem()->objectName() != u"done"; }));
        EXPECT_NE(w->activeFocusItem(), remove);
    }
    // Escape answers the question only; the dialog under it gets its focus back.
    QTest::keyClick(w, Qt::Key_Escape);
    // "removed;" is absent too: Escape closes the question without running its action.
    EXPECT_EQ(scene.root()->property("events").toString(), QStringLiteral("question;"));
    EXPECT_TRUE(Velto::Testing::waitUntil([&] { return w->activeFocusItem() == remove; }));
    QTest::keyClick(w, Qt::Key_Escape);
    // With the question hidden, the same key now reaches the card, whose handler only logs.
    EXPECT_EQ(scene.root()->property("events").toString(), QStringLiteral("question;outer;"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
}

// A button's tooltip goes when a dialog or a side panel opens over it, the
// pointer resting where it was: the overlay has the pointer now.
TEST(Overlays, ATooltipGoesWhenAnOverlayOpensOverItsButton)
{
    // Both overlays run on the same page; only the type name put into the QML differs, so the
    // properties set there must exist on both.
    for (const char *overlay : {"DialogCard", "SidePanel"}) {
        SCOPED_TRACE(overlay);
        QuickScene scene;
        const QByteArray page = QByteArray(R"(
import QtQuick
import QtQuick.Controls
import Velto.Design
Item {
    property bool open: false
    VeltoButton {
        objectName: "share"
        x: 40; y: 40
        text: "Share"
        ToolTip.text: "Share note"
        ToolTip.visible: hovered
    }
    )") + overlay + R"( {
        anchors.fill: parent
        visible: parent.open
        title: "Share note"
    }
}
)";
        ASSERT_TRUE(scene.load(page)) << scene.warnings().join(u'\n').toStdString();
        QQuickItem *button = scene.find("share");
        ASSERT_TRUE(button);
        // The pointer comes onto the button from beside it.
        QTest::mouseMove(scene.window(), QPoint(400, 500));
        QTest::mouseMove(scene.window(), QuickScene::centre(button));
        // Without this, the last check would also pass for a button the pointer had never reached.
        ASSERT_TRUE(Velto::Testing::waitUntil([&] { return button->property("hovered").toBool(); }));
        // The pointer isn't moved after this, so only the overlay's opening can end the hover.
        scene.root()->setProperty("open", true);
        // The tooltip's visibility is bound to hovered, so the test watches that property instead
        // of looking for the tooltip.
        EXPECT_TRUE(Velto::Testing::waitUntil([&] { return !button->property("hovered").toBool(); }))
            << "the tooltip stays over the overlay";
        EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(u'\n').toStdString();
    }
}
