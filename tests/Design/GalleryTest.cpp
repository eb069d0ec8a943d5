// Renders every component in its states offscreen and writes one PNG per
// component into the build folder (gallery/), for a person to look at.

#include "QuickScene.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QTest>

using Velto::Testing::QuickScene;

namespace {
struct Page {
    const char *name;
    const char *body; // items inside a Flow, one per state
    QSize size = {640, 300};
};

const Page kPages[] = {
    {"buttons", R"(
        Repeater {
            model: [ButtonLook.Primary, ButtonLook.Secondary, ButtonLook.Accent, ButtonLook.Ghost]
            delegate: Column {
                required property int modelData
                spacing: 8
                VeltoButton { variant: modelData; size: ButtonLook.Small; text: "Small" }
                VeltoButton { variant: modelData; text: "Medium" }
                VeltoButton { variant: modelData; size: ButtonLook.Large; text: "Large" }
                VeltoButton { variant: modelData; text: "Disabled"; enabled: false }
                VeltoButton { variant: modelData; text: "Loading"; loading: true }
                VeltoButton { variant: modelData; iconOnly: true; symbol: "xmark" }
                VeltoButton { variant: modelData; text: "Share"; symbol: "paperplane"; minWidth: 120 }
            }
        }
        DoneMark { text: "Allowed" }
        DoneMark { text: "" })", {640, 360}},
    {"small-components", R"(
        Repeater {
            model: ["uploading", "uploaded", "extracting", "ready", "failed", "unknown"]
            delegate: StatusChip { required property string modelData; status: modelData }
        }
        Field { width: 220; placeholder: "Title" }
        Field { width: 220; text: "secret"; secure: true }
        Tabs { options: ["All", "Open", "Done"]; selection: "Open"; counts: ({"Open": 3, "Done": 0}) }
        Tabs { options: ["Day", "Week"]; selection: "Month" }
        Bullets { width: 260; items: ["Faster uploads", "A much longer line that wraps onto the next line under itself"] }
        Hairline { width: 200 }
        LiveDot {}
        LiveDot { color: "#e5484d" }
        Keycap { text: "Alt" }
        Keycap { text: "Space" }
        PlatformTile { platform: "dictation" }
        PlatformTile { platform: "mic"; size: 28 }
        PlatformTile { platform: "zoom"; size: 20 }
        PlatformTile { kind: "app"; appId: "org.example.none" })", {640, 360}},
    {"tiles", R"(
        StatTile { width: 180; symbol: "doc.text"; label: "Notes"; value: "128" }
        StatTile { width: 180; symbol: "users"; label: "Seats"; value: "7"; hint: "3 left"; progress: 0.5 }
        StatTile { width: 180; symbol: "clock"; label: "Hours"; value: "12"; progress: 1.3 }
        BrandTile { provider: "slack" }
        BrandTile { provider: "atlassian"; size: 20 }
        BrandTile { provider: "unknown" }
        PersonCircle { initials: "AB" }
        PersonCircle { initials: "CD"; lit: true }
        PersonCircle { initials: "EF"; lit: true; pending: true }
        Chip { text: "OAuth" }
        Chip { text: "OAuth"; lit: true }
        TickLine { width: 220; text: "Sends summaries to a channel after every call" })", {640, 320}},
    {"marks", R"(
        VeltoMark { size: 16 }
        VeltoMark { size: 48; color: Theme.primary }
        VeltoMark { size: 96; spinning: true }
        Item {
            width: 40; height: 40
            Rectangle { anchors.fill: parent; radius: 20; color: Theme.fill }
            BorderBeam { anchors.fill: parent; active: true; strength: 0.6 }
        }
        Item {
            width: 120; height: 40
            Rectangle { anchors.fill: parent; radius: 12; color: Theme.fill }
            BorderBeam { anchors.fill: parent; active: true; colorful: false; cornerRadius: 12 }
        }
        Item {
            width: 40; height: 40
            BorderBeam { anchors.fill: parent; active: true; reduceMotion: true }
        }
        SymbolImage { symbol: "mic.fill"; size: 24; color: "white" }
        SymbolImage { symbol: "gearshape"; size: 24; color: Theme.primary })", {640, 200}},
    {"pickers-and-notices", R"(
        MenuPill { pillWidth: 160; value: "high"; options: [{id: "low", label: "Low"}, {id: "high", label: "High"}] }
        MenuPill { pillWidth: 160; value: "other"; options: [] }
        MenuPill { pillWidth: 160; value: "low"; enabled: false; options: [{id: "low", label: "Low"}] }
        NoticeLine { line: "Invitation sent" }
        NoticeLine { line: "Couldn't send invite: the address was refused by the server"; isError: true }
        NativeTextView { width: 260; height: 80; text: "Your words land here" })", {640, 260}},
};

const char *kConfirm = R"(
import QtQuick
import Velto.Design
Item {
    Rectangle { anchors.fill: parent; color: "#222"; Text { x: 20; y: 20; text: "The page"; color: "white" } }
    ConfirmDialog {
        anchors.fill: parent
        ask: Looks.confirmation("Delete this note?",
            "The recording, transcript and summary are removed for everyone in the workspace.", "Delete", function() {})
    }
})";

