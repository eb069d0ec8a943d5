// The update welcome and the settings' Updates group in the real main
// window, offscreen, over the stand-in's seeded release; and the update
// island's band on its own panel. Pictures land in
// shell-shots/update-*.png.

#include "App/MainWindowFixture.h"
#include "Features/Shell/Navigation.h"

#include "Features/Update/UpdateIslandModel.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Update/UpdateWelcomeModel.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "UpdateFeedRoute.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

using namespace Velto;
using namespace std::chrono_literals;
using Testing::runTask;
using Testing::waitUntil;
using Kind = UpdateStore::Phase::Kind;
using Phase = UpdateStore::Phase;

namespace {

// Drives the store and the welcome model directly, then reads the result from the items in the
// window. Items are looked up by their objectName, so renaming one in QML breaks these tests.
class UpdateViewsWindowTest : public Testing::MainWindowFixture {
protected:
    /// Signed in, the seeded release fetched by hand (so nothing opens by itself).
    void openWithOffer()
    {
        // Set before the window opens, so the texts it draws at first already use this locale for
        // dates and sizes.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The route has to be on the server before the check below, which fetches the release from
        // it.
        Standin::installUpdateFeed(server);
        openSignedInAsOwner();
        runTask(updates()->check(true));
        ASSERT_TRUE(updates()->offered());
    }
    UpdateStore *updates() const { return model->updates(); }
    // The first call takes a copy and the second moves the release away, so the two cannot change
    // places.
    void offer(UpdateFeed::Release r)
    {
        updates()->setOffered(r);
        updates()->setPhase(Phase::available(std::move(r)));
        updates()->openWelcome();
    }
    // Searches depth first through the visual children, starting with the root itself, and returns
    // the first item with that name. A null root gives null. Hidden items are found as well, so a
    // result says that the item exists, not that it can be seen.
    static QQuickItem *drawn(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = drawn(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *drawn(const char *name) const { return drawn(window->contentItem(), QString::fromLatin1(name)); }
    // False both for an item that does not exist and for one that is hidden; an item also counts
    // as hidden while one of its visual parents is.
    bool shows(const char *name) const
    {
        QQuickItem *item = drawn(name);
        return item && item->isVisible();
    }
    // Sends a real mouse click to the middle of the item as it lies in the window, so the item
    // must be laid out and nothing may cover it.
    void click(const char *name)
    {
        QQuickItem *item = drawn(name);
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(item).center().toPoint());
    }
    // A missing item reads as an empty string, so a comparison fails with a readable message
    // instead of crashing on a null pointer.
    QString text(const char *name) const
    {
        QQuickItem *item = drawn(name);
        return item ? item->property("text").toString() : QString();
    }
};

} // namespace

TEST_F(UpdateViewsWindowTest, TheWelcomeInEachStateItsButtonsAndTheShellsChoice)
{
    openWithOffer();
    // A copy, since offer() below replaces the release the store holds.
    const UpdateFeed::Release seeded = *updates()->offered();
    updates()->openWelcome();
    ASSERT_TRUE(waitUntil([&] { return find("UpdateWelcome") != nullptr; })) << "the page area shows the welcome";

    // Variants of the seeded release that differ in one field each, so a change in the page can be
    // put down to that field.
    UpdateFeed::Release bare = seeded;
    bare.notes = {};
    UpdateFeed::Release critical = seeded;
    critical.critical = true;
    struct Row {
        const char *name;
        UpdateFeed::Release release;
        bool recording;
        bool notNow;
    } offers[] = {
        {"offer-no-notes", bare, false, true},
        {"offer-notes", seeded, false, true},
        {"offer-critical", critical, false, false},
        {"offer-recording", seeded, true, true},
    };
    // One window goes through all the rows, so each row sets both the release and the recording
    // state and inherits neither.
    for (const Row &row : offers) {
        SCOPED_TRACE(row.name);
        offer(row.release);
        model->updateWelcome()->setRecording(row.recording);
        // Bindings and layout have to come to rest before the items are read and the picture is
        // taken.
        ASSERT_TRUE(settle());
        EXPECT_EQ(shows("welcomeNotNow"), row.notNow);
        EXPECT_EQ(drawn("welcomeUpdate")->isEnabled(), !row.recording);
        EXPECT_EQ(shows("welcomeNotes"), !row.release.notes.isEmpty());
        // Only checks that the item shows the model's footnote; the wording itself is covered by
        // the model's own tests.
        EXPECT_EQ(text("welcomeFootnote"), model->updateWelcome()->footnote());
        EXPECT_TRUE(shows("welcomeClose"));
        shoot(QStringLiteral("update-welcome-") + QLatin1String(row.name));
    }
    // The last row left a recording running, which would keep the offer from updating.
    model->updateWelcome()->setRecording(false);
    offer(seeded);

    const std::pair<Phase, const char *> steps[] = {
        {Phase::downloading(0.5), "downloading"},
        {Phase::of(Kind::verifying), "verifying"},
        {Phase::of(Kind::unpacking), "unpacking"},
        {Phase::of(Kind::restarting), "restarting"},
    };
    for (const auto &[phase, name] : steps) {
        SCOPED_TRACE(name);
        updates()->setPhase(phase);
        // Waits for the installing view instead of letting the window settle, because the spinning
        // mark keeps it drawing.
        ASSERT_TRUE(waitUntil([&] { return shows("welcomeInstalling"); }));
        EXPECT_FALSE(shows("welcomeClose")) << "no way out while installing";
        EXPECT_EQ(text("welcomeHeading"), QStringLiteral("INSTALLING"));
        // The mark spins: the window keeps drawing, so it is shot as it is.
        QTest::qWait(100);
        shoot(QStringLiteral("update-welcome-") + QLatin1String(name));
    }

    updates()->setPhase(Phase::failed(QStringLiteral("The download does not match what the web host published. "
                                                     "Nothing was installed. Try again.")));
    ASSERT_TRUE(waitUntil([&] { return shows("welcomeProblem"); }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(text("welcomeSentence").startsWith(QStringLiteral("The download does not match")));
    shoot(QStringLiteral("update-welcome-problem"));

    click("welcomeProblemNotNow");
    // The click is handled through the window's events, so the store is polled rather than read
    // straight away.
    ASSERT_TRUE(waitUntil([&] { return !updates()->welcomeOpen(); }));
    EXPECT_NE(updates()->dismissedBuild(), seeded.build) << "leaving the problem records nothing";
    ASSERT_TRUE(waitUntil([&] { return find("UpdateWelcome") == nullptr; })) << "the page comes back";
}

TEST_F(UpdateViewsWindowTest, ACopyThatCantInstallItselfLinksTheDownloadPageInsteadOfUpdate)
{
    // A build tree has no install prefix or key: it never offers "Update",
    // and says why, with the download page as a link.
    openWithOffer();
    updates()->openWelcome();
    ASSERT_TRUE(waitUntil([&] { return shows("welcomeDownloadLink"); }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(shows("welcomeUpdate"));
    EXPECT_TRUE(shows("welcomeCopyLink"));
    // The title still names the offered version, although this copy cannot install it.
    EXPECT_EQ(text("welcomeTitle"), QStringLiteral("Velto ") + updates()->offered()->version);
    EXPECT_EQ(text("welcomeLede"), *updates()->cannotInstall());
    const QUrl page = server.baseUrl().resolved(QUrl(QStringLiteral("/download")));
    EXPECT_EQ(text("welcomeDownloadLink"), page.toString());
    shoot(QStringLiteral("update-welcome-download-page"));

    click("welcomeDownloadPage");
    // Checked first because last() must not be called on an empty list. The opener only records
    // addresses, so no browser starts during the test.
    ASSERT_FALSE(Platform::Sim::recordingOpener(services)->opened.isEmpty());
    EXPECT_EQ(Platform::Sim::recordingOpener(services)->opened.last(), page);
    click("welcomeCopyLink");
    // The button's own text confirms the copy; the clipboard is read only after it has changed.
    ASSERT_TRUE(
        waitUntil([&] { return drawn("welcomeCopyLink")->property("text").toString() == QLatin1String("Copied"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page.toString());
    EXPECT_EQ(updates()->phase().kind, Kind::available) << "nothing was tried, so nothing failed";
}

TEST_F(UpdateViewsWindowTest, TheUpdatesGroupInEachNoteState)
{
    openWithOffer();
    model->navigation()->setPage(Page::settings);
    ASSERT_TRUE(waitUntil([&] { return drawn("updatesGroup") != nullptr; }));
    auto *clock = Platform::Sim::fakeClock(services);
    // The check in openWithOffer() took its time from this clock, so five minutes more make the
    // notes below say "Checked 5 minutes ago".
    clock->advance(5min);
    struct Row {
        const char *name;
        Phase phase;
        const char *note;
    } rows[] = {
        // The time is worked out when the group renders: a change of phase.
        {"up-to-date", Phase::of(Kind::upToDate), "Up to date"},
        {"checked", Phase::available(*updates()->offered()), "Checked 5 minutes ago"},
        {"failed", Phase::failed(QStringLiteral("Can't reach Velto. Check your connection.")),
         "Can't reach Velto. Check your connection."},
        {"checking", Phase::of(Kind::checking), "Checked 5 minutes ago"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        updates()->setPhase(row.phase);
        ASSERT_TRUE(waitUntil([&] {
            // Read from the row's note property, and printed on a timeout so the failure shows
            // what it said instead.
            return drawn("versionRow")->property("note").toString() == QLatin1String(row.note);
        })) << drawn("versionRow")->property("note").toString().toStdString();
        EXPECT_TRUE(shows("updateOfferRow"));
        EXPECT_EQ(drawn("checkUpdatesButton")->property("loading").toBool(), row.phase.kind == Kind::checking);
        // While checking, the button is in its loading state, so the window is not expected to
        // settle; a short wait takes its place before the picture.
        if (row.phase.kind != Kind::checking)
            ASSERT_TRUE(settle());
        else
            QTest::qWait(100);
        shoot(QStringLiteral("update-settings-") + QLatin1String(row.name));
    }
    // With the phase back at idle the offer is still in the store, so the row and its Open button
    // remain.
    updates()->setPhase(Phase::idle());
    click("openUpdateButton");
    ASSERT_TRUE(waitUntil([&] { return find("UpdateWelcome") != nullptr; })) << "Open replaces the settings page";
}

TEST_F(UpdateViewsWindowTest, TheIslandBand)
{
    UpdateFeed::Release r;
    r.version = QStringLiteral("0.2.0");
    r.build = 2;
    // The two rows differ only in whether this copy can install: that alone turns "is ready" into
    // "is available" and the button from "Update" into "Details".
    const struct {
        const char *name;
        QSize panel;
        bool installs;
    } rows[] = {{"plain", {680, 100}, true}, {"cant-install", {680, 100}, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new model for each row, so no release or install flag carries over from the row
        // before.
        UpdateIslandModel island;
        island.setInstalls(row.installs);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Update/UpdateIsland.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The model is passed as an initial property, so it is there when the bindings are first
        // evaluated.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&island)}})));
        ASSERT_TRUE(root);
        auto panel = Testing::showInWindow(root.get(), row.panel);
        // Set only once the panel is showing, so the band appears on a visible panel. Its height
        // and position are read after the animations end, as they may still be moving before that.
        island.setRelease(r);
        ASSERT_TRUE(Testing::waitForAnimations(panel.get()));
        QQuickItem *band = drawn(root.get(), QStringLiteral("updateIslandBand"));
        ASSERT_TRUE(band);
        EXPECT_EQ(band->height(), UpdateIslandModel::bandHeight);
        EXPECT_EQ(band->y(), UpdateIslandModel::topGap);
        EXPECT_EQ(drawn(root.get(), QStringLiteral("updateIslandText"))->property("text").toString(),
                  row.installs ? QStringLiteral("Velto 0.2.0 is ready") : QStringLiteral("Velto 0.2.0 is available"));
        EXPECT_EQ(drawn(root.get(), QStringLiteral("updateIslandUpdate"))->property("text").toString(),
                  row.installs ? QStringLiteral("Update") : QStringLiteral("Details"));
        const QImage shot = panel->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        // Creates the folder and any parents it lacks, and does nothing if it is already there;
        // save() would not create it.
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/update-island-%1.png").arg(QLatin1String(row.name))));
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
        // Destroys the item while its panel still exists. Left to the end of the scope, the panel
        // would go first, as it was declared later.
        root.reset();
    }
}
