// The Ask views over their C++ state: the reveal, copy feedback and
// activity rotation on a fake clock; links; the composer's controls; the
// page asking the stand-in and showing the answer. Pictures of each state
// go to ask-shots/ in the build folder; every QML warning fails a test.

#include "AskStoreFixture.h"
#include "Features/Ask/AskAnswer.h"
#include "Features/Ask/AskComposer.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskViewKit.h"
#include "Features/Ask/AskViews.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimOpenDialog.h"
#include "Platform/Sim/SimServices.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickTextDocument>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace Velto::Testing {
namespace {

// Runs the Ask controllers and their QML items together, checking what the C++ side reports and
// what the items show. AskViewsQml gives its tests one engine, window and view kit, and the kit's
// clock moves only when a test advances it, so timed states can be checked to the millisecond.
// Tests build items with make(), read them with find() and texts(), and call shoot() for a picture
// once animations have settled. AskPageQml instead joins a real store, host and system clock, and
// waits for answers to arrive.
const QString kRichAnswer =
    QStringLiteral("# Launch review\n"
                   "Revenue rose **12%** in Q3 [1]. Costs fell [2]. See [the plan](https://example.com/plan).\n"
                   "## Decisions\n"
                   "- Ship on *Friday* [1]\n"
                   "  after the check\n"
                   "  - Deck goes out ~~Monday~~ Thursday\n"
                   "- [x] Book the room\n"
                   "- [ ] Send the `invite`\n"
                   "1. Call Ada\n"
                   "2) Call Bo\n"
                   "### Quote\n"
                   "> Keep it small.\n"
                   "> Then grow.\n"
                   "#### Numbers\n"
                   "| Team | Owner | Due |\n"
                   "|---|:-:|---|\n"
                   "| **Loom** | Ada [2] |\n"
                   "| Deck | Bo | Fri | extra |\n"
                   "\n"
                   "---\n"
                   "```json\n"
                   "{\"ship\": \"friday\"}\n"
                   "```\n");

class AskViewsQml : public ::testing::Test {
protected:
    // The messages are watched before a test loads its QML, so warnings from loading count too.
    // The window has to be shown because the pictures and the simulated click go through it.
    void SetUp() override
    {
        prepareEngine(engine);
        messages.watch(engine);
        window = std::make_unique<QQuickWindow>();
        window->setColor(QColor(24, 24, 28));
        window->resize(760, 900);
        window->show();
    }
    // Items go before the window that holds their visual parent. The messages are checked last, so
    // a warning raised while the items are torn down still fails the test.
    void TearDown() override
    {
        items.clear();
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
    }

    // Builds one item from the Ask module, places it in the window and returns a pointer that
    // stays valid until items is cleared. All items land on the same spot, so a test that makes
    // several clears the list in between.
    QQuickItem *make(const char *file, const QVariantMap &props, QSizeF size = {720, 860})
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/") + QLatin1String(file)));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        // A failed EXPECT does not stop a test, and there is no item to return here, so the whole
        // run ends instead of going on with a null pointer.
        if (!component.isReady())
            std::abort();
        // Set once made: a declared default would overwrite a value set before.
        QObject *made = component.create(engine.rootContext());
        for (auto it = props.begin(); it != props.end(); ++it)
            made->setProperty(it.key().toUtf8(), it.value());
        auto *item = qobject_cast<QQuickItem *>(made);
        item->setParentItem(window->contentItem());
        item->setPosition({20, 20});
        item->setWidth(size.width());
        // The given height is only a fallback for items that report no height of their own.
        // Passing 0, as the composer test does, leaves the height to the item.
        if (size.height() > 0 && !item->implicitHeight())
            item->setHeight(size.height());
        // setParentItem() sets only the visual parent, not the owner, so the item is kept here to
        // be deleted.
        items.emplace_back(item);
        return item;
    }
    // Searches depth first through the visual children, starting with the root itself, and returns
    // the first match or null. Visual children include what a Repeater creates, which need not be
    // QObject children of the root.
    static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }
    /// Every text shown under `root`, plain.
    static QStringList texts(QQuickItem *root)
    {
        QStringList out;
        // A hidden item ends the walk for its whole subtree. Opacity is not looked at, so text
        // that is faded out but still visible is listed.
        if (!root->isVisible())
            return out;
        if (root->inherits("QQuickTextEdit")) {
            // The document gives the words as a reader sees them, whereas the text property of a
            // rich text edit would return markup.
            auto *doc = root->property("textDocument").value<QQuickTextDocument *>();
            out << (doc ? doc->textDocument()->toPlainText() : root->property("text").toString());
        } else if (root->inherits("QQuickText")) {
            out << root->property("text").toString();
        }
        for (QQuickItem *child : root->childItems())
            out << texts(child);
        return out;
    }
    // A failed ASSERT in here leaves only this helper. The calling test is marked as failed but
    // carries on.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(waitForAnimations(window.get())) << name.toStdString();
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/ask-shots");
        QDir().mkpath(dir);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png")));
    }
    QVariant kitValue() { return QVariant::fromValue<QObject *>(&kit); }

    QQmlEngine engine;
    QmlMessages messages;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimClipboard clipboard;
    Platform::Sim::RecordingUrlOpener opener;
    // The kit holds pointers to the clock, clipboard and opener, so it is declared after them and
    // destroyed before them.
    AskViewKit kit{{&clock, &clipboard, &opener}};
    std::unique_ptr<QQuickWindow> window;
    std::vector<std::unique_ptr<QQuickItem>> items;
};

