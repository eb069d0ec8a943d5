/*
 * Checks the update feature beneath its views: decoding a release from the feed, what the store
 * derives from its phase and its recorded builds, and when the island may show itself. The store
 * tests set the phase and the offer directly, with no check and no installer, and read back the
 * pending release, the menu line and the welcome. The dismissed and welcomed builds live in the
 * user defaults, so they outlast a store and can be read through a second one. The island test
 * needs no store: it hands the controller a pending release and a quiet flag, step after step.
 */
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Kind = UpdateStore::Phase::Kind;

namespace {
// Sets critical only when asked, so an ordinary release keeps the field's default instead of an
// explicit false.
UpdateFeed::Release release(qint64 build, QString version = QStringLiteral("2.5"), bool critical = false)
{
    UpdateFeed::Release r;
    r.version = std::move(version);
    r.build = build;
    r.url = QUrl(QStringLiteral("https://example.com/a.zip"));
    if (critical)
        r.critical = true;
    return r;
}
} // namespace

TEST(UpdateFeed, DecodesARelease)
{
    const auto json = QJsonDocument::fromJson(R"({"latest":{"version":"2.5","build":9,"date":"2026-01-02",
        "url":"https://example.com/v.zip","bytes":10,"sha256":"ab","notes":["a"],"critical":true}})")
                          .object();
    const auto feed = UpdateFeed::fromJson(json);
    EXPECT_EQ(feed.latest.build, 9);
    EXPECT_TRUE(feed.latest.isCritical());
    EXPECT_EQ(feed.latest.notes, QStringList{"a"});
    EXPECT_FALSE(feed.latest.minMacOS);

    // A copy of the object that decoded a moment ago with only its url changed, so the url alone
    // causes the throw.
    auto bad = json.value("latest").toObject();
    bad["url"] = "not a url";
    EXPECT_THROW(UpdateFeed::Release::fromJson(bad), std::exception);
}

TEST(UpdateStore, PendingAndMenuLineFollowThePhaseAndTheDismissedBuild)
{
    Platform::UserDefaults defaults;
    // Written before the store is built, as if an earlier run had put off build 7.
    defaults.set(UpdateStore::dismissedKey, qint64(7));
    UpdateStore store(nullptr, &defaults);
    EXPECT_EQ(store.phase().kind, Kind::idle);
    EXPECT_FALSE(store.menuLine());

    store.setPhase(UpdateStore::Phase::available(release(7)));
    EXPECT_FALSE(store.pending()) << "a put-off build is not announced";
    // Still build 7, the dismissed one, so only the critical flag can make it pending again.
    store.setPhase(UpdateStore::Phase::available(release(7, "2.5", true)));
    EXPECT_EQ(store.pending()->build, 7) << "unless it is critical";
    store.setPhase(UpdateStore::Phase::available(release(8, "2.6")));
    EXPECT_EQ(store.menuLine(), QStringLiteral("Update to 2.6"));

    // The percentage is cut, not rounded: 0.999 reads 99%, and 100% appears at 1.0.
    const QList<std::pair<UpdateStore::Phase, QString>> installing{
        {UpdateStore::Phase::downloading(0.999), "Installing Velto, 99%"},
        {UpdateStore::Phase::downloading(1.0), "Installing Velto, 100%"},
        {UpdateStore::Phase::of(Kind::verifying), "Installing Velto, checking the download"},
        {UpdateStore::Phase::of(Kind::unpacking), "Installing Velto, unpacking"},
        {UpdateStore::Phase::of(Kind::restarting), "Installing Velto, restarting"}};
    for (const auto &[phase, line] : installing) {
        store.setPhase(phase);
        EXPECT_EQ(store.menuLine(), line);
        EXPECT_FALSE(store.pending());
    }
    store.setPhase(UpdateStore::Phase::failed(QStringLiteral("No.")));
    EXPECT_FALSE(store.menuLine());
}

TEST(UpdateStore, DismissAndOpenWelcomeRecordTheOfferedBuild)
{
    Platform::UserDefaults defaults;
    UpdateStore store(nullptr, &defaults);
    QSignalSpy welcome(&store, &UpdateStore::welcomeOpenChanged);

    store.openWelcome();
    EXPECT_FALSE(store.welcomeOpen()) << "nothing offered";

    // The offer and the phase are separate state: openWelcome needs the offer, while pending()
    // goes by the phase.
    store.setOffered(release(12));
    store.setPhase(UpdateStore::Phase::available(release(12)));
    store.openWelcome();
    EXPECT_TRUE(store.welcomeOpen());
    EXPECT_EQ(defaults.integerValue(UpdateStore::welcomedKey), 12);

    // Created after setPhase, so it counts only the signals that dismiss() sends.
    QSignalSpy phase(&store, &UpdateStore::phaseChanged);
    store.dismiss();
    EXPECT_FALSE(store.welcomeOpen());
    // One signal for opening and one for closing; the refused first openWelcome sent none.
    EXPECT_EQ(welcome.count(), 2);
    EXPECT_EQ(defaults.integerValue(UpdateStore::dismissedKey), 12);
    EXPECT_FALSE(store.pending());
    EXPECT_EQ(phase.count(), 1) << "observers of the phase learn the pending release went away";

    UpdateStore reread(nullptr, &defaults);
    EXPECT_EQ(reread.dismissedBuild(), 12);
    EXPECT_EQ(reread.welcomedBuild(), 12);
}

TEST(UpdateIslandController, ShowsEachBuildOnceAndNeverWhileQuiet)
{
    struct Later final : UpdateIslandChoice {
        void updateChosen() override {}
        void laterChosen() override { ++times; }
        int times = 0;
    } later;
    UpdateIslandController island(UpdateIslandController::Deps{.choice = &later});
    // The steps run in order on one controller, so each expectation also depends on what the
    // earlier steps left behind.
    struct Step {
        std::optional<qint64> build;
        bool quiet;
        bool visible;
        std::optional<qint64> shownBuild;
    };
    const Step steps[] = {
        {5, true, false, std::nullopt},             // quiet: hidden, not counted as shown
        {5, false, true, 5},                        // shown
        {5, true, false, 5},                        // quiet again: hidden
        {5, false, false, 5},                       // same build: not again
        {6, false, true, 6},                        // a new build shows
        {std::nullopt, false, false, std::nullopt}, // nothing pending: forgotten
        {6, false, true, 6},                        // and the same build may show again
    };
    for (const Step &s : steps) {
        island.set(s.build ? std::optional(release(*s.build)) : std::nullopt, s.quiet);
        EXPECT_EQ(island.visible(), s.visible);
        EXPECT_EQ(island.shownBuild(), s.shownBuild);
    }
    EXPECT_EQ(island.model()->text(), QStringLiteral("Velto 2.5 is ready"));

    island.model()->later();
    island.model()->update(); // Update is not Later
    EXPECT_EQ(later.times, 1);
}
