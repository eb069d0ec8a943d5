// The player bar, the transcript and the people row drawn offscreen in a
// small host, each to a PNG file in this build folder, with what the
// picture must show checked on the items and the pixels.

#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NotePlayerBar.h"
#include "Features/Notes/NoteViews.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/TranscriptModel.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeMediaBackend.h"
#include "StandinServer.h"
#include "Support/Animations.h"
#include "Support/RunTask.h"
#include "ViewHost.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

using namespace Velto;
using Velto::Testing::areaOf;
using Velto::Testing::count;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

using Host = Testing::ViewHost;

bool whitish(QColor c)
{
    return c.red() > 225 && c.green() > 225 && c.blue() > 225;
}

/// The accent (a violet: blue well over green) drawn nearly opaque.
bool accent(QColor c)
{
    return c.blue() > 150 && c.blue() - c.green() > 50 && c.red() > 80;
}

/// Distinct colours in `area`: a plain fill has a few, drawn text many.
int colours(const QImage &shot, QRect area)
{
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(shot.pixel(x, y));
    return int(seen.size());
}

constexpr const char *kOwner = "u1";

class PlayerBarRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(port, 0);
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", kOwner));
        QJsonObject item{{"id", "a"},
                         {"status", "ready"},
                         {"createdAt", qint64(1700000000000)},
                         {"title", "Weekly sync"},
                         {"meetingPlatform", "zoom"},
                         {"durationMs", 60000}};
        book->put(kOwner, item, Standin::NotesService::detailFor(item));
        runTask(store.refresh());
        bar.setNoteId("a");
        bar.setDurationMs(60000);
    }
    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    FakeMediaBackend *live() const { return log->made.isEmpty() ? nullptr : log->made.last(); }

    Standin::StandinServer server;
    // Up before the stores below, whose clients carry its address.
    const quint16 port = server.start();
    Platform::QtHttpTransport transport;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
    NotesStore store{api()};
    std::shared_ptr<FakeMediaBackend::Log> log = std::make_shared<FakeMediaBackend::Log>();
    AudioPlayer player{fakeMediaBackends(log)};
    NotePlayback playback{store, player};
    NotePlayerBar bar{player, playback};
};

const QByteArray kBarHost = R"(
import QtQuick
import Velto.Notes
Item {
    property var bar: null
    NotePlayerBarView { x: 20; y: 16; width: 520; bar: parent.bar }
})";

} // namespace

TEST_F(PlayerBarRender, NotLoadedPlayingAndPausedDrawToPngs)
{
    Host host;
    ASSERT_TRUE(host.load(kBarHost, {560, 80}, {{"bar", QVariant::fromValue<QObject *>(&bar)}}))
        << host.warnings().join(u'\n').toStdString();
    QQuickItem *knob = host.one("knob");
    QQuickItem *progress = host.one("progress");
    QQuickItem *speed = host.one("speedMenu");
    QQuickItem *button = host.one("playButton");
    ASSERT_TRUE(knob && progress && speed && button);

    struct Shot {
        const char *file;
        std::function<void()> act;
        QString elapsed;
        QString icon;
        bool held;
    };
    const Shot shots[] = {
        {"player-bar-not-loaded.png", [] {}, "0:00", "play.fill", false},
        {"player-bar-playing.png",
         [&] {
             playback.play("a", 15000);
             ASSERT_TRUE(waitUntil([&] { return live() && player.holds("a"); }));
             live()->learnLength(60000);
             live()->moveTo(15000);
             ASSERT_TRUE(waitUntil([&] { return player.playing() && player.positionMs() == 15000; }));
         },
         "0:15", "pause.fill", true},
        {"player-bar-paused.png",
         [&] {
             player.togglePlay();
             ASSERT_FALSE(player.playing());
         },
         "0:15", "play.fill", true},
    };
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.file);
        s.act();
        const QImage shot = host.shoot(QString::fromLatin1(s.file));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(host.one("elapsedText")->property("text").toString(), s.elapsed);
        EXPECT_EQ(host.one("totalText")->property("text").toString(), "1:00");
        EXPECT_EQ(button->property("symbol").toString(), s.icon);
        EXPECT_EQ(speed->isVisible(), s.held);
        // The bar's face: its fill, the button and the times drawn on it.
        EXPECT_GT(colours(shot, areaOf(host.one("totalText"), shot)), 8);
        // The knob sits a quarter of the way along, white, only while held;
        // the progress up to it in the accent.
        const int white = count(shot, areaOf(knob, shot), whitish);
        EXPECT_EQ(white > 20, s.held) << white << " white pixels in the knob's place";
        const int lit = count(shot, areaOf(progress, shot), accent);
        EXPECT_EQ(lit > 20, s.held) << lit << " accent pixels in the progress";
        if (s.held) {
            EXPECT_NEAR(knob->x() + 5.5, host.one("scrubber")->width() / 4, 1.0);
            EXPECT_GT(colours(shot, areaOf(speed, shot)), 4) << "the speed label is drawn";
        }
    }
    EXPECT_EQ(speed->property("text").toString(), "1x");
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