TEST_F(AskViewsQml, RevealClosesAFifthOfTheGapEachTickOnTheClock)
{
    AskAnswerText reveal;
    reveal.setKit(&kit);
    reveal.setText(QString(500, u'a'));
    reveal.setLive(true);
    // Going live takes the first step at once, without a tick: a fifth of 500 is 100. The ticks
    // then add 400/5 = 80, 320/5 = 64 and 256/5 = 51, rounded down, which gives 180, 244 and 295.
    EXPECT_EQ(reveal.shown(), 100);
    for (int want : {180, 244, 295}) {
        clock.advance(16ms);
        EXPECT_EQ(reveal.shown(), want);
    }
    // The last four characters of a gap come one per tick.
    EXPECT_EQ(AskAnswerText::step(496, 500), 497);
    EXPECT_EQ(AskAnswerText::step(490, 500), 492);
    // Not live: the whole text at once, shown kept.
    reveal.setLive(false);
    EXPECT_EQ(reveal.revealed().size(), 500);
    EXPECT_EQ(reveal.shown(), 295);
    clock.advance(160ms);
    EXPECT_EQ(reveal.shown(), 295) << "the reveal ends when the answer does";
}

TEST_F(AskViewsQml, RevealHidesAHalfMarkerAndCountsCharacters)
{
    AskAnswerText reveal;
    reveal.setKit(&kit);
    reveal.setLive(true);
    reveal.setText(QStringLiteral("Sales grew [1"));
    // Twenty ticks are more than the 13 characters need, so what is missing afterwards is held
    // back on purpose. An unclosed "[1" stays hidden until its bracket arrives, so it never
    // flashes up as plain text.
    for (int i = 0; i < 20; ++i)
        clock.advance(16ms);
    EXPECT_EQ(reveal.revealed(), QStringLiteral("Sales grew "));
    reveal.setText(QStringLiteral("Sales grew [12]. \U0001F680\U0001F680"));
    // The text before the rockets has 17 characters, and the rockets make it 19. Counting UTF-16
    // units would give 21 and could cut a rocket in half.
    EXPECT_EQ(reveal.target(), 19); // each rocket is one character
    for (int i = 0; i < 30; ++i)
        clock.advance(16ms);
    EXPECT_EQ(reveal.revealed(), QStringLiteral("Sales grew [12]. \U0001F680\U0001F680"));
    // A shorter text shows whole; the reveal resumes from where it was.
    reveal.setText(QStringLiteral("Sales"));
    EXPECT_EQ(reveal.revealed(), QStringLiteral("Sales"));
    // The count is not lowered to fit the shorter text: it stays at 19 although only five
    // characters are left.
    EXPECT_EQ(reveal.shown(), 19);
}

