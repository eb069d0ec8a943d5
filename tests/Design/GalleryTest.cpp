// Renders every component in its states offscreen and writes one PNG per
// component into the build folder (gallery/), for a person to look at.

#include "QuickScene.h"
#include "Support/Animations.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>

#include <functional>

using Velto::Testing::QuickScene;

namespace {
// One picture of the gallery. The name becomes the PNG's file name and, without its hyphens, the
// end of the test's name; the body is pasted as it stands between the braces of a Flow.
struct Page {
    const char *name;
    const char *body; // items inside a Flow, one per state
    // In the scene's own units. On a screen with a device pixel ratio above 1 the grabbed picture
    // has more pixels than this.
    QSize size = {640, 300};
};

// Each entry becomes one test through the INSTANTIATE_TEST_SUITE_P below. Names must stay distinct
// once their hyphens are gone, because gtest refuses two parameters with the same name. The bodies
// hold odd input next to the usual states: an unknown status, a selection that is not among the
// tabs ("Month"), a progress of 1.3, a picker with no options. All of it has to draw without a
// single QML warning.
const Page kPages[] = {
    {"buttons",
     R"(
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
        DoneMark { text: "" })",
     {640, 360}},
    {"small-components",
     R"(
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
        PlatformTile { kind: "app"; appId: "org.example.none" })",
     {640, 360}},
    {"tiles",
     R"(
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
        TickLine { width: 220; text: "Sends summaries to a channel after every call" })",
     {640, 320}},
    {"marks",
     R"(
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
        SymbolImage { symbol: "gearshape"; size: 24; color: Theme.primary })",
     {640, 200}},
    {"pickers-and-notices",
     R"(
        MenuPill { pillWidth: 160; value: "high"; options: [{id: "low", label: "Low"}, {id: "high", label: "High"}] }
        MenuPill { pillWidth: 160; value: "other"; options: [] }
        MenuPill { pillWidth: 160; value: "low"; enabled: false; options: [{id: "low", label: "Low"}] }
        NoticeLine { line: "Invitation sent" }
        NoticeLine { line: "Couldn't send invite: the address was refused by the server"; isError: true }
        NativeTextView { width: 260; height: 80; text: "Your words land here" })",
     {640, 260}},
};

// The page behind the dialog matters to the checks. Its text starts at (20, 20), so the pixel at
// (0, 0) is plain backdrop, and that pixel is what hasDrawing() and showsContent() compare
// everything with.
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

// The page here is a bare rectangle, so any text in the picture comes from the panel. The field
// and the twenty rows give its area the many colours that showsContent() asks for.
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

// Whether the picture holds anything besides the colour of its top left pixel. It stops at the
// first pixel that differs. The image must not be null, which render() asserts before calling.
bool hasDrawing(const QImage &img)
{
    const QRgb background = img.pixel(0, 0);
    // Every second pixel of every second row is enough for text and shapes, and reads only a
    // quarter of the picture.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (img.pixel(x, y) != background)
                return true;
    return false;
}

/// The area of `item` in the picture, inset by `margin` (rounded corners,
/// border), in the picture's pixels.
QRect areaOf(QQuickItem *item, const QImage &shot, qreal margin)
{
    // The margin is taken off in scene units, before scaling. An item of 300 by 200 at (100, 50)
    // with a margin of 20 leaves the area from (120, 70) to (380, 230).
    const QRectF r =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(margin, margin, -margin, -margin);
    // A grabbed picture is measured in device pixels while items are measured in scene units. At a
    // ratio of 2 the area above becomes (240, 140) to (760, 460).
    const qreal dpr = shot.devicePixelRatio();
    // The intersection keeps every later pixel() call inside the picture. An item that lies wholly
    // outside gives an empty area, which showsContent() turns down.
    return QRect(QPointF(r.topLeft() * dpr).toPoint(), QPointF(r.bottomRight() * dpr).toPoint()) & shot.rect();
}

/// Whether `area` of the picture shows a card with something written on it:
/// a fill of its own, unlike the picture's corner (the dimmed page), and
/// many colours on it (text edges) where a plain fill has one.
bool showsContent(const QImage &shot, QRect area)
{
    // An empty or collapsed area has nothing to judge, so a card that was laid out at almost no
    // size counts as showing nothing.
    if (area.width() < 8 || area.height() < 8)
        return false;
    // Counts exact colour values, so each shade along a smoothed text edge is an entry of its own.
    QHash<QRgb, int> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++colours[shot.pixel(x, y)];
    // The colour that covers the most pixels is taken as the card's fill, since text covers far
    // less than the surface it stands on.
    QRgb fill = 0;
    int most = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            fill = it.key();
        }
    // Both halves are needed. An empty card has a fill of its own but too few colours, while a
    // card that is not drawn leaves the page's colour as the commonest one, equal to the corner.
    // The eight colours include the fill itself.
    return fill != shot.pixel(0, 0) && colours.size() >= 8;
}