namespace {
QJsonObject turn(int i, const QString &speaker, const QString &text)
{
    return {{"id", QStringLiteral("t%1").arg(i)}, {"speaker", speaker}, {"text", text}, {"start", qint64(i) * 10000}};
}
} // namespace

TEST(TranscriptRender, FindMatchesAndTheCurrentTurnDrawToPng)
{
    // Many turns, so only some are built; the words of one carry markup.
    QJsonArray turns;
    for (int i = 0; i < 400; ++i) {
        const QString speaker = i % 3 == 0 ? QStringLiteral("You") : QStringLiteral("B");
        const QString text = i == 2
                                 ? QStringLiteral("<img src=http://127.0.0.1:1/x.png> is a plan and a banana")
                                 : QStringLiteral("We talked about the plan for turn %1 and what comes next.").arg(i);
        turns.append(turn(i, speaker, text));
    }
    const NoteDetail note = NoteDetail::fromJson(
        QJsonObject{{"id", "n"}, {"status", "ready"}, {"transcriptJson", QJsonObject{{"utterances", turns}}}});
    TranscriptModel model;
    model.setNote(note, {});

    Host host;
    ASSERT_TRUE(host.load(R"(
import QtQuick
import Velto.Notes
Item {
    property var transcript: null
    TranscriptView { objectName: "view"; x: 30; y: 20; width: 560; height: 440; model: parent.transcript; findOpen: true }
})",
                          {620, 480}, {{"transcript", QVariant::fromValue<QObject *>(&model)}}))
        << host.warnings().join(u'\n').toStdString();

    model.setFind(QStringLiteral("plan"));
    model.step(1);                   // the second match, in turn 1
    model.setCurrentMs(20000 - 100); // turn 2 leads by 200 ms
    ASSERT_TRUE(waitUntil([&] { return host.all("turnWords").size() > 2; }));
    const QImage shot = host.shoot(QStringLiteral("transcript-find-current.png"));
    ASSERT_FALSE(shot.isNull());

    EXPECT_EQ(host.one("findCounter")->property("text").toString(), "2 of 400");
    EXPECT_EQ(model.currentTurn(), 2);
    // Only the rows in view are built.
    const auto rows = host.all("turnWords");
    EXPECT_LT(rows.size(), 40) << "rows built for 400 turns";
    // The current turn carries its bar, alone.
    int barsShown = 0;
    for (QQuickItem *bar : host.all("currentBar")) {
        if (!bar->isVisible())
            continue;
        ++barsShown;
        EXPECT_GT(count(shot, areaOf(bar, shot), accent), 10) << "the current turn's bar is drawn";
    }
    EXPECT_EQ(barsShown, 1);
    // The marks are drawn in the accent, and markup in the words shows as
    // text: the marked turn's rich text holds it escaped.
    int markedRows = 0;
    for (QQuickItem *words : rows) {
        const QString text = words->property("text").toString();
        if (text.contains(u"<span")) {
            ++markedRows;
            EXPECT_FALSE(text.contains(u"<img"));
        }
    }
    EXPECT_GE(markedRows, 3);
    QQuickItem *firstRow = rows.first();
    EXPECT_GT(count(shot, areaOf(firstRow, shot), accent), 10) << "the first match is drawn in the accent";
    EXPECT_TRUE(host.one("findBar")->isVisible());
    EXPECT_TRUE(host.one("foot")->isVisible());

    // Stepping back wraps to the last match; its row is brought to the
    // middle of the list, and a click on it plays from its start.
    model.step(-1);
    model.step(-1);
    EXPECT_EQ(host.one("findCounter")->property("text").toString(), "400 of 400");
    ASSERT_TRUE(Testing::waitForAnimations(host.window()));
    QQuickItem *list = host.one("turns");
    QQuickItem *last = nullptr;
    for (QQuickItem *row : host.all("turnWords"))
        if (row->property("text").toString().contains(u"turn 399 "))
            last = row;
    ASSERT_TRUE(last) << "the last turn's row is not built";
    const QPointF at = last->mapToItem(list, QPointF(0, last->height() / 2));
    EXPECT_GT(at.y(), 0);
    EXPECT_LT(at.y(), list->height());
    QSignalSpy played(host.one("view"), SIGNAL(play(double)));
    QTest::mouseClick(host.window(), Qt::LeftButton, {}, last->mapToScene(QPointF(10, 5)).toPoint());
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.first().first().toDouble(), 3990000.0);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

namespace {

// Calls back on every change of a QML item's notified property.
class ChangeWatch : public QObject {
    Q_OBJECT
public:
    ChangeWatch(QObject *item, const char *signal, std::function<void()> onChange) : m_onChange(std::move(onChange))
    {
        connect(item, signal, this, SLOT(changed()));
    }

private slots:
    void changed() { m_onChange(); }

private:
    std::function<void()> m_onChange;
};

} // namespace