TEST_F(AskViewsQml, BlocksModelChangesOnlyTheRowsThatChanged)
{
    AskBlocksModel model;
    model.setBlocks(AskMarkdown::blocks(QStringLiteral("# A\n\none\n\ntwo")));
    // The spies are attached after the first setBlocks(), so filling the model is not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.setBlocks(AskMarkdown::blocks(QStringLiteral("# A\n\none\n\ntwo and")));
    // The heading and "one" are equal in both versions, so only row 2 reports a change. If
    // unchanged rows were reported too, the view would update them each time more text streams in.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    model.setBlocks(AskMarkdown::blocks(QStringLiteral("# A\n\none\n\ntwo and\n\n- x")));
    // A new block at the end arrives as one insertion with no removals, so the rows above it are
    // kept and not rebuilt.
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 0);
    // Short table rows are padded to the widest row, header too.
    const AskBlock table = AskMarkdown::blocks(QStringLiteral("| a |\n|---|\n| 1 | 2 | 3 |"))[0];
    // The header has one cell and the widest row three, so two blank cells are added. Header text
    // is also put in capitals, which is why "a" comes back as "A".
    EXPECT_EQ(AskBlocksModel::value(table, AskBlocksModel::HeaderRole).toStringList(), QStringList({"A", "", ""}));
    EXPECT_EQ(AskBlocksModel::value(table, AskBlocksModel::ColumnsRole).toInt(), 3);
}

TEST_F(AskViewsQml, CopyFeedbackHoldsForItsFirstClickOnly)
{
    AskCopyFeedback feedback;
    feedback.setKit(&kit);
    feedback.copy(QStringLiteral("one"));
    EXPECT_TRUE(feedback.copied());
    EXPECT_EQ(clipboard.snapshot().flavors.value(0).data, QByteArray("one"));
    clock.advance(1000ms);
    // The second copy at 1000 ms replaces the clipboard but does not restart the hold. The
    // feedback still ends 1800 ms after the first click: it is on at 1799 ms and off one
    // millisecond later.
    feedback.copy(QStringLiteral("two"));
    EXPECT_EQ(clipboard.snapshot().flavors.value(0).data, QByteArray("two"));
    clock.advance(799ms);
    EXPECT_TRUE(feedback.copied());
    clock.advance(1ms);
    EXPECT_FALSE(feedback.copied());
}

TEST_F(AskViewsQml, ActivityLabelsRotateThenStop)
{
    AskActivityTicker ticker;
    ticker.setKit(&kit);
    // The first label is there before any time passes. Four of the six advances reach the fifth
    // label, and the last two show that it stays and does not wrap round to the first.
    QStringList seen{ticker.shown()};
    for (int i = 0; i < 6; ++i) {
        clock.advance(2400ms);
        seen << ticker.shown();
    }
    EXPECT_EQ(seen, QStringList({"Searching your notes", "Reading what it found", "Connecting the dots",
                                 "Composing your answer", "Almost there", "Almost there", "Almost there"}));
    // No sleep is left waiting on the clock once the last label is reached, so the ticker stops
    // waking up instead of running on with nothing to change.
    EXPECT_EQ(clock.pendingSleeps(), 0);
    ticker.setLabel(QStringLiteral("Searched \u201cQ3\u201d"));
    EXPECT_EQ(ticker.shown(), QStringLiteral("Searched \u201cQ3\u201d"));
}

TEST_F(AskViewsQml, LinksCiteOrOpenOnlyWebAndMail)
{
    // follow() returns the number of a citation link for the caller to act on, and -1 for every
    // other link here, whether it was opened or not. What was opened is seen only in the opener's
    // list.
    EXPECT_EQ(kit.follow(QStringLiteral("velto-cite://3")), 3);
    EXPECT_EQ(kit.follow(QStringLiteral("https://example.com/plan")), -1);
    EXPECT_EQ(kit.follow(QStringLiteral("file:///etc/passwd")), -1);
    EXPECT_EQ(kit.follow(QStringLiteral("velto-cite://x")), -1);
    EXPECT_EQ(kit.follow(QStringLiteral("mailto:ada@example.com?attach=/etc/passwd&bcc=eve@example.org")), -1);
    // Only two of the five links reach the opener. The mail link loses everything after the
    // address, so a link in an answer cannot add an attachment or a hidden recipient.
    EXPECT_EQ(opener.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.com/plan")),
                                          QUrl(QStringLiteral("mailto:ada@example.com"))}));
}

