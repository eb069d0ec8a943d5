// Pictures of the edge panel rendered offscreen from its real view files,
// saved in the build folder (capture-shots/) to look at. Each state must
// build and draw without a single warning.

#include "../../Design/QuickScene.h"
#include "HandleFixture.h"

#include "Features/Capture/HandleView.h"
#include "Support/Frames.h"
#include "Support/MarkupProbe.h"
#include "Support/RunTask.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QTextLayout>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

QString turnJson(int order, const QString &text, bool end)
{
    return QStringLiteral(R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":%3})")
        .arg(order)
        .arg(text, end ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

class HandleRenderTest : public HandleFixture {
protected:
    void open(QSize size)
    {
        view = std::make_unique<HandleView>(store.get());
        view->setSystemAudio([this] { return grant; }, [] {});
        scene = std::make_unique<QuickScene>();
        ASSERT_TRUE(scene->load("import QtQuick\nimport Velto.Capture\nHandleView {}\n", size));
        scene->window()->setColor(QColor(40, 44, 60));
        scene->root()->setProperty("model", QVariant::fromValue<QObject *>(view.get()));
    }
    void shoot(const QString &name)
    {

        ASSERT_TRUE(nextFrame(scene->window()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(nextFrame(scene->window()));
        const QImage image = scene->window()->grabWindow();
        ASSERT_FALSE(image.isNull());
        QDir().mkpath(QStringLiteral(VELTO_SHOTS_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(VELTO_SHOTS_DIR "/%1.png").arg(name)));
        EXPECT_TRUE(scene->warnings().isEmpty())
            << name.toStdString() << ": " << scene->warnings().join(u'\n').toStdString();
    }
    QQuickItem *item(const char *name) const { return scene->find(name); }
    static QRectF onScene(const QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); }
    /// The lines a Text item's words break into at its width and font.
    static QStringList laidOutLines(const QQuickItem *text)
    {
        const QString words = text->property("text").toString();
        QTextLayout layout(words, text->property("font").value<QFont>());
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(text->width());
            lines << words.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return lines;
    }
    ColumnView *column() const
    {
        auto *item =
            scene->findItem([](QQuickItem *i) { return i->property("model").value<ColumnView *>() != nullptr; });
        return item ? item->property("model").value<ColumnView *>() : nullptr;
    }

    SystemAudioGrant grant = SystemAudioGrant::denied;
    std::unique_ptr<HandleView> view;
    std::unique_ptr<QuickScene> scene;
};

// Words from the service and the user's own lines show as they are: markup
// in them fetches nothing.
TEST_F(HandleRenderTest, MarkupInTheColumnIsShownAsText)
{
    MarkupProbe probe;
    ASSERT_TRUE(probe.listening());
    start();
    open({330, 760});
    store->othersWords()->handle(turnJson(0, probe.picture(QStringLiteral("others-turn")), true));
    store->words()->handle(turnJson(0, probe.picture(QStringLiteral("your-turn")), true));
    store->addNote(probe.picture(QStringLiteral("typed")));
    store->othersWords()->handle(turnJson(1, probe.picture(QStringLiteral("others-partial")), false));
    store->words()->handle(turnJson(1, probe.picture(QStringLiteral("your-partial")), false));
    shoot(QStringLiteral("column-markup"));
    ASSERT_TRUE(probe.fetchesWhenMarkupIsRead(*qmlEngine(scene->root())));
    EXPECT_EQ(probe.viewRequests(), QStringList{});
    stop();
}

TEST_F(HandleRenderTest, TabRecordingAndPaused)
{
    start();
    store->setUnfolded(false);
    open({40, 132});
    shoot(QStringLiteral("tab-recording"));
    store->togglePause();
    shoot(QStringLiteral("tab-paused"));
    stop();
}

TEST_F(HandleRenderTest, ColumnStates)
{
    // The system tap fails, so the other side's notice shows.
    system.failure = Platform::SystemAudioFailure(Platform::SystemAudioFailure::Stage::capture, -1, "no monitor");
    start();
    open({330, 760});
    store->othersWords()->handle(turnJson(0, QStringLiteral("Shall we start with the numbers?"), true));
    store->words()->handle(turnJson(0, QStringLiteral("Yes, the third quarter first."), true));
    store->addNote(QStringLiteral("Ask Dana for the forecast"));
    store->markMoment();
    store->words()->handle(turnJson(1, QStringLiteral("and then we look at"), false));
    store->setCallEnded(CaptureStore::CallEnded::savingIn(12));
    ASSERT_TRUE(item("caret") && item("caret")->isVisible());
    ASSERT_TRUE(item("allow") && item("allow")->isVisible()) << store->othersNoticeText().toStdString();
    shoot(QStringLiteral("column"));
    // The head's title reads whole beside the clock and the buttons.
    ASSERT_TRUE(item("columnTitle"));
    EXPECT_FALSE(item("columnTitle")->property("truncated").toBool())
        << item("columnTitle")->property("text").toString().toStdString();
    // "Saving in 12 s." keeps its number and unit on one line.
    auto *ended = scene->findItem([&](QQuickItem *i) {
        return i->property("text").toString() == store->callEndedLine() && i->inherits("QQuickText");
    });
    ASSERT_TRUE(ended);
    for (const QString &line : laidOutLines(ended))
        EXPECT_FALSE(line.trimmed().startsWith(QStringLiteral("s."))) << line.toStdString();

    // A warning line: the recording nears its two hours.
    WriterTick tick;
    tick.ms = CaptureStore::limitWarningMs + 1000;
    store->tick(tick);
    ASSERT_TRUE(store->warning().has_value());
    shoot(QStringLiteral("column-warning"));

    store->setDim(true);
    shoot(QStringLiteral("column-dim"));
    EXPECT_TRUE(column()->following());
    EXPECT_FALSE(item("allow")->isVisible());
    // The list grew into the room the hidden pieces left and still follows.
    EXPECT_FALSE(item("latest")->isVisible());
    store->setDim(false);

    // Scrolled up from a long list: "Latest".
    for (int i = 2; i < 40; ++i)
        store->words()->handle(turnJson(i, QStringLiteral("A longer line that fills the list a bit more."), true));
    auto *list = item("turns");
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] {
        return list->property("contentHeight").toReal() > list->height() + 500
               && list->property("contentY").toReal() > 500;
    }));
    // Scrolled to the first turn; a list view's top lies where its rows start.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    EXPECT_TRUE(waitUntil([&] { return item("latest")->isVisible(); }));
    shoot(QStringLiteral("column-latest"));
    // The button sits under the list, over none of its words.
    EXPECT_FALSE(onScene(item("latest")).intersects(onScene(list)));
    // New words leave the list and the button where they are.
    const qreal scrolled = list->property("contentY").toReal();
    store->words()->handle(turnJson(40, QStringLiteral("One more."), true));
    ASSERT_TRUE(nextFrame(scene->window()));
    EXPECT_EQ(list->property("contentY").toReal(), scrolled);
    EXPECT_TRUE(item("latest")->isVisible());
    // "Latest" goes back to the end, and goes once the end is near.
    QMetaObject::invokeMethod(item("latest"), "clicked");
    EXPECT_TRUE(waitUntil([&] { return !item("latest")->isVisible(); }));
    stop();
}

