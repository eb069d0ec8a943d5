// The island's views over a real model: what the model decides for them
// (visibility, corners, the glow line, the words' overflow), and pictures
// of each state offscreen, written to
// island-shots/ in the build folder. Each picture must build without a
// warning and show what its state is for.

#include "Features/Dictation/HUD/IslandModel.h"
#include "Features/Dictation/HUD/IslandViews.h"
#include "IslandCases.h"
#include "Support/Animations.h"
#include "Support/MarkupProbe.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <cmath>

using namespace Velto;
using namespace Velto::IslandCases;
using W = WidgetState;

namespace {

// Listening with a level for the meter to draw.
ListeningInfo listeningWithLevel(QString text, bool locked)
{
    // The same level, clock and language go into every listening state here, so the cases differ
    // by their words and their lock alone. The clock of 65'000 ms is one minute and five seconds,
    // past the first minute.
    ListeningInfo info;
    info.app = notes;
    info.liveText = std::move(text);
    info.locked = locked;
    info.language = QStringLiteral("English");
    info.clockMs = 65'000;
    info.level = 0.7;
    return info;
}

} // namespace

// Being shown and being rounded are separate answers: the hidden shape and the sliver both report
// not shown, yet keep the radius of 20 that the open island has.
TEST(IslandModelLooks, VisibilityAndCornersFollowTheShape)
{
    struct Row {
        IslandShape shape;
        bool shown;
        double radius;
    };
    const Row rows[] = {
        {IslandShape::hidden, false, 20},
        {IslandShape::sliver, false, 20},
        {IslandShape::open, true, 20},
    };
    for (const Row &r : rows) {
        // A new model for each row, so no shape is judged after a change from the one before it.
        IslandModel model(fixedLayout());
        IslandContent c;
        c.shape = r.shape;
        model.setContent(c);
        EXPECT_EQ(model.shown(), r.shown) << caseName(r.shape).toStdString();
        EXPECT_EQ(model.cornerRadius(), r.radius) << caseName(r.shape).toStdString();
    }
}

// Feeds the glow function a mode, a level, an island width and a time, and compares the whole look
// it returns. In the level rows opacity runs from 0.5 to 1 and radius from 4 to 12 in step with
// the level, so 0.5 gives 0.75 and 8. Levels outside 0 to 1 are held to the nearer end, which is
// why 2 draws as 1 and -1 as 0. Breathe and working, the two rows sampled at a later time, are
// also the modes whose frame is not 0.
TEST(IslandModelLooks, TheGlowLineByModeLevelAndTime)
{
    struct Row {
        const char *name;
        IslandGlow glow;
        double level;
        double t;
        double width, height, opacity, radius, frame;
    };
    // Island 400 wide.
    const Row rows[] = {
        {"breathe at rest", IslandGlow::breathe, 0, 0, 90, 1, 0.22, 3, 0.1},
        {"breathe half way", IslandGlow::breathe, 0, 3.5, 90, 1, 0.5, 3, 0.1},
        {"level 0.5", IslandGlow::level, 0.5, 0, 300, 1.5, 0.75, 8, 0},
        {"level 2 draws like 1", IslandGlow::level, 2, 0, 300, 1.5, 1, 12, 0},
        {"negative level draws like 0", IslandGlow::level, -1, 0, 300, 1.5, 0.5, 4, 0},
        {"working half way", IslandGlow::working, 0, 0.6, 260, 1, 0.5, 3, 1.0 / 30},
        {"flash", IslandGlow::flash, 0, 0, 280, 1, 0.75, 8, 0},
        {"still", IslandGlow::still, 0, 0, 260, 1, 0.4, 3, 0},
    };
    for (const Row &r : rows) {
        const IslandGlowLook look = IslandGlowLook::of(r.glow, r.level, 400, r.t);
        EXPECT_DOUBLE_EQ(look.width, r.width) << r.name;
        EXPECT_DOUBLE_EQ(look.height, r.height) << r.name;
        // Opacity gets a tolerance of 1e-9, while the other numbers must agree to within a few
        // units in the last place.
        EXPECT_NEAR(look.opacity, r.opacity, 1e-9) << r.name;
        EXPECT_DOUBLE_EQ(look.radius, r.radius) << r.name;
        EXPECT_DOUBLE_EQ(look.frame, r.frame) << r.name;
    }
    EXPECT_EQ(IslandGlowLook::of(IslandGlow::level, 0, 400, 0).colour, QColor(112, 99, 190));
    // A narrow island never gives a negative width.
    EXPECT_EQ(IslandGlowLook::of(IslandGlow::breathe, 0, 40, 0).width, 0);
    EXPECT_EQ(IslandGlowLook::of(IslandGlow::working, 0, 100, 0).width, 0);
}