TEST_F(AskViewsQml, RichAnswerDrawsEveryBlockKindWithALitClaim)
{
    QQuickItem *answer =
        make("AskAnswerText.qml",
             {{"kit", kitValue()}, {"text", kRichAnswer}, {"known", QVariantList{1, 2}}, {"focusNumber", 2}});
    const QStringList shown = texts(answer);
    const QString thin(QChar(0x2009));
    EXPECT_TRUE(shown.contains(QStringLiteral("Launch review")));
    // The paragraph is compared as one string, so markers, bold text and link must all sit in the
    // same text item. Each [n] becomes a thin space and the bare number.
    EXPECT_TRUE(shown.contains("Revenue rose 12% in Q3 " + thin + "1. Costs fell " + thin + "2. See the plan."))
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Ship on Friday ") + thin + "1\nafter the check"))
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("TEAM")));
    EXPECT_TRUE(shown.contains(QStringLiteral("{\"ship\": \"friday\"}")));
    EXPECT_TRUE(shown.contains(QStringLiteral("json")));
    EXPECT_TRUE(shown.contains(QStringLiteral("1.")));
    // The source writes this item as "2)", but it is shown with a full stop like the one before
    // it.
    EXPECT_TRUE(shown.contains(QStringLiteral("2.")));
    shoot(QStringLiteral("answer-rich"));

    // The code block's Copy reads Copied for 1.8 s.
    QQuickItem *copy = find(answer, QStringLiteral("codeCopy"));
    ASSERT_TRUE(copy);
    // Emits the button's signal directly, so this step does not depend on where the button lies or
    // whether it is in view.
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copied"));
    // Only the code itself is copied, without the fences or the final line break.
    EXPECT_EQ(clipboard.snapshot().flavors.value(0).data, QByteArray("{\"ship\": \"friday\"}"));
    shoot(QStringLiteral("answer-code-copied"));
    clock.advance(1800ms);
    EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copy"));
}

// Builds a turn with a fixed time, so the pictures do not change from day to day. The single
// source has index 1 to match the [1] in the sample texts.
AskTurn sampleTurn(AskTurn::State state, QString text, int steps, bool sources)
{
    AskTurn t;
    t.question = QStringLiteral("What did we decide about the launch?");
    t.askedAt = QDateTime(QDate(2026, 1, 15), QTime(9, 5), Qt::LocalTime);
    t.state = std::move(state);
    t.text = std::move(text);
    // Step 0 is the search and has the "4 notes" detail. Every later step is a read with no
    // detail, so both forms of a step are covered from two steps up.
    for (int i = 0; i < steps; ++i)
        t.steps << AskStep{QString::number(i),
                           i ? QStringLiteral("get_note") : QStringLiteral("search_notes"),
                           i ? QStringLiteral("Read") : QStringLiteral("Searched"),
                           i ? QStringLiteral("Launch review") : QStringLiteral("launch"),
                           i ? std::optional<QString>() : QStringLiteral("4 notes"),
                           true};
    if (sources) {
        AskSource s;
        s.noteId = QStringLiteral("n1");
        s.index = 1;
        t.sources << s;
    }
    return t;
}

