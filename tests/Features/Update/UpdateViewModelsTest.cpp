// What the update welcome and the settings' Updates group show for each
// phase, offer and recording state, as tables; and the two formatters.

#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateFormat.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Update/UpdateWelcomeModel.h"
#include "Features/Update/UpdatesGroupModel.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/UserDefaults.h"
#include "Support/ModelRoles.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using Kind = UpdateStore::Phase::Kind;
using Phase = UpdateStore::Phase;
using Content = UpdateWelcomeModel::Content;
using WelcomeStep = UpdateWelcomeModel::StepState;

namespace {

// Expected texts below are built from these values: build 812, 7 March and 48,300,000 bytes, which
// reads as 48.3 MB. Tests that compare a dismissed build with 812 rely on this number too.
UpdateFeed::Release notedRelease(QStringList notes = {}, bool critical = false)
{
    UpdateFeed::Release r;
    r.version = QStringLiteral("2.4.0");
    r.build = 812;
    r.date = QStringLiteral("2025-03-07");
    r.bytes = 48'300'000;
    r.url = QUrl(QStringLiteral("https://example.com/a.tar.gz"));
    r.notes = std::move(notes);
    if (critical)
        r.critical = true;
    return r;
}

// The store takes a pointer to the defaults and the model one to the store, so the three members
// must stay declared in this order: they are built top down and destroyed bottom up.
class UpdateWelcomeModelTest : public ::testing::Test {
protected:
    // Dates and sizes are spelled by the default locale, so it is fixed here; on a machine with
    // another locale "7 Mar" or "48.3 MB" could come out differently.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Puts a release on offer the way the tests need it. The offer has to be set before
    // openWelcome(), which does nothing while no release is offered.
    void offer(const UpdateFeed::Release &r)
    {
        store.setOffered(r);
        store.setPhase(Phase::available(r));
        store.openWelcome();
    }
    Platform::UserDefaults defaults;
    UpdateStore store{nullptr, &defaults};
    UpdateWelcomeModel model{&store, QStringLiteral("2.3.1 (790)")};
};

} // namespace

TEST_F(UpdateWelcomeModelTest, LedeByNumberOfNotes)
{
    const QString tail = QStringLiteral(" things changed since you last opened Velto.");
    // Zero and one note have sentences of their own. From two on the number leads: Two and Six are
    // written as words, while 7 and 12 stay digits, so the change falls between six and seven.
    const std::pair<int, QString> rows[] = {
        {0, QStringLiteral("Small fixes since you last opened Velto.")},
        {1, QStringLiteral("One thing changed since you last opened Velto.")},
        {2, QStringLiteral("Two") + tail},
        {6, QStringLiteral("Six") + tail},
        {7, QStringLiteral("7") + tail},
        {12, QStringLiteral("12") + tail},
    };
    // Every round offers the same version and build with other notes, so the lede and the notes
    // must follow the release's content and not just a change of build.
    for (const auto &[n, lede] : rows) {
        QStringList notes;
        for (int i = 0; i < n; ++i)
            notes << QStringLiteral("note %1").arg(i);
        offer(notedRelease(notes));
        EXPECT_EQ(model.lede(), lede) << n;
        EXPECT_EQ(model.notes(), notes);
    }
}

TEST_F(UpdateWelcomeModelTest, FootnoteAndUpdateFollowTheRecording)
{
    offer(notedRelease());
    // Made after the offer, so the count below belongs to setRecording alone.
    QSignalSpy changed(&model, &UpdateWelcomeModel::changed);
    // Version, build in brackets, day and short month without the year, then the size in millions
    // of bytes: 48,300,000 gives 48.3.
    EXPECT_EQ(model.footnote(), QStringLiteral("2.4.0 (812) \u00B7 7 Mar \u00B7 48.3 MB"));
    EXPECT_TRUE(model.canUpdate());

    model.setRecording(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.footnote(), QStringLiteral("Not while Velto is recording. Stop the recording first."));
    EXPECT_FALSE(model.canUpdate());
    // Called directly, as a disabled button would not do: the model itself has to refuse, not just
    // canUpdate() report it.
    model.update();
    EXPECT_EQ(store.phase().kind, Kind::available) << "nothing starts while recording";
    EXPECT_EQ(model.heading(), QStringLiteral("NEW VERSION")) << "nothing else changes";

    model.setRecording(false);
    EXPECT_TRUE(model.canUpdate());
    EXPECT_TRUE(model.footnote().startsWith(QStringLiteral("2.4.0 (812)")));
}