// A turn's words may hold markup. Whichever way its marks come and go, the
// words row is rich text only while it holds the marked (escaped) form, so
// a picture named in the words is never fetched.
TEST(TurnRowWords, MarkupInTheWordsIsNeverReadAsRichText)
{
    const QString words = QStringLiteral("<img src=http://127.0.0.1:1/x.png> is the plan");
    const QString marked = markedText(words, {{{0, int(words.indexOf(u"plan")), 4}, true}}, "#3366ff", "#223344");
    Host host;
    ASSERT_TRUE(host.load(R"(
import QtQuick
import Velto.Notes
TurnRow { objectName: "row"; width: 400; name: "B" }
)",
                          {420, 120}))
        << host.warnings().join(u'\n').toStdString();
    QQuickItem *row = host.one("row");
    QQuickItem *text = host.one("turnWords");
    // Every state the row passes through, not only where it settles.
    QStringList richWithMarkup;
    const auto check = [&] {
        if (text->property("textFormat").toInt() == 1 /* Text.RichText */
            && text->property("text").toString().contains(u"<img"))
            richWithMarkup << text->property("text").toString();
    };
    ChangeWatch onText(text, SIGNAL(textChanged(QString)), check);
    ChangeWatch onFormat(text, SIGNAL(textFormatChanged(QQuickText::TextFormat)), check);
    // Marks come and go, and the words change under them, as a delegate's
    // properties arrive in either order.
    row->setProperty("words", words);
    row->setProperty("marked", marked);
    row->setProperty("marked", QString());
    row->setProperty("marked", marked);
    row->setProperty("words", QStringLiteral("other words"));
    row->setProperty("words", words);
    row->setProperty("marked", QString());
    EXPECT_TRUE(richWithMarkup.isEmpty()) << richWithMarkup.join(u'\n').toStdString();
    EXPECT_EQ(text->property("text").toString(), words);
    EXPECT_EQ(text->property("textFormat").toInt(), 0 /* Text.PlainText */);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(PeopleRowRender, CapsulesFlowOverLinesAndDrawToPng)
{
    const QList<Speaking> people{{"You", 12, true},
                                 {"Ada Lovelace", 1, false},
                                 {"Grace Hopper", 7, false},
                                 {"Speaker D", 0, false},
                                 {"Linus", 3, false}};
    Host host;
    ASSERT_TRUE(host.load(R"(
import QtQuick
import Velto.Notes
Item {
    property var people: []
    PeopleRow { objectName: "row"; x: 16; y: 16; width: 340; people: parent.people }
})",
                          {372, 140}, {{"people", peopleRows(people)}}))
        << host.warnings().join(u'\n').toStdString();
    const QImage shot = host.shoot(QStringLiteral("people-row.png"));
    ASSERT_FALSE(shot.isNull());

    const auto capsules = host.all("personCapsule");
    ASSERT_EQ(capsules.size(), people.size());
    // Lines are filled from the left, 8 apart, and never wider than the row.
    EXPECT_EQ(capsules.first()->position(), QPointF(0, 0));
    qreal lastY = 0;
    for (QQuickItem *c : capsules) {
        EXPECT_LE(c->x() + c->width(), 340) << "a capsule overflows";
        EXPECT_TRUE(c->y() == lastY || c->y() == lastY + 38) << c->y();
        lastY = c->y();
        EXPECT_GT(colours(shot, areaOf(c, shot)), 8) << "a capsule shows its avatar and words";
    }
    EXPECT_GT(lastY, 0) << "the capsules flow onto a second line";
    EXPECT_EQ(host.one("row")->height(), lastY + 30);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

TEST(AskBarRender, ThePlaceholderStopsShortOfTheKeyHint)
{
    // From roomy to the narrowest a page gives it: the words never run
    // under the key's box.
    for (const int width : {520, 220, 150}) {
        Host host;
        ASSERT_TRUE(host.load(QByteArray(R"(
import QtQuick
import Velto.NotesPage
Item {
    NoteDetailAskBar { objectName: "bar"; x: 10; y: 10; width: )")
                                  + QByteArray::number(width) + R"(; askKey: "Ctrl+J" }
})",
                              {width + 20, 64}))
            << host.warnings().join(u'\n').toStdString();
        QQuickItem *words = host.one("askBarPlaceholder");
        QQuickItem *key = host.one("askBarKey");
        ASSERT_TRUE(words && key);
        const QRectF wordsAt = words->mapRectToScene(words->boundingRect());
        const QRectF keyAt = key->mapRectToScene(key->boundingRect());
        EXPECT_LE(wordsAt.right(), keyAt.left()) << width;
        if (width == 520) {
            EXPECT_EQ(words->property("truncated").toBool(), false);
        }
        host.shoot(QStringLiteral("ask-bar-%1.png").arg(width));
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
    }
}

#include "NoteViewsRenderTest.moc"