// One model takes all the contents in turn, so each answer also shows that setting new content
// replaces what was worked out for the old. Live words and settled sentences part ways here: the
// first overflow on their line, the second wrap and make the island taller.
TEST(IslandModelLooks, LongWordsOverflowShortOnesDoNotAndTheArmedWaveIsFlat)
{
    IslandModel model(fixedLayout());
    model.setContent(IslandContent::make(input(W::Listening{listeningWithLevel(QStringLiteral("short"), false)})));
    EXPECT_FALSE(model.textOverflows());
    EXPECT_FALSE(model.waveQuiet());
    model.setContent(IslandContent::make(input(W::Listening{listeningWithLevel(QString(200, u'w'), false)})));
    EXPECT_TRUE(model.textOverflows());
    EXPECT_DOUBLE_EQ(model.textOpacity(), 0.8);
    model.setContent(IslandContent::make(input(W::Armed{notes})));
    EXPECT_TRUE(model.waveQuiet());

    // A settled sentence too long for one line wraps, read from its start,
    // and the island grows a line for each extra one.
    model.setContent(IslandContent::make(input(W::Error{QStringLiteral("Nothing here"), std::nullopt})));
    // The height with a short sentence is the base for the comparison below, so it has to be read
    // before the long sentence replaces it.
    const double oneLine = model.islandSize().height();
    EXPECT_FALSE(model.textWraps());
    // Trimming drops the space after the last word, which leaves 40 words with 39 spaces between
    // them.
    const QString help = QString(QStringLiteral("word ")).repeated(40).trimmed();
    model.setContent(IslandContent::make(input(W::Error{help, std::nullopt})));
    EXPECT_FALSE(model.textOverflows());
    EXPECT_TRUE(model.textWraps());
    // The line count is asked of a separate layout given the same content, so the height the model
    // reports can be checked against it. Thirteen words take 390 points and a fourteenth would
    // pass 400; three full lines hold 39 words, and the last word needs a fourth.
    const int lines = fixedLayout().textLines(IslandContent::make(input(W::Error{help, std::nullopt})));
    // 40 words of 30 points on lines of at most 400 points: 13 a line.
    EXPECT_EQ(lines, 4);
    // Four lines are three more than the base height already holds, hence three steps.
    EXPECT_DOUBLE_EQ(model.islandSize().height(), oneLine + 3 * IslandLayout::textLineStep);
}