TEST_F(UpdateWelcomeModelTest, HeadingStepsAndProgressPerPhase)
{
    offer(notedRelease({QStringLiteral("a")}));
    // One letter for each step state, so that the four steps of a row can be read side by side in
    // the table.
    const auto P = WelcomeStep::pending, C = WelcomeStep::current, D = WelcomeStep::done;
    // Idle, checking and up to date still show the offer, because the offered release stays in the
    // store when the phase moves on. In the progress column half a download is 0.4 and not 0.5,
    // which leaves room on the bar for the later steps at 0.86, 0.93 and 1.0. Restarting fills the
    // bar but keeps the third step current, so the fourth step stays pending in every row.
    struct Row {
        Phase phase;
        Content content;
        const char *heading;
        bool installing;
        std::array<WelcomeStep, 4> steps;
        double progress;
    } rows[] = {
        {Phase::available(notedRelease({QStringLiteral("a")})), Content::Offer, "NEW VERSION", false, {P, P, P, P}, 0},
        {Phase::idle(), Content::Offer, "NEW VERSION", false, {P, P, P, P}, 0},
        {Phase::of(Kind::checking), Content::Offer, "NEW VERSION", false, {P, P, P, P}, 0},
        {Phase::of(Kind::upToDate), Content::Offer, "NEW VERSION", false, {P, P, P, P}, 0},
        {Phase::downloading(0.5), Content::Installing, "INSTALLING", true, {C, P, P, P}, 0.4},
        {Phase::of(Kind::verifying), Content::Installing, "INSTALLING", true, {D, C, P, P}, 0.86},
        {Phase::of(Kind::unpacking), Content::Installing, "INSTALLING", true, {D, D, C, P}, 0.93},
        {Phase::of(Kind::restarting), Content::Installing, "INSTALLING", true, {D, D, C, P}, 1.0},
        {Phase::failed(QStringLiteral("It broke.")), Content::Problem, "NEW VERSION", false, {P, P, P, P}, 0},
    };
    for (const Row &row : rows) {
        store.setPhase(row.phase);
        // The rows share their assertions, so the phase's number is added to a failure to tell
        // which row it came from.
        SCOPED_TRACE(int(row.phase.kind));
        EXPECT_EQ(model.content(), row.content);
        EXPECT_EQ(model.heading(), QLatin1String(row.heading));
        EXPECT_EQ(model.installing(), row.installing) << "the mark spins";
        // The welcome can be closed exactly when nothing is being installed, so a failed install
        // can be closed again.
        EXPECT_EQ(model.closable(), !row.installing);
        // stepState() counts the steps from 1, while the row's array starts at 0.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(model.stepState(i + 1), row.steps[i]) << "step " << i + 1;
        EXPECT_DOUBLE_EQ(model.progress(), row.progress);
    }
    // The last row left the store in the failed phase, which is where the sentence comes from. The
    // title still names the offered version, and the untouched line names the running version
    // given to the model in the fixture.
    EXPECT_EQ(model.title(), QStringLiteral("Velto 2.4.0"));
    EXPECT_EQ(model.sentence(), QStringLiteral("It broke."));
    EXPECT_EQ(model.untouched(), QStringLiteral("Velto is untouched. You are still on 2.3.1 (790)."));
    // The labels are filled from the offer: its size goes into the first and its version into the
    // last.
    const QAbstractItemModel &steps = *model.stepsModel();
    ASSERT_EQ(steps.rowCount(), 4);
    QStringList labels;
    for (int i = 0; i < steps.rowCount(); ++i)
        labels << Testing::role(steps, i, "label").toString();
    EXPECT_EQ(labels,
              (QStringList{"Downloaded, 48.3 MB", "Checked the download", "Replacing Velto", "Starting 2.4.0"}));
}

TEST_F(UpdateWelcomeModelTest, NotNowIsAbsentForACriticalRelease)
{
    // The defaults hold no dismissed build here, so the missing Not now comes from the critical
    // flag and not from an earlier choice.
    offer(notedRelease({}, true));
    EXPECT_FALSE(model.showsNotNow());
    // Called although the button is not shown: the model must ignore it, or a critical release
    // could still be put off by another route.
    model.notNow();
    EXPECT_TRUE(store.welcomeOpen()) << "no hidden way out either";
    // The welcome is still open from the critical release; the ordinary one replaces it in place,
    // and Not now returns.
    offer(notedRelease());
    EXPECT_TRUE(model.showsNotNow());
}

