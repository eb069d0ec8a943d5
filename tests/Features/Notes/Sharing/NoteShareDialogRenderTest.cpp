// The share dialog drawn offscreen over its state (share-shots/ in the notes
// tests' build folder), and its keys and switches reaching the state.

#include "SharingFixture.h"

#include "Features/Notes/Sharing/NoteShareDialogState.h"
#include "Features/Notes/ViewHost.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;

namespace {
const QByteArray kShareImports = "import QtQuick\nimport Velto.NoteSharing\n";
// `given` is the way in for the C++ state: load() sets it, and `share` is bound to it.
const QByteArray kDialog = "NoteShareDialog { property var given: null; share: given }";
const QSize kShareSize(900, 760);

// Whether a visible text item under `item` shows `text`.
bool shows(QQuickItem *item, const QString &text)
{
    // isVisible() already takes the parents into account, so a hidden item rules out its whole
    // subtree and the search ends here.
    if (!item->isVisible())
        return false;
    // The whole text must be equal; a label that merely contains `text` does not count.
    if ((item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) && item->property("text").toString() == text)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *c) { return shows(c, text); });
}
} // namespace

// Draws the dialog over a real state and model. Members are destroyed in reverse order, so `host`
// and its bindings go before `state`, and `state` before the model and clipboard it was given.
// Keep `host` last.
class ShareDialogRender : public SharingTest {
protected:
    void SetUp() override
    {
        // The state is built but does not appear yet, so a test can draw the dialog before
        // anything is loaded.
        SharingTest::SetUp();
        model = makeModel();
        state =
            std::make_unique<NoteShareDialogState>(model, false, ada(), NoteShareDialogState::Deps{&clipboard, &clock});
    }
    // A QML warning fails the test even when its own checks passed.
    void TearDown() override { EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString(); }
    bool load() { return host.load(kDialog, kShareSize, {{"given", QVariant::fromValue<QObject *>(state.get())}}); }
    void loaded()
    {
        // An ASSERT that fails in this helper leaves only the helper; the calling test runs on.
        state->appear();
        ASSERT_TRUE(waitUntil([&] { return model->loaded(); }));
    }
    void shoot(const char *name) { ASSERT_FALSE(host.shoot(QString::fromLatin1(name) + ".png").isNull()) << name; }

    Platform::Sim::SimClipboard clipboard;
    std::shared_ptr<NoteShareModel> model;
    std::unique_ptr<NoteShareDialogState> state;
    ViewHost host{kShareImports, QStringLiteral("share-shots")};
};

TEST_F(ShareDialogRender, LoadingThenOff)
{
    ASSERT_TRUE(load());
    EXPECT_FALSE(host.one("linkSwitch")->isEnabled());
    EXPECT_TRUE(shows(host.root(), "Ada Lovelace (you)")); // only the owner while loading
    EXPECT_TRUE(shows(host.root(), "Link access is off"));
    shoot("loading");
    loaded();
    EXPECT_TRUE(host.one("linkSwitch")->isEnabled());
    // No seed() here, so the note has no link and no address to show.
    EXPECT_FALSE(host.one("linkAddress")->isVisible());
    shoot("off");
}

TEST_F(ShareDialogRender, OnWithOwnerAndPeople)
{
    seed();
    ASSERT_TRUE(load());
    loaded();
    EXPECT_TRUE(shows(host.root(), "Anyone who has this link can view."));
    EXPECT_TRUE(shows(host.root(), "https://app.velto.test/base/share/shr_live_team"));
    EXPECT_TRUE(shows(host.root(), "Mary Somerville"));
    EXPECT_TRUE(shows(host.root(), "Link access is active"));
    // Three grants and the owner make four rows, so all() counts hidden buttons as well.
    EXPECT_EQ(host.all("removePerson").size(), 4); // the owner's is hidden
    shoot("on-with-people");

    // The include switch asks; the model's reload moves it.
    QQuickItem *include = host.one("includeSwitch");
    host.click(include, QPointF(include->width() / 2, include->height() / 2));
    // Still unchecked right after the click: the switch follows the state, not the mouse.
    EXPECT_FALSE(include->property("checked").toBool());
    ASSERT_TRUE(waitUntil([&] { return include->property("checked").toBool(); }));
}

// A long address (a web address with a path of its own) is cut at the copy
// button's edge: it never runs under "Copy link", which stays whole inside
// the card.
TEST_F(ShareDialogRender, ALongAddressStopsBeforeCopyLink)
{
    seed();
    // The base address is fixed when the model is made, so model and state are both rebuilt,
    // before load() hands the state to QML.
    model = NoteShareModel::create(
        kNote, api(),
        QUrl(QStringLiteral("https://notes.a-company-with-a-rather-long-name.example/workspaces/eng/base")), &clock);
    state = std::make_unique<NoteShareDialogState>(model, false, ada(), NoteShareDialogState::Deps{&clipboard, &clock});
    ASSERT_TRUE(load());
    loaded();
    QQuickItem *address = host.one("linkAddress");
    QQuickItem *copy = host.one("copyLink");
    ASSERT_TRUE(address && address->isVisible() && copy && copy->isVisible());
    // Checks the test's own premise: a shorter text would fit, and the cut would prove nothing.
    ASSERT_GT(address->property("contentWidth").toReal(), 400) << "the address is longer than its room";
    shoot("long-address");
    // Uses the item's width and height, since a text item's boundingRect() follows its text. With
    // clip() on, this edge is where drawing stops.
    const QRectF drawn = address->mapRectToItem(host.root(), QRectF(0, 0, address->width(), address->height()));
    const QRectF button = copy->mapRectToItem(host.root(), copy->boundingRect());
    EXPECT_TRUE(address->clip());
    EXPECT_LE(drawn.right(), button.left()) << "the address runs under the button";
    QQuickItem *card = host.one("linkCard");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->mapRectToItem(host.root(), card->boundingRect()).contains(button));
}

TEST_F(ShareDialogRender, TheTurnOffQuestionTakesEscapeFirst)
{
    seed();
    ASSERT_TRUE(load());
    loaded();
    // close() is reached by its string name because QQuickItem has no such signal to point to in
    // C++.
    QSignalSpy closed(host.root(), SIGNAL(close()));
    QQuickItem *link = host.one("linkSwitch");
    host.click(link, QPointF(link->width() / 2, link->height() / 2));
    ASSERT_TRUE(state->asking());
    EXPECT_TRUE(link->property("checked").toBool());
    EXPECT_TRUE(shows(host.root(), "Turn off link access?"));
    shoot("turn-off-question");

    // The first Escape ends the question without a request or a close(); the second one reaches
    // the dialog.
    QTest::keyClick(host.window(), Qt::Key_Escape);
    EXPECT_FALSE(state->asking());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(requests("DELETE").isEmpty());
    EXPECT_FALSE(host.one("shareQuestion")->isVisible());
    QTest::keyClick(host.window(), Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ShareDialogRender, AnErrorInTheFooter)
{
    seed();
    ASSERT_TRUE(load());
    loaded();
    // "ada@" fails the address check, so the error is there at once and nothing has to be awaited.
    state->setEmail(QStringLiteral("ada@"));
    state->send();
    EXPECT_TRUE(shows(host.root(), "Enter a valid email address"));
    EXPECT_FALSE(host.one("footerStatus")->isVisible());
    shoot("footer-error");
}