namespace {

// One state to draw and what its picture must contain. The entries are aggregates, so one that
// stops after the names gets the defaults: pointer outside, island open. The name is also the
// picture's file name, so two entries with the same name would write over each other.
struct Shot {
    const char *name;
    IslandInput in;
    /// Object names of items that must be visible in the picture.
    QList<const char *> shows;
    bool pointerInside = false;
    /// The island is open (it shows only then).
    bool open = true;
};

// The list that drives the picture test: a new state is covered by adding an entry here. Item
// names given in an entry are looked up by object name in the finished view, so they must match
// the names set there.
QList<Shot> shots()
{
    IslandInput live = input(W::Listening{listeningWithLevel(QStringLiteral("so the plan for thursday is"), false)});
    IslandInput locked = input(W::Listening{listeningWithLevel(
        QStringLiteral("and then we ship the island to everyone who asked for it last week"), true)});
    DoneInfo d;
    d.app = notes;
    d.words = 12;
    // Both deadlines lie five seconds after the fixed `now`, so undo and the receipt are still on
    // offer when the content is made.
    d.undoUntil = now.addSecs(5);
    IslandInput done = input(W::Done{d});
    done.receiptUntil = now.addSecs(5);
    done.useMyWords = true;
    // A 45-second dictation's words: the island must keep to its pill.
    QStringList said;
    // Sixteen copies of a 14-word sentence make 224 words, far more than the island has room for.
    for (int i = 0; i < 16; ++i)
        said << QStringLiteral("Most people found the import button without any help, but a few missed it.");
    // The finishing state has no words of its own here: they come in through the last live text
    // beside it. The drafted entry below carries the same words inside its state, so both routes
    // for a long text get drawn.
    IslandInput finishingLong = input(W::Finishing{notes, 0, 2});
    finishingLong.lastLiveText = said.join(u' ');
    finishingLong.waitLabel = QStringLiteral("Polishing");
    return {
        {"idle", input(W::Idle{QStringLiteral("Hold Alt to dictate")}), {}, false, false},
        {"armed", input(W::Armed{notes}), {"islandWave"}},
        {"listening", live, {"islandText", "islandWave", "islandCancel"}, true},
        {"locked", locked, {"islandText", "islandClock", "islandAction-stop"}},
        {"finishing", input(W::Finishing{notes, 0}), {"islandOrb"}},
        {"finishing-long", finishingLong, {"islandText", "islandOrb"}},
        {"drafted-long", input(W::Drafted{notes, 208, said.join(u' ')}), {"islandText", "islandOrb"}},
        {"done", done, {"islandAction-undo", "islandAction-useMyWords"}},
        {"not-typed", input(W::NotTyped{NotTypedReason::refused, 0}), {"islandText"}},
        {"not-typed-moved",
         input(W::NotTyped{NotTypedReason::moved, 0, AppInfo{QStringLiteral("XTerm"), QStringLiteral("xterm"), 7}}),
         {"islandText"}},
        {"error",
         input(W::Error{QStringLiteral("The microphone could not start."), QStringLiteral("Open Settings")}),
         {"islandText", "islandAction-error"}},
        {"help",
         input(W::Error{QStringLiteral("Open your desktop's Settings and turn on an accessibility feature, such as "
                                       "the screen reader, so Velto can read other applications."),
                        std::nullopt}),
         {"islandText"}},
        {"secure", input(W::Secure{}), {"islandText"}},
        {"nothing-heard", input(W::Empty{}), {"islandText"}},
    };
}

// The channels are 74, 85 and 104, all well above the limit of 40 in `dark`, so a pixel of the
// backdrop can't be taken for the island.
const QColor backdrop(0x4a, 0x55, 0x68);

bool dark(QColor c)
{
    // All three channels must be low, so a strong single colour doesn't count; the margin up to 40
    // leaves room for faint light over the black.
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

/// The item named `name` in the visual tree under `root` (buttons made by
/// a Repeater are not among root's object children).
QQuickItem *findItem(QQuickItem *root, const char *name)
{
    // Depth first, and the first match wins: where two items share a name, the one met earlier is
    // returned. Visibility plays no part, so hidden items are found too.
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// An item's own opacity says nothing about a faded parent, so the walk goes up through all the
// ancestors. The limit of 0.99 accepts a fade that has ended but not one still under way.
bool visibleInScene(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() < 0.99)
            return false;
    }
    return true;
}

} // namespace