TEST_F(AskViewsQml, TurnRowPerState)
{
    using S = AskTurn::State;
    struct Case {
        const char *name;
        AskTurn turn;
        QStringList shows;
    };
    // A reading turn without steps shows the rotating labels and not its own "Reading"; with steps
    // it shows its own label. A failure without text shows its message, but one with text already
    // written shows "Cut short". The writing row lists no texts because it is checked through its
    // reveal below.
    const QList<Case> cases{
        {"reading", sampleTurn(S::reading("Reading"), {}, 0, false), {"Searching your notes"}},
        {"reading-step",
         sampleTurn(S::reading(QStringLiteral("Read \u201cLaunch review\u201d")), {}, 2, false),
         {"Read \u201cLaunch review\u201d"}},
        {"writing", sampleTurn(S::writing(), "We ship on **Friday** [1", 1, true), {}},
        {"done",
         sampleTurn(S::done(), "We ship on **Friday** [1].", 2, true),
         {"Looked through your notes \u00b7 2 steps", "Copy answer", "Ask again"}},
        {"stopped", sampleTurn(S::stopped(), "We ship on", 0, false), {"Stopped"}},
        {"failed",
         sampleTurn(S::failed(QStringLiteral("Velto could not answer. Try again.")), {}, 0, false),
         {"Velto could not answer. Try again.", "Try again"}},
        {"cut-short", sampleTurn(S::failed(QStringLiteral("x")), "We ship", 0, false), {"Cut short"}},
    };
    for (const Case &c : cases) {
        const QVariantMap look = AskViews::turnLook(c.turn, true, true, QStringLiteral("AL"));
        QQuickItem *row = make("AskPageTurn.qml", {{"kit", kitValue()}, {"look", look}});
        ASSERT_TRUE(waitForAnimations(window.get()));
        const QStringList shown = texts(row);
        for (const QString &text : c.shows)
            EXPECT_TRUE(shown.contains(text))
                << c.name << ": " << text.toStdString() << " in " << shown.join(" | ").toStdString();
        if (QLatin1String(c.name) == QLatin1String("writing")) {
            auto *reveal = row->findChild<AskAnswerText *>();
            ASSERT_TRUE(reveal);
            // The text has 24 characters and needs fewer than 30 ticks, so only the unfinished
            // marker can be missing at the end.
            for (int i = 0; i < 30; ++i)
                clock.advance(16ms);
            EXPECT_EQ(reveal->revealed(), QStringLiteral("We ship on **Friday** ")) << "the half marker waits";
        }
        shoot(QStringLiteral("turn-") + QLatin1String(c.name));
        if (QLatin1String(c.name) == QLatin1String("done")) {
            // The receipt starts closed; a click on its header opens it.
            QQuickItem *receipt = find(row, QStringLiteral("receipt"));
            QQuickItem *toggle = find(row, QStringLiteral("receiptToggle"));
            ASSERT_TRUE(receipt && toggle);
            EXPECT_FALSE(receipt->property("open").toBool());
            // A real mouse event is sent to the window, so the header must be laid out and not
            // covered. Its centre is mapped to window coordinates because the row does not sit at
            // the window's origin.
            QTest::mouseClick(window.get(), Qt::LeftButton, {},
                              toggle->mapToScene({toggle->width() / 2, toggle->height() / 2}).toPoint());
            EXPECT_TRUE(receipt->property("open").toBool());
            ASSERT_TRUE(waitForAnimations(window.get()));
            EXPECT_TRUE(texts(row).contains(QStringLiteral("4 notes")));
            shoot(QStringLiteral("turn-done-receipt-open"));
        }
        // Removes this row before the next is made, or the rows would lie on top of each other in
        // the pictures.
        items.clear();
    }
}