TEST_F(UpdateWelcomeModelTest, OnlyTheOffersNotNowRecordsADismissal)
{
    // Three ways to leave the welcome, each held as a pointer to a member function so one loop can
    // run them all. They all close it, but only the last records the build.
    struct Row {
        const char *what;
        Phase phase;
        void (UpdateWelcomeModel::*action)();
        bool dismissed;
    } rows[] = {
        {"close", Phase::available(notedRelease()), &UpdateWelcomeModel::close, false},
        {"the problem's Not now", Phase::failed(QStringLiteral("No.")), &UpdateWelcomeModel::leaveProblem, false},
        {"the offer's Not now", Phase::available(notedRelease()), &UpdateWelcomeModel::notNow, true},
    };
    for (const Row &row : rows) {
        // The rows share one set of defaults, so a build recorded by one row would otherwise be
        // read by the next.
        defaults.remove(UpdateStore::dismissedKey);
        UpdateStore fresh(nullptr, &defaults);
        UpdateWelcomeModel m(&fresh, {});
        fresh.setOffered(notedRelease());
        // The offer alone is enough to open the welcome, so the row's phase can be set afterwards.
        fresh.openWelcome();
        fresh.setPhase(row.phase);
        (m.*row.action)();
        EXPECT_FALSE(fresh.welcomeOpen()) << row.what;
        // Both sides are yes or no: the build must be 812 where a dismissal is expected and must
        // not be 812 in the other rows.
        EXPECT_EQ(fresh.dismissedBuild() == 812, row.dismissed) << row.what;
        EXPECT_TRUE(fresh.offered()) << row.what << ": the settings still show the release";
    }
    // While installing the close button is gone, and a stray call does nothing.
    store.setOffered(notedRelease());
    store.openWelcome();
    // Any installing phase would do; a tenth of a download is enough to take the way out away.
    store.setPhase(Phase::downloading(0.1));
    model.close();
    EXPECT_TRUE(store.welcomeOpen());
}

TEST_F(UpdateWelcomeModelTest, TryAgainGoesToIdleThenChecks)
{
    offer(notedRelease());
    store.setPhase(Phase::failed(QStringLiteral("No.")));
    QList<Kind> kinds;
    // Notes the phase at each signal, because the steps in between are gone by the time tryAgain()
    // returns and the store's final phase would not show them.
    QObject::connect(&store, &UpdateStore::phaseChanged, [&] { kinds << store.phase().kind; });
    model.tryAgain();
    // Stops the test here if fewer than two phases were seen, since the next lines index the first
    // two.
    ASSERT_GE(kinds.size(), 2);
    EXPECT_EQ(kinds[0], Kind::idle);
    EXPECT_EQ(kinds[1], Kind::checking);
    EXPECT_EQ(kinds.last(), Kind::failed) << "this store reaches no feed: the problem view again";
    EXPECT_EQ(model.content(), Content::Problem);
}