// Each state goes from input to content to model to view, is shown in a window and grabbed once it
// has come to rest. Pixels then tell where the island is, and the item tree tells what is in it
// and whether the words fit.
TEST(IslandShots, EveryStateRendersWhatItIsFor)
{
    // The graphics API has to be chosen before the first Quick window is made. The static
    // initialiser does it once, ahead of the loop; software rendering needs no graphics card.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/island-shots");
    QDir().mkpath(folder);

    for (const Shot &shot : shots()) {
        SCOPED_TRACE(shot.name);
        // Each state gets its own engine and message list, so a warning is reported against the
        // state that caused it.
        QQmlEngine engine;
        Testing::prepareEngine(engine);
        Testing::QmlMessages messages;
        messages.watch(engine);

        IslandModel model; // the system font's widths, as the app draws them
        model.setContent(IslandContent::make(shot.in));
        // Level and bars are set by hand to uneven values, so the wave has a known shape in the
        // picture without any sound coming in.
        model.setLevel(0.7);
        model.levels.bars = {0.1, 0.3, 0.5, 0.2, 0.6, 0.9, 0.4, 0.7, 0.3, 0.8, 0.5, 0.6, 0.9, 0.7};
        model.levels.live = 0.7;
        model.setPointerInside(shot.pointerInside);

        const QSizeF stage(680, 100);
        QQuickWindow window;
        window.setColor(backdrop);
        window.resize(stage.toSize());
        // Ends before the window and the engine, with its animations.
        std::unique_ptr<QQuickItem> owned(IslandViews(&engine).make(&model, stage));
        QQuickItem *root = owned.get();
        ASSERT_TRUE(root) << messages.text().toStdString();
        // This sets the visual parent alone; the view is still owned by the pointer above, which
        // deletes it.
        root->setParentItem(window.contentItem());
        window.show();
        // Grabbing earlier could catch the view half faded in, and both the dark pixels and the
        // opacity limit below would then fail by chance.
        ASSERT_TRUE(Testing::waitForAnimations(&window, std::chrono::seconds(20)));
        const QImage picture = window.grabWindow();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(shot.name))));
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();

        // The picture may have more pixels than the stage has points. At 1360 pixels for 680
        // points the scale is 2, and `at(340, 1)` reads pixel 680, 2. Positions below stay in
        // stage points.
        const double scale = picture.width() / stage.width();
        const QSizeF size = model.islandSize();
        const double top = 10;
        const auto at = [&](double x, double y) { return picture.pixelColor(int(x * scale), int(y * scale)); };
        // Beside the island: the desktop.
        EXPECT_EQ(at(2, 2), backdrop);
        const bool drawn = shot.open;
        // Inside, just right of the left edge, half way down: black.
        const double left = (stage.width() - size.width()) / 2;
        // One comparison serves both cases: an open island must be dark here and the idle one must
        // not be. An island 400 wide starts at (680 - 400) / 2 = 140, so the sample is taken at
        // 148, clear of the edge.
        EXPECT_EQ(dark(at(left + 8, top + size.height() / 2)), drawn);
        // The island floats below the top edge.
        EXPECT_FALSE(dark(at(stage.width() / 2, 1)));
        // At rest there is nothing to look for, so the item checks are left out.
        if (!drawn)
            continue;
        for (const char *name : shot.shows) {
            auto *item = findItem(root, name);
            ASSERT_TRUE(item) << name;
            EXPECT_TRUE(visibleInScene(item)) << name;
        }
        auto *text = findItem(root, "islandText");
        if (text && shot.shows.contains("islandText")) {
            EXPECT_EQ(text->property("text").toString(), model.text());
            // The painted words lie inside their box, which lies inside the
            // island: nothing cut at either end, no fade over a first letter
            // of words that fit.
            const QRectF painted(text->x(), text->y(), text->property("contentWidth").toReal(),
                                 text->property("contentHeight").toReal());
            // The text's position is relative to its parent, so the painted rectangle is already
            // in the box's coordinates and can be compared with its width and height directly.
            const QQuickItem *box = text->parentItem();
            // (Live words too long for their room are cut at the left on
            // purpose, the newest in view.)
            if (!model.textOverflows()) {
                EXPECT_GE(painted.left(), 0) << "the words start outside their box";
                // Half a point of slack covers rounding of the measured text.
                EXPECT_LE(painted.right(), box->width() + 0.5) << "the words end outside their box";
                EXPECT_LE(painted.bottom(), box->height() + 0.5);
                const QRectF inScene = box->mapRectToScene(painted);
                const QRectF island(left, top, size.width(), size.height());
                EXPECT_GE(inScene.left(), island.left());
                EXPECT_LE(inScene.right(), island.right());
                EXPECT_GE(inScene.top(), island.top());
                EXPECT_LE(inScene.bottom(), island.bottom());
            }
        }
        // This holds for words that overflow as well, which the checks above leave out.
        if (text) {
            // However long the words, their box stays inside the pill.
            const QQuickItem *box = text->parentItem();
            const QRectF boxInScene = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
            EXPECT_GE(boxInScene.top(), top);
            EXPECT_LE(boxInScene.bottom(), top + size.height() + 0.5) << "the words run below the island";
        }
        if (shot.in.state.is<W::Armed>()) {
            // Flat: every bar 1.5 high.
            auto *wave = findItem(root, "islandWave");
            // The wave's children may include items that are not bars, such as a Repeater, so the
            // rectangles are picked out by class name.
            for (QQuickItem *bar : wave->childItems()) {
                if (bar->inherits("QQuickRectangle")) {
                    EXPECT_DOUBLE_EQ(bar->height(), 1.5);
                }
            }
        }
        if (shot.in.state.is<W::Listening>()) {
            auto *wave = findItem(root, "islandWave");
            // The bars roll in on the wave's own frames.
            EXPECT_TRUE(Testing::waitUntil([&] {
                double tallest = 0;
                for (QQuickItem *bar : wave->childItems()) {
                    if (bar->inherits("QQuickRectangle"))
                        tallest = std::max(tallest, bar->height());
                }
                return tallest > 10;
            }));
        }
        // These checks apply wherever the button exists. That it exists in its own state is
        // already required by the names listed for that state.
        if (auto *stop = findItem(root, "islandAction-stop")) {
            EXPECT_EQ(stop->property("variant").toInt(), 2); // accent
        }
        if (auto *undo = findItem(root, "islandAction-undo")) {
            EXPECT_EQ(undo->property("variant").toInt(), 1); // secondary
        }
        if (auto *error = findItem(root, "islandAction-error")) {
            EXPECT_FALSE(error->property("iconOnly").toBool());
            EXPECT_EQ(error->property("text").toString(), QStringLiteral("Open Settings"));
        }
    }
}