TEST_F(AskViewsQml, ComposerControlsPerState)
{
    Platform::Sim::SimOpenDialog picker;
    AskComposer composer({&kit, &picker, true, QStringLiteral("Ask anything about your notes")});
    QSignalSpy sent(&composer, &AskComposer::send);
    QSignalSpy stopped(&composer, &AskComposer::stop);
    QSignalSpy files(&composer, &AskComposer::files);
    QQuickItem *box = make("AskComposer.qml", {{"composer", QVariant::fromValue<QObject *>(&composer)}}, {680, 0});
    // Opacity is checked as well as visibility, because an item that has faded out can still count
    // as visible.
    auto visibleItem = [&](const char *name) {
        QQuickItem *item = find(box, QString::fromLatin1(name));
        return item && item->isVisible() && item->opacity() > 0;
    };
    EXPECT_FALSE(find(box, "send")->isEnabled());
    shoot(QStringLiteral("composer-empty"));

    composer.focusChanged(true);
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_FALSE(visibleItem("hint")) << "no dictation key to name";
    composer.setKey(DictationKey::rightSuper);
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(visibleItem("hint"));
    EXPECT_TRUE(find(box, "hint")->property("text").toString().contains(QStringLiteral("right Super")));
    shoot(QStringLiteral("composer-focused-hint"));

    composer.setText(QStringLiteral("What did we decide?"));
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_FALSE(visibleItem("hint"));
    EXPECT_TRUE(find(box, "send")->isEnabled());
    composer.submit();
    EXPECT_EQ(sent.size(), 1);

    // No state is set here: a new AskUpload starts out as uploading, which is what blocks sending
    // below.
    AskUpload uploading;
    uploading.name = QStringLiteral("Quarterly plan with a very long name for the chip.pdf");
    AskUpload ready;
    ready.name = QStringLiteral("notes.md");
    ready.size = 1536;
    ready.state = AskUpload::State::ready();
    AskUpload failed;
    failed.name = QStringLiteral("huge.csv");
    failed.state = AskUpload::State::failed(QStringLiteral("That file is over 10 MB."));
    composer.setUploads({uploading, ready, failed});
    // No room for more files turns off the attach button. The send button is held back separately,
    // by the file still uploading.
    composer.setRoom(0);
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_FALSE(find(box, "send")->isEnabled());
    EXPECT_EQ(composer.sendTooltip(), QStringLiteral("Waiting for your file"));
    EXPECT_FALSE(find(box, "attach")->isEnabled());
    EXPECT_TRUE(texts(box).contains(QStringLiteral("Reading your file")));
    // 1536 bytes are one and a half kilobytes, and the size is rounded down to whole ones.
    EXPECT_TRUE(texts(box).contains(QStringLiteral("1 KB")));
    composer.submit();
    EXPECT_EQ(sent.size(), 1) << "Return does nothing while a file uploads";
    shoot(QStringLiteral("composer-chips"));

    composer.setUploads({ready});
    composer.setRoom(3);
    composer.setAsking(true);
    ASSERT_TRUE(waitForAnimations(window.get()));
    EXPECT_TRUE(visibleItem("stop"));
    // Submitting does nothing while an answer is on its way, even though the only file is ready.
    composer.submit();
    EXPECT_EQ(sent.size(), 1);
    composer.escape();
    EXPECT_EQ(stopped.size(), 1);
    shoot(QStringLiteral("composer-asking"));
    composer.setAsking(false);
    composer.escape();
    EXPECT_EQ(stopped.size(), 1) << "Escape does nothing while not asking";

    // The attach button: the dialog's choice goes on; a cancel changes nothing.
    picker.answer = QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))};
    composer.attach();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(picker.filters.value(0).join(u' ').contains(QStringLiteral("*.docx")), true);
    // An empty optional stands for a cancelled dialog, so no files signal may follow.
    picker.answer.reset();
    composer.attach();
    EXPECT_EQ(files.size(), 1);
}

TEST_F(AskViewsQml, EmptyStateSendsThePromptNotTheLabel)
{
    QStringList picked;
    QVariantList starters;
    for (const AskStarter &s : AskViews::pageStarters())
        starters << QVariantMap{{"symbol", s.symbol}, {"label", s.label}, {"prompt", s.prompt}};
    QQuickItem *empty = make("AskEmptyState.qml", {{"greeting", "Good morning"}, {"starters", starters}});
    // The pick signal is declared in QML and has no C++ member to point to, hence the connection
    // by name. The window's title serves as a ready-made slot that keeps the last string received.
    QObject::connect(empty, SIGNAL(pick(QString)), window.get(), SLOT(setTitle(QString)));
    EXPECT_TRUE(texts(empty).contains(QStringLiteral("What would you like to know?")));
    QQuickItem *grid = find(empty, QStringLiteral("starters"));
    ASSERT_TRUE(grid);
    QQuickItem *card = nullptr;
    for (QQuickItem *child : grid->childItems())
        if (child->property("label").toString() == QStringLiteral("Who I met this week"))
            card = child;
    ASSERT_TRUE(card);
    // The card is found by its label, but what arrives must be its prompt. The two differ here, so
    // sending the label would be noticed.
    QMetaObject::invokeMethod(card, "picked");
    EXPECT_EQ(window->title(), QStringLiteral("Who did I meet this week and about what?"));
    // Two columns: four cards make two rows.
    ASSERT_TRUE(waitForAnimations(window.get()));
    // Cards in one row share the same y, so the number of distinct values is the number of rows.
    // The label check skips children that are not cards, such as a Repeater.
    QSet<qreal> rows;
    for (QQuickItem *child : grid->childItems())
        if (child->property("label").isValid())
            rows.insert(child->y());
    EXPECT_EQ(rows.size(), 2);
    shoot(QStringLiteral("empty-page"));
    items.clear();

    QQuickItem *note = make("AskEmptyState.qml", {{"noteTitle", QString()}, {"greeting", "Good evening"}});
    EXPECT_TRUE(texts(note).contains(
        QStringLiteral("Answers come only from this note, quoted back with the parts they came from.")));
}