TEST(UpdateFormat, MegabytesInTheFilesStyle)
{
    // Passed in explicitly, so this test does not depend on the default locale that the fixture
    // above sets.
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    // One decimal in millions of bytes, with a zero decimal dropped: 5,049,999 rounds to 5.0 and
    // reads 5 MB, while 5,050,000 rounds up to 5.1. Anything above zero shows at least 0.1 MB, so
    // a single byte does not read as nothing, and only zero itself gives 0 MB. Thousands are
    // grouped, as in 1,234 MB.
    const std::pair<qint64, const char *> rows[] = {
        {48'300'000, "48.3 MB"}, {5'000'000, "5 MB"}, {5'049'999, "5 MB"}, {5'050'000, "5.1 MB"},
        {400'000, "0.4 MB"},     {1, "0.1 MB"},       {0, "0 MB"},         {1'234'000'000, "1,234 MB"},
    };
    for (const auto &[bytes, text] : rows)
        EXPECT_EQ(UpdateFormat::megabytes(bytes, en), QLatin1String(text)) << bytes;
    // The same number with a German locale, which has a comma as its decimal sign.
    EXPECT_EQ(UpdateFormat::megabytes(48'300'000, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("48,3 MB"));
}

TEST(UpdateFormat, RelativeTimeInFullUnits)
{
    // A fixed moment in UTC, so that neither the real clock nor a change to summer time can shift
    // a row.
    const QDateTime now(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    // The largest unit that fits is used and the rest is cut: 359 seconds are 5 minutes, 13 days
    // are 1 week, 45 days are 1 month and 800 days are 2 years. A negative value lies ahead of now
    // and turns the wording round to "in 2 minutes".
    const std::pair<qint64, const char *> rows[] = {
        {0, "now"},
        {1, "1 second ago"},
        {59, "59 seconds ago"},
        {60, "1 minute ago"},
        {5 * 60 + 59, "5 minutes ago"},
        {3600, "1 hour ago"},
        {2 * 86400, "2 days ago"},
        {13 * 86400, "1 week ago"},
        {45 * 86400, "1 month ago"},
        {800 * 86400, "2 years ago"},
        {-120, "in 2 minutes"},
    };
    // The first number is seconds before now, hence the minus sign; -120 therefore lands two
    // minutes after it.
    for (const auto &[ago, text] : rows)
        EXPECT_EQ(UpdateFormat::relative(now.addSecs(-ago), now), QLatin1String(text)) << ago;
}

TEST(UpdatesGroupModel, CheckNoteByItsRules)
{
    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    // Up to date and a failure's own sentence come before the time of the last check. The other
    // phases here show that time, and with no check recorded and nothing else to say there is no
    // note at all.
    struct Row {
        const char *what;
        std::optional<qint64> checkedAgo; // seconds before now
        Phase phase;
        std::optional<QString> note;
    } rows[] = {
        {"never checked", std::nullopt, Phase::idle(), std::nullopt},
        {"checked", 5 * 60, Phase::idle(), QStringLiteral("Checked 5 minutes ago")},
        {"up to date wins over the time", 60, Phase::of(Kind::upToDate), QStringLiteral("Up to date")},
        {"a failure's sentence", 60, Phase::failed(QStringLiteral("Can't reach Velto. Check your connection.")),
         QStringLiteral("Can't reach Velto. Check your connection.")},
        {"failed, never checked", std::nullopt, Phase::failed(QStringLiteral("No.")), QStringLiteral("No.")},
        {"downloading", 2 * 86400, Phase::downloading(0.3), QStringLiteral("Checked 2 days ago")},
        {"checking", 3600, Phase::of(Kind::checking), QStringLiteral("Checked 1 hour ago")},
    };
    for (const Row &row : rows) {
        // The defaults are shared by the rows, so a row without a check must not find the time the
        // row before it wrote.
        defaults.remove(UpdateStore::lastCheckedKey);
        // The time is stored as seconds since the epoch in a double, hence milliseconds divided by
        // 1000. It is counted back from the fake clock, the same one the group measures against,
        // so the age comes out exact.
        if (row.checkedAgo)
            defaults.set(UpdateStore::lastCheckedKey,
                         double(clock.now().addSecs(-*row.checkedAgo).toMSecsSinceEpoch()) / 1000.0);
        UpdateStore store(nullptr, &defaults);
        UpdatesGroupModel group(&store, nullptr, &clock, QStringLiteral("2.3.1 (790)"));
        // Set after the group was built, so the note has to follow a later change of phase and not
        // just the state at construction.
        store.setPhase(row.phase);
        EXPECT_EQ(group.checkNote(), row.note) << row.what;
        EXPECT_EQ(group.checking(), row.phase.kind == Kind::checking) << row.what;
    }
}

TEST(UpdatesGroupModel, TheOfferRowTheSwitchAndTheButtons)
{
    Platform::Sim::FakeClock clock;
    Platform::UserDefaults defaults;
    // The store and the group get the same Settings object, so a switch turned in the group can be
    // read back from the settings themselves.
    Settings settings(&defaults, nullptr);
    UpdateStore store(&settings, &defaults);
    UpdatesGroupModel group(&store, &settings, &clock, QStringLiteral("2.3.1 (790)"));
    QSignalSpy changed(&group, &UpdatesGroupModel::changed);
    EXPECT_EQ(group.offerTitle(), QString()) << "nothing on offer: the group starts with the switch";
    EXPECT_EQ(group.versionTitle(), QStringLiteral("Velto 2.3.1 (790)"));

    UpdateFeed::Release r = notedRelease();
    // Another version than the helper's, so the row's title must come from this offer.
    r.version = QStringLiteral("2.5.0");
    store.setOffered(r);
    store.setPhase(Phase::available(r));
    EXPECT_EQ(group.offerTitle(), QStringLiteral("Velto 2.5.0 is ready"));
    // Records the build as dismissed but leaves the offer in the store, and the row is drawn from
    // the offer.
    store.dismiss();
    EXPECT_EQ(group.offerTitle(), QStringLiteral("Velto 2.5.0 is ready")) << "putting it off keeps the row";
    group.open();
    EXPECT_TRUE(store.welcomeOpen()) << "Open opens a put-off build too";

    group.setAutoUpdate(false);
    EXPECT_FALSE(settings.autoUpdate());
    EXPECT_FALSE(group.autoUpdate());
    // A lower bound: the offer, the dismissal and the switch must be noticed, but how many signals
    // each step sends is left open.
    EXPECT_GE(changed.count(), 3);
}

namespace {

/// An installer that can never run here, as a build tree's.
class BlockedInstaller final : public UpdateInstaller {
public:
    int installs = 0;
    // Counts the call and finishes without reporting anything; the count shows whether an update
    // got as far as the installer.
    QCoro::Task<> install(UpdateFeed::Release, bool, Report, RecordingRuns) override
    {
        ++installs;
        co_return;
    }
    // A reason here means this copy cannot replace itself. The welcome then shows the sentence as
    // its lede and offers the download page in place of the update.
    std::optional<QString> cannotInstall() const override
    {
        return QStringLiteral("This copy of Velto runs from a build folder, not an install, so it can't replace "
                              "itself.");
    }
};

} // namespace

TEST(UpdateWelcomeBlocked, NamesTheVersionGivesTheDownloadPageAndNeverUpdates)
{
    Platform::UserDefaults defaults;
    BlockedInstaller installer;
    UpdateStore::Deps deps;
    deps.defaults = &defaults;
    deps.client = APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("https://velto.example"))), nullptr, nullptr);
    deps.installer = &installer;
    // The deps are moved in, but the defaults and the installer are passed as plain pointers to
    // locals, so both are declared before the store and outlive it.
    UpdateStore store(std::move(deps));
    QList<QUrl> opened;
    QStringList copied;
    // What the fake opener returns: whether a browser took the page. The lambda captures it by
    // reference, so changing it later changes the next answer.
    bool browser = true;
    UpdateWelcomeModel model(&store, QStringLiteral("2.3.1 (790)"),
                             {[&](const QUrl &url) {
                                  opened << url;
                                  return browser;
                              },
                              [&](const QString &text) { copied << text; }});
    const UpdateFeed::Release r = notedRelease({QStringLiteral("Faster.")});
    store.setOffered(r);
    store.setPhase(Phase::available(r));
    store.openWelcome();

    EXPECT_EQ(model.content(), Content::Offer);
    EXPECT_FALSE(model.installsItself());
    EXPECT_EQ(model.title(), QStringLiteral("Velto 2.4.0"));
    // The release has one note, yet the lede is the installer's reason and not "One thing changed
    // since you last opened Velto."
    EXPECT_EQ(model.lede(), *installer.cannotInstall());
    EXPECT_EQ(model.downloadPageText(), QStringLiteral("https://velto.example/download"));
    model.update();
    EXPECT_EQ(store.phase().kind, Kind::available) << "Update does nothing, so nothing fails to try again";
    EXPECT_EQ(installer.installs, 0);

    model.openDownloadPage();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://velto.example/download"))});
    EXPECT_TRUE(model.pageNote().isEmpty());
    // From here the opener still notes the address but reports that nothing opened it, which is
    // what brings up the page note.
    browser = false;
    model.openDownloadPage();
    EXPECT_EQ(model.pageNote(), QStringLiteral("No browser opened the page. Copy the link and open it yourself."));
    EXPECT_FALSE(model.linkCopied());
    // linkCopied() is false until this call, even after the page failed to open.
    model.copyLink();
    EXPECT_EQ(copied, QStringList{QStringLiteral("https://velto.example/download")});
    EXPECT_TRUE(model.linkCopied());
}