// The signals are raised by name, with no window and no pointer, so this covers the wiring from
// button to model and not the hit areas.
TEST(IslandViews, TheButtonsAndTheCrossCallTheModel)
{
    QQmlEngine engine;
    Testing::prepareEngine(engine);
    IslandModel model(fixedLayout());
    DoneInfo d;
    d.app = notes;
    d.undoUntil = now.addSecs(5);
    IslandInput in = input(W::Done{d});
    in.receiptUntil = now.addSecs(5);
    in.useMyWords = true;
    model.setContent(IslandContent::make(in));
    QList<IslandActionKind> performed;
    int cancelled = 0;
    model.onPerform = [&](IslandActionKind k) { performed << k; };
    model.onCancel = [&] { ++cancelled; };
    // Declared after the engine and the model, so the view is destroyed before either of them.
    std::unique_ptr<QQuickItem> root(IslandViews(&engine).make(&model, QSizeF(680, 100)));
    ASSERT_TRUE(root);
    for (const char *name : {"islandAction-useMyWords", "islandAction-undo"}) {
        auto *button = findItem(root.get(), name);
        ASSERT_TRUE(button) << name;
        // A call within one thread runs at once, so the action has been recorded by the time the
        // next button is looked up. The order of the names in the loop is therefore the order
        // expected below.
        QMetaObject::invokeMethod(button, "clicked");
    }
    EXPECT_EQ(performed, (QList<IslandActionKind>{IslandActionKind::useMyWords, IslandActionKind::undo}));
    auto *cross = findItem(root.get(), "islandCancel");
    ASSERT_TRUE(cross);
    QMetaObject::invokeMethod(cross, "activated");
    EXPECT_EQ(cancelled, 1);
}

// The words heard, the app's name and an error's sentence show as they are:
// markup in them fetches nothing.
TEST(IslandViews, MarkupInTheWordsIsShownAsText)
{
    Testing::MarkupProbe probe;
    // With no listener there could be no requests to count, and the test would pass without
    // proving anything.
    ASSERT_TRUE(probe.listening());
    QQmlEngine engine;
    Testing::prepareEngine(engine);
    ListeningInfo heard = listeningWithLevel(probe.picture(QStringLiteral("words")), true);
    heard.app.name = probe.picture(QStringLiteral("app"));
    const QList<IslandInput> states{
        input(W::Listening{heard}),
        input(W::Error{probe.picture(QStringLiteral("error")), QStringLiteral("Open Settings")}),
    };
    QQuickWindow window;
    window.resize(680, 100);
    std::vector<std::unique_ptr<QQuickItem>> roots;
    std::vector<std::unique_ptr<IslandModel>> models;
    for (const IslandInput &in : states) {
        // The view keeps a pointer to its model, so the models live on the heap: the vector can
        // grow without moving them.
        models.push_back(std::make_unique<IslandModel>(fixedLayout()));
        models.back()->setContent(IslandContent::make(in));
        roots.emplace_back(IslandViews(&engine).make(models.back().get(), QSizeF(680, 100)));
        ASSERT_TRUE(roots.back());
        roots.back()->setParentItem(window.contentItem());
    }
    window.show();
    ASSERT_TRUE(Testing::waitForAnimations(&window, std::chrono::seconds(20)));
    // The counter-check: the same engine does fetch when markup is read as markup. Without it, an
    // empty request list could just mean that fetching doesn't work here.
    ASSERT_TRUE(probe.fetchesWhenMarkupIsRead(engine));
    EXPECT_EQ(probe.viewRequests(), QStringList{});
    // The models were declared after the views and would be destroyed first at the end of the
    // scope. Clearing the views here keeps them from outliving the models they point to.
    roots.clear();
}