/// Renders `qml`, checks it drew without warnings and saves the picture.
/// `content` names the item (a dialog's card, a panel) whose own area must
/// show something; `ready` is what to wait for before taking the picture.
void render(const char *name, const QByteArray &qml, QSize size, const char *content = nullptr,
            const std::function<bool(QuickScene &)> &ready = {})
{
    // A new scene for each picture, so the warnings checked at the end belong to this picture
    // alone.
    QuickScene scene;
    // A failed ASSERT leaves only this function. The calling test goes on, so a broken dialog does
    // not keep the side panel from being rendered.
    ASSERT_TRUE(scene.load(qml, size)) << name << ": " << scene.warnings().join(u'\n').toStdString();
    // Comes before the wait for animations: something opened by a timer has not started to animate
    // when load() returns, and that wait could end before there is anything to wait for.
    if (ready) {
        ASSERT_TRUE(Velto::Testing::waitUntil([&] { return ready(scene); })) << name;
    }
    // A picture taken in the middle of a transition would differ from run to run, and a card that
    // is still fading in could fail the content check.
    ASSERT_TRUE(Velto::Testing::waitForAnimations(scene.window())) << name;
    const QImage shot = scene.window()->grabWindow();
    ASSERT_FALSE(shot.isNull()) << name;
    EXPECT_TRUE(hasDrawing(shot)) << name;
    if (content) {
        // findItem() walks the visual tree from the window's content item, so it also reaches
        // items that a component creates inside itself or places outside the root.
        QQuickItem *item = scene.findItem([&](QQuickItem *i) { return i->objectName() == QLatin1String(content); });
        ASSERT_TRUE(item) << name << ": no " << content;
        // The check that counts for dialogs: hasDrawing() above is already satisfied by the text
        // of the page behind them.
        EXPECT_TRUE(showsContent(shot, areaOf(item, shot, 20))) << name << ": the " << content << " shows nothing";
    }
    // Creates missing parent folders and succeeds when the folder exists, so each test can run
    // alone and in any order.
    QDir().mkpath(QStringLiteral(VELTO_GALLERY_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(VELTO_GALLERY_DIR "/%1.png").arg(QString::fromLatin1(name))));
    // Checked after saving, so the picture is there to look at even when a warning fails the test.
    // The list covers everything since the scene was made, rendering included.
    EXPECT_TRUE(scene.warnings().isEmpty()) << name << ":\n" << scene.warnings().join(u'\n').toStdString();
}
} // namespace

// Adds nothing but the Page parameter. The parameterised tests run under the suite name
// Components/Gallery, so the plain TEST(Gallery, ...) cases below form a suite of their own and do
// not use this class.
class Gallery : public ::testing::TestWithParam<Page> {};

TEST_P(Gallery, RendersEveryStateWithoutWarnings)
{
    const Page &p = GetParam();
    // The padding of 16 keeps the components away from the top left pixel, which hasDrawing()
    // takes for the background. The brace that closes the Flow is added after the body, so a body
    // has to be balanced in itself.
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
    // gtest accepts only letters, digits and underscores in a parameter's name, so
    // "small-components" runs as smallcomponents. The PNG keeps the hyphen.
    std::erase(n, '-');
    return n;
});

TEST(Gallery, DialogAndPanelRender)
{
    // "card" and "panel" are object names set inside the components, not in the QML above.
    // Renaming one there makes render() stop with "no card" or "no panel".
    render("confirm-dialog", kConfirm, {640, 420}, "card");
    render("side-panel", kPanel, {640, 420}, "panel");
}

TEST(Gallery, TheContentCheckFailsOnAnEmptyCardOrTheBareBackdrop)
{
    // The same page and dimmed backdrop, with nothing (or nothing drawn) on top.
    const QByteArray emptyCard = R"(
import QtQuick
import Velto.Design
Item {
    Rectangle { anchors.fill: parent; color: "#222"; Text { x: 20; y: 20; text: "The page"; color: "white" } }
    DialogCard { anchors.fill: parent }
})";
    // At opacity 0 the card still exists and keeps its geometry, so it is found and has an area,
    // but the pixels there are those of the page.
    const QByteArray hiddenCard = R"(