const char *kPanel = R"(
import QtQuick
import Velto.Design
Item {
    Rectangle { anchors.fill: parent; color: "#222" }
    SidePanel {
        anchors.fill: parent
        title: "Send to"
        symbol: "paperplane"
        panelWidth: 300
        Column {
            width: 260
            spacing: 8
            DialogLabel { text: "PROJECT" }
            DialogField { width: 260; placeholder: "Search projects" }
            Repeater { model: 20; Text { required property int index; text: "Row " + index; color: "white" } }
        }
    }
})";

bool hasDrawing(const QImage &img)
{
    const QRgb background = img.pixel(0, 0);
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (img.pixel(x, y) != background)
                return true;
    return false;
}

void render(const char *name, const QByteArray &qml, QSize size)
{
    QuickScene scene;
    ASSERT_TRUE(scene.load(qml, size)) << name << ": " << scene.warnings().join(u'\n').toStdString();
    QTest::qWait(120); // let animations and frame-driven decorations run a little
    const QImage shot = scene.window()->grabWindow();
    ASSERT_FALSE(shot.isNull()) << name;
    EXPECT_TRUE(hasDrawing(shot)) << name;
    QDir().mkpath(QStringLiteral(VELTO_GALLERY_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(VELTO_GALLERY_DIR "/%1.png").arg(QString::fromLatin1(name))));
    EXPECT_TRUE(scene.warnings().isEmpty()) << name << ":\n" << scene.warnings().join(u'\n').toStdString();
}
} // namespace

class Gallery : public ::testing::TestWithParam<Page> {};

TEST_P(Gallery, RendersEveryStateWithoutWarnings)
{
    const Page &p = GetParam();
    const QByteArray qml = QByteArray(R"(
import QtQuick
import Velto.Design
Flow {
    padding: 16
    spacing: 14
)") + p.body + "\n}\n";
    render(p.name, qml, p.size);
}

INSTANTIATE_TEST_SUITE_P(Components, Gallery, ::testing::ValuesIn(kPages), [](const auto &info) {
    std::string n = info.param.name;
    std::erase(n, '-');
    return n;
});

TEST(Gallery, DialogAndPanelRender)
{
    render("confirm-dialog", kConfirm, {640, 420});
    render("side-panel", kPanel, {640, 420});
}

TEST(Gallery, PopUpMenuRenders)
{
    render("pop-up-menu", R"(
import QtQuick
import Velto.Design
Item {
    Rectangle { id: anchorItem; x: 20; y: 20; width: 10; height: 10; color: "transparent" }
    // Opened once the item is in the window, as a click would be.
    Timer { interval: 10; running: true; onTriggered: PopUp.show([
        PopUp.header("Visibility"),
        PopUp.item("Only me", "lock.fill", true, function() {}),
        PopUp.item("Workspace", "users", false, function() {}),
        PopUp.separator(),
        PopUp.item("Copy link", "link", false, function() {})
    ], anchorItem) }
})", {320, 260});
}