// ---- the page, asking the stand-in ----

class AskPageQml : public AskStoreTest {};

TEST_F(AskPageQml, AStarterIsAskedAndItsAnswerStreamsIntoThePage)
{
    QQmlEngine engine;
    prepareEngine(engine);
    QmlMessages messages;
    messages.watch(engine);
    Platform::Sim::SimClipboard clipboard;
    Platform::Sim::RecordingUrlOpener opener;
    // Real time passes here, unlike in the tests above, so the test waits for conditions and does
    // not step a clock.
    Platform::SystemClock clock;
    AskStore store(api());
    AskPageHost::Deps deps;
    deps.store = &store;
    deps.kit = {&clock, &clipboard, &opener};
    deps.initials = [] { return QStringLiteral("AL"); };
    // The host works on the store, kit parts and clock declared above it. Locals are destroyed in
    // reverse order, so those outlive the host.
    AskPageHost host(deps);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/AskPage.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    QObject *made = component.create(engine.rootContext());
    made->setProperty("host", QVariant::fromValue<QObject *>(&host));
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(made));
    QQuickWindow window;
    window.setColor(QColor(24, 24, 28));
    window.resize(900, 760);
    page->setParentItem(window.contentItem());
    page->setSize({900, 760});
    window.show();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/ask-shots");
    QDir().mkpath(dir);
    ASSERT_TRUE(waitForAnimations(&window));
    window.grabWindow().save(dir + QStringLiteral("/page-empty.png"));

    EXPECT_TRUE(host.empty());
    ASSERT_TRUE(page->findChild<QQuickItem *>(QStringLiteral("askEmpty"))->isVisible());
    // Read before the question goes out, so the number handed to answered() predates it. The
    // second question passes one more, to allow for the first.
    const int loads = listLoads();
    // A starter is asked straight away and does not wait in the composer for a submit. The page
    // stops being empty at once, before any answer has come.
    host.pick(AskViews::pageStarters()[0].prompt);
    EXPECT_FALSE(host.empty());
    EXPECT_TRUE(host.composer()->asking());
    ASSERT_TRUE(answered(store, QStringLiteral("page"), loads));
    ASSERT_EQ(host.turns()->rowCount(), 1);
    const QVariantMap look = host.turns()->data(host.turns()->index(0), AskTurnsModel::LookRole).toMap();
    EXPECT_EQ(look["state"].toString(), QStringLiteral("done"));
    EXPECT_EQ(look["question"].toString(), QStringLiteral("What did we decide recently?"));
    EXPECT_FALSE(look["text"].toString().isEmpty());
    EXPECT_FALSE(host.composer()->asking());

    // A typed question goes through the composer and empties it.
    host.composer()->setText(QStringLiteral("Who owns the deck?"));
    host.composer()->submit();
    EXPECT_TRUE(host.composer()->text().isEmpty());
    ASSERT_TRUE(answered(store, QStringLiteral("page"), loads + 1));
    EXPECT_EQ(host.turns()->rowCount(), 2);
    ASSERT_TRUE(waitForAnimations(&window));
    EXPECT_FALSE(page->findChild<QQuickItem *>(QStringLiteral("askEmpty"))->isVisible());
    EXPECT_EQ(page->findChild<QQuickItem *>(QStringLiteral("turnRows"))->property("count").toInt(), 2);
    window.grabWindow().save(dir + QStringLiteral("/page-answered.png"));

    // Edit puts the question back and asks for the focus.
    const QUuid before = store.composerFocusRequest();
    host.edit(QStringLiteral("Who owns the deck?"));
    EXPECT_EQ(host.composer()->text(), QStringLiteral("Who owns the deck?"));
    EXPECT_NE(store.composerFocusRequest(), before);
    EXPECT_EQ(host.composer()->focusToken(), store.composerFocusRequest().toString());
    // The page goes first, while the host its QML refers to still exists, and before the messages
    // are read, so that warnings from its teardown are counted.
    page.reset();
    EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
}

} // namespace
} // namespace Velto::Testing