// A list that follows its newest words keeps following when its area grows
// or shrinks (the pieces around it come and go, the panel is made taller),
// and stays at its end.
TEST_F(HandleRenderTest, TheColumnFollowsAsItsAreaChanges)
{
    start();
    open({330, 420});
    for (int i = 0; i < 40; ++i)
        store->words()->handle(turnJson(i, QStringLiteral("A longer line that fills the list a bit more."), true));
    auto *list = item("turns");
    ASSERT_TRUE(list);
    const auto atEnd = [&] {
        return std::abs(list->property("contentY").toReal() + list->height() - list->property("contentHeight").toReal()
                        - list->property("originY").toReal() - list->property("bottomMargin").toReal())
               < 1;
    };
    ASSERT_TRUE(waitUntil([&] { return list->property("contentHeight").toReal() > list->height() + 500 && atEnd(); }));
    for (int height : {760, 330, 700}) {
        scene->root()->setHeight(height);
        ASSERT_TRUE(nextFrame(scene->window()));
        EXPECT_TRUE(column()->following()) << height;
        store->words()->handle(turnJson(100 + height, QStringLiteral("Newest words."), true));
        EXPECT_TRUE(waitUntil(atEnd)) << height;
        EXPECT_FALSE(item("latest")->isVisible()) << height;
    }
    EXPECT_TRUE(scene->warnings().isEmpty()) << scene->warnings().join(u'\n').toStdString();
    stop();
}

// The tab and the column draw when the recording's tick (ten a second) moves
// their meters, caret and dot, never once a vsync; hidden, they draw nothing.
TEST_F(HandleRenderTest, TabAndColumnDrawOnlyOnTheRecordingsTicks)
{
    start();
    QTimer ticks;
    ticks.setInterval(100);
    qint64 ms = 0;
    int count = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        ++count;
        store->tick(tick(ms += 100, count % 2 ? 0.02f : 0.2f, count % 3 ? 0.05f : 0.3f));
    });
    auto framesDuringTicks = [&](std::chrono::milliseconds span) {
        QSignalSpy frames(scene->window(), &QQuickWindow::frameSwapped);
        const int before = count;
        ticks.start();
        QTest::qWait(int(span.count()));
        ticks.stop();
        return std::pair{int(frames.count()), count - before};
    };

    for (const bool unfolded : {false, true}) {
        SCOPED_TRACE(unfolded ? "column" : "tab");
        store->setUnfolded(unfolded);
        open(unfolded ? QSize(330, 760) : QSize(40, 132));
        if (unfolded) {
            store->words()->handle(turnJson(0, QStringLiteral("and then we look at"), false));
            ASSERT_TRUE(item("caret") && item("caret")->isVisible());
        }
        ASSERT_TRUE(nextFrame(scene->window()));
        ASSERT_TRUE(waitUntil([&] {
            QSignalSpy frames(scene->window(), &QQuickWindow::frameSwapped);
            QTest::qWait(300);
            return frames.isEmpty();
        })) << "never settles between ticks";

        const auto [frames, made] = framesDuringTicks(std::chrono::seconds(2));
        EXPECT_GE(frames, made / 2) << "the meters follow the ticks";
        // A tick's change and the layout pass it causes: never a frame a vsync
        // (which would be six a tick).
        EXPECT_LE(frames, 2 * made + 2) << "at most two frames a tick";

        scene->window()->hide();
        EXPECT_EQ(framesDuringTicks(std::chrono::seconds(1)).first, 0) << "hidden";
        scene.reset();
        view.reset();
    }
    stop();
}