import QtQuick
import Velto.Design
Item {
    Rectangle { anchors.fill: parent; color: "#222"; Text { x: 20; y: 20; text: "The page"; color: "white" } }
    ConfirmDialog {
        anchors.fill: parent
        opacity: 0
        ask: Looks.confirmation("Delete this note?", "Gone for good.", "Delete", function() {})
    }
})";
    for (const QByteArray *qml : {&emptyCard, &hiddenCard}) {
        QuickScene scene;
        ASSERT_TRUE(scene.load(*qml, {640, 420})) << scene.warnings().join(u'\n').toStdString();
        ASSERT_TRUE(Velto::Testing::waitForAnimations(scene.window()));
        const QImage shot = scene.window()->grabWindow();
        QQuickItem *card = scene.find("card");
        ASSERT_TRUE(card);
        // Passes because of the words "The page", which is why a dialog needs the stricter check
        // on the next line.
        EXPECT_TRUE(hasDrawing(shot)) << "the page alone passes the old check";
        // The two pages fail for different reasons: the empty card for want of colours, the hidden
        // one because its commonest colour is the #222 of the corner.
        EXPECT_FALSE(showsContent(shot, areaOf(card, shot, 20)));
    }
}

TEST(Gallery, PopUpMenuRenders)
{
    // No content name is given, because a menu is a popup and not an item that findItem() could
    // return. The anchor is transparent, so whatever is drawn comes from the menu.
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
})",
           {320, 260}, nullptr, [](QuickScene &scene) {
               // The menu's class is private to Qt Quick, so it is recognised by its class name.
               // Its "opened" property turns true only when the enter transition has ended, so a
               // menu that is still appearing does not count.
               for (QObject *child : scene.window()->contentItem()->children())
                   if (child->inherits("QQuickMenu") && child->property("opened").toBool())
                       return true;
               return false;
           });
}

// Hindi in a note's title or a dictation: each character must come from a
// font that has it, else it shows as an empty box (the font's glyph 0).
TEST(Gallery, DevanagariDrawsRealLetters)
{
    const QString hindi = QString::fromUtf8("नमस्ते, आज की बैठक के नोट्स");
    QuickScene scene;
    // The text goes straight into a QML string literal. That works because it holds no quote or
    // backslash; a sample with either would need escaping.
    ASSERT_TRUE(scene.load(QByteArray(R"(
import QtQuick
import Velto.Design
Rectangle {
    color: "#16161a"
    Text {
        objectName: "hindi"
        x: 16; y: 16
        textFormat: Text.PlainText
        font: Theme.vtTitle
        color: Theme.text
        text: ")") + hindi.toUtf8()
                               + R"("
    }
}
)",
                           {520, 80}));
    QQuickItem *text = scene.find("hindi");
    ASSERT_TRUE(text);
    // Read back from the built item, so the layout below shapes the text with the font the theme
    // really resolved to.
    const QFont font = text->property("font").value<QFont>();
    // A Text item does not tell which glyphs it drew, so the same string is shaped a second time
    // here, where the glyph numbers can be read.
    QTextLayout layout(hindi, font);
    layout.beginLayout();
    // One line takes the whole string, as no width is set that would break it.
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    // Shaping gives a separate run for each font it had to use, so the family named in a failure
    // is the one that lacks the letter.
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            ++glyphs;
            EXPECT_NE(glyph, 0u) << "an empty box in " << run.rawFont().familyName().toStdString()
                                 << ": no installed font has Devanagari";
        }
    }
    // Without this the loop would pass on a layout that gave no glyphs at all. It is a lower bound
    // and not an exact count because Devanagari signs join, and how many glyphs result depends on
    // the font.
    EXPECT_GT(glyphs, 10);
    ASSERT_TRUE(Velto::Testing::waitForAnimations(scene.window()));
    const QImage shot = scene.window()->grabWindow();
    QDir().mkpath(QStringLiteral(VELTO_GALLERY_DIR));
    // Qt notes that the theme's own font lacks the script before it falls
    // back; nothing else may be said.
    for (const QString &warning : scene.warnings())
        EXPECT_TRUE(warning.contains(QLatin1String("OpenType support missing"))) << warning.toStdString();
    EXPECT_TRUE(shot.save(QStringLiteral(VELTO_GALLERY_DIR "/devanagari.png")));
}
