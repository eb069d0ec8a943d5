// The dictation page's choices over a scripted store, and its life cycle;
// the load error and its retry over the stand-in.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "Design/Theme.h"
#include "DictationService.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Shell/Navigation.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Platform/Keys/KeyEvent.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimDesktopShortcut.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Support/ModelRoles.h"
#include "Support/RunTask.h"
#include "PageTestTime.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;
using Phase = DictationPageHost::Phase;

using Velto::Testing::now;
using Velto::Testing::us;

namespace {

/// What the scripted service answers.
struct Answers {
    // Kept apart from `year` so that a test can show which of the two a part of the page reads, by
    // putting a day or a median in only one of them.
    DictationStats week;
    DictationStats year;
    QList<DictationSession> sessions;
    QList<DictionaryTerm> terms;
};

// The operations share the answers by pointer and read them at each call. A test can therefore
// change a field and load again without building a new store. The coroutines contain no co_await,
// so they finish without waiting on an event loop.
DictationStore::Operations scripted(std::shared_ptr<Answers> a)
{
    DictationStore::Operations ops;
    ops.stats = [a](QString range, CancelToken) -> QCoro::Task<DictationStats> {
        // Any range other than "year" is answered with the week.
        co_return range == QLatin1String("year") ? a->year : a->week;
    };
    // The limit, the paging position and the cancel token are ignored: every call gets the full
    // list, with both optional parts of the answer left empty.
    ops.sessions = [a](qint64, std::optional<qint64>, CancelToken) -> QCoro::Task<DictationSessions> {
        co_return DictationSessions{a->sessions, std::nullopt, std::nullopt};
    };
    ops.dictionary = [a](CancelToken) -> QCoro::Task<DictionaryList> { co_return DictionaryList{a->terms}; };
    return ops;
}

class DictationPageHostTest : public ::testing::Test {
protected:
    void SetUp() override { make(scripted(answers)); }

    // The host is dropped first because it holds a plain pointer to the store that is about to be
    // replaced. Phase, armed key and the two "unavailable" texts are passed as functions over the
    // fixture's fields, so a test sets a field and the host sees it at its next read.
    void make(DictationStore::Operations ops)
    {
        host.reset();
        store = std::make_unique<DictationStore>(std::nullopt, std::move(ops));
        DictationPageHost::Deps deps;
        deps.store = store.get();
        deps.settings = &settings;
        deps.pickers = &pickers;
        deps.phase = [this] { return phase; };
        deps.draftUnavailable = [this] { return draftUnavailable; };
        // A key set in `armed` wins. Otherwise the real rule is asked with the sensor, the chosen
        // key and the shortcut; the sensor is null unless a test creates one.
        deps.armedKey = [this] {
            return armed ? *armed : armedKeyOf(sensor.get(), settings.dictationKey(), &shortcut);
        };
        deps.typingUnavailable = [this] { return typingUnavailable; };
        deps.shortcut = &shortcut;
        // Reads no history. It only notes the call, so that a test can compare its place with that
        // of the refresh.
        deps.loadLocal = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("local");
            co_return;
        };
        deps.navigation = &navigation;
        deps.now = [] { return now; };
        deps.locale = us;
        deps.zone = QTimeZone::utc();
        host = std::make_unique<DictationPageHost>(std::move(deps));
        // loadingChanged also fires when a load ends, so only the change to loading is noted. Each
        // refresh then stands in `calls` once, in order with the "local" entries.
        QObject::connect(store.get(), &DictationStore::loadingChanged, store.get(), [this] {
            if (store->loading())
                calls << QStringLiteral("refresh");
        });
    }

    // Refreshes the store directly, without appear(), so a test can look at loaded data without
    // starting what showing the page does.
    void load()
    {
        Testing::runTask(store->refresh());
        ASSERT_TRUE(store->loaded());
    }

    // Adds up the sessions so that the totals agree with the days. With no days the sum is 0,
    // which is how a test describes an account that has never dictated.
    static DictationStats withSessions(const QList<DictationStats::Day> &days, qint64 median = 0)
    {
        DictationStats s;
        s.days = days;
        for (const auto &d : days)
            s.totals.sessions += d.sessions;
        s.totals.medianWpm = median;
        return s;
    }

    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings{&defaults, &autostart};
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers{monitor};
    // Setting this tells the host nothing. Texts are read afresh from it, but what happens when a
    // phase changes needs a call to phaseChanged().
    Phase phase = Phase::idle;
    QString draftUnavailable;
    std::optional<ArmedKey> armed; ///< none: what the sensor and the shortcut arm
    QString typingUnavailable;
    /// A sensor in a session where no key can be watched; none: the chosen key.
    Platform::Sim::FakeKeySource keys;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<KeySensor> sensor;
    Platform::Sim::SimDesktopShortcut desktopShortcut;
    // The function reads `sensor` at each call, so a sensor created later in a test is taken into
    // account, and none at all counts as not watching.
    DictationShortcut shortcut{&desktopShortcut, [this] { return sensor && sensor->watching(); }};
    Navigation navigation;
    QStringList calls;
    std::unique_ptr<DictationStore> store;
    // Declared last so that it is destroyed first, before the store, settings, pickers, shortcut
    // and navigation it points to.
    std::unique_ptr<DictationPageHost> host;
};

TEST_F(DictationPageHostTest, WideFromTheBreakpointWithTheWordsCard)
{
    EXPECT_TRUE(host->wide()) << "wide until measured";
    // 1140 itself is wide and 1139 is not. The widths go up and down in turn, so the test also
    // shows that the page follows a change in either direction.
    for (const auto &[width, wide] : {std::pair{1140.0, true}, {1139.0, false}, {1600.0, true}, {400.0, false}}) {
        host->setWidth(width);
        EXPECT_EQ(host->wide(), wide) << width;
        EXPECT_EQ(host->property("wordsCardShown").toBool(), wide) << width;
    }
}

// Leaves `key` unset: the portal reports only a text for its trigger, so the card can show that
// text but no key of Velto's.
ArmedKey pageDesktopKey(const QString &label)
{
    ArmedKey key;
    key.kind = ArmedKey::Kind::portal;
    key.label = label;
    return key;
}

// The kind stays at its default, which counts as not bound. `missing` carries the reason to show,
// while `waiting` says that the desktop has not answered yet, so there is no reason to give.
ArmedKey pageNoKey(const QString &missing, bool waiting = false)
{
    ArmedKey key;
    key.missing = missing;
    key.waiting = waiting;
    return key;
}

TEST_F(DictationPageHostTest, ReadyLabelByPhaseAndArmedKey)
{
    struct Case {
        Phase phase;
        std::optional<ArmedKey> armed;
        const char *label;
        bool listening;
    };
    const ArmedKey desktops = pageDesktopKey("Alt+Space");
    // At rest, whether idle, armed or done, the label is "Ready", but a missing key turns it into
    // "No key" or "Waiting". The four phases between the end of speech and the end of the work all
    // read "Typing". `listening` is true in the listening phase alone.
    const Case cases[] = {
        {Phase::idle, std::nullopt, "Ready", false},         {Phase::armed, std::nullopt, "Ready", false},
        {Phase::done, std::nullopt, "Ready", false},         {Phase::idle, desktops, "Ready", false},
        {Phase::idle, pageNoKey("x"), "No key", false},      {Phase::idle, pageNoKey({}, true), "Waiting", false},
        {Phase::listening, std::nullopt, "Listening", true}, {Phase::listening, desktops, "Listening", true},
        {Phase::finishing, std::nullopt, "Typing", false},   {Phase::drafted, desktops, "Typing", false},
        {Phase::correcting, std::nullopt, "Typing", false},  {Phase::awaitingCloud, std::nullopt, "Typing", false},
    };
    for (const Case &c : cases) {
        phase = c.phase;
        armed = c.armed;
        // No phaseChanged() is needed first, because the label is worked out from the phase and
        // the key at the moment it is asked for.
        EXPECT_EQ(host->readyLabel(), c.label) << int(c.phase);
        EXPECT_EQ(host->listening(), c.listening) << int(c.phase);
    }
}

TEST_F(DictationPageHostTest, TheCardNamesTheKeyThatIsBoundAndSaysWhatToDoWhenNoneIs)
{
    // Fixes the chosen key, so that the case without an armed key has a known name to show.
    settings.setDictationKey(DictationKey::rightAlt);
    // Differs from the chosen right Alt on purpose: the card has to name the chord that is really
    // bound, not the setting.
    ArmedKey chord;
    chord.kind = ArmedKey::Kind::x11;
    chord.key = DictationKey::altSpace;
    chord.label = "Alt+Space";
    const QString unbound = "The desktop bound no key to Velto's dictation.";
    // The only armed key here in toggle mode. It is pressed to start and pressed again to stop, so
    // title, subtitle and headline all have to drop the word "hold".
    ArmedKey gnome;
    gnome.kind = ArmedKey::Kind::desktopShortcut;
    gnome.mode = ArmedKey::Mode::toggle;
    gnome.label = "Super+Alt+D";
    const QString hold = "Hold a key, talk, and it types in any app";
    const QString press = "Press a key, talk, press it again, and it types in any app";
    struct Case {
        const char *name;
        std::optional<ArmedKey> armed;
        const char *key;
        const char *legend;
        const char *title;
        QString subtitle;
        QString headline;
        const char *button; ///< "Change key" only where the picked key is the one that dictates
    };
    // `key` names one of Velto's own keys and is empty when the desktop chose the trigger or
    // nothing is bound; the legend then carries the text alone. The button is empty where the
    // desktop owns the binding, since picking another key in Velto would not change it. While
    // nothing is bound the picker is still offered.
    const Case cases[] = {
        {"hold", std::nullopt, "rightOption", "Right Alt", "Hold to talk, in any app",
         "Press twice to keep talking hands-free.", hold, "Change key"},
        {"chord in its place", chord, "optionSpace", "Alt+Space", "Hold to talk, in any app",
         "Press twice to keep talking hands-free.", hold, "Change key"},
        // Held from the portal's Activated to its Deactivated.
        {"the portal's trigger", pageDesktopKey("Meta+D"), "", "Meta+D", "Hold to talk, in any app",
         "Press twice to keep talking hands-free.", hold, ""},
        {"the desktop's shortcut", gnome, "", "Super+Alt+D", "Press to talk, in any app",
         "Press it again to finish. " + DictationShortcut::whereToChange(), press, ""},
        {"the desktop bound none", pageNoKey(unbound), "", "No key", "No dictation key in this session", unbound, hold,
         "Change key"},
        {"the desktop has not answered", pageNoKey({}, true), "", "No key", "Setting up the dictation key",
         "Waiting for the desktop to bind the dictation key", hold, "Change key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        armed = c.armed;
        EXPECT_EQ(host->keyName(), c.key);
        EXPECT_EQ(host->property("keyLegend").toString(), c.legend);
        EXPECT_EQ(host->keyTitle(), c.title);
        EXPECT_EQ(host->keySubtitle(), c.subtitle);
        EXPECT_EQ(host->property("headline").toString(), c.headline);
        EXPECT_EQ(host->keyButton(), c.button);
        // No text names a key that is not bound.
        if (!c.armed || c.armed->bound())
            continue;
        // Only reached for the cases without a bound key. The legend is not in the list because it
        // already has an exact expectation above.
        for (const QString &text : {host->keyTitle(), host->keySubtitle(), host->readyLabel()})
            for (const char *name : {"Alt", "Super", "Space", "Ctrl"})
                EXPECT_FALSE(text.contains(QLatin1String(name))) << text.toStdString();
    }
}

TEST_F(DictationPageHostTest, WithoutAWatchedKeyTheCardOffersTheDesktopsShortcutAndShowsItOnceBound)
{
    // GNOME on Wayland: no key can be watched and no portal binds one.
    keys.allowed = false;
    keys.chordFails = true;
    // From here on armedKeyOf() has a sensor to ask, and that sensor can watch nothing. With the
    // fixture's null sensor the chosen key would count as usable and the card would show it.
    sensor = std::make_unique<KeySensor>(keys, clock);
    sensor->arm(DictationKey::rightAlt);
    // Makes the shortcut look at the session again now that the sensor exists, before the test
    // relies on it being offered.
    shortcut.refresh();
    ASSERT_TRUE(shortcut.offered());
    EXPECT_EQ(host->keyTitle(), "No dictation key yet");
    EXPECT_EQ(host->keySubtitle(), DictationShortcut::offerText());
    EXPECT_EQ(host->keyLegend(), "No key") << "no key is shown before one is bound";
    EXPECT_EQ(host->readyLabel(), "No key");
    EXPECT_TRUE(host->keyButton().isEmpty()) << "the picker chooses keys that can't be watched here";

    // Set up before the shortcut is bound: a view only reads the new texts when the host announces
    // them, so correct getters alone would not be enough.
    QSignalSpy changes(host.get(), &DictationPageHost::changed);
    shortcut.setUp();
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(host->keyLegend(), "Super+Alt+D");
    EXPECT_EQ(host->keyName(), "") << "the desktop's words, no glyph of a key of Velto's";
    EXPECT_EQ(host->keyTitle(), "Press to talk, in any app");
    EXPECT_TRUE(host->keySubtitle().startsWith("Press it again to finish")) << host->keySubtitle().toStdString();
    EXPECT_EQ(host->readyLabel(), "Ready");
    EXPECT_TRUE(host->keyButton().isEmpty());

    // Removed in GNOME's settings: offered again, nothing named.
    desktopShortcut.userSets(std::nullopt);
    // Taking the shortcut away has to undo the whole card. A legend still reading "Super+Alt+D"
    // would promise a key that no longer does anything.
    EXPECT_EQ(host->keyLegend(), "No key");
    EXPECT_EQ(host->keyTitle(), "No dictation key yet");
}

TEST_F(DictationPageHostTest, KeyCardTextsWhileRecordingAndNot)
{
    EXPECT_EQ(host->keyTitle(), "Hold to talk, in any app");
    EXPECT_EQ(host->keySubtitle(), "Press twice to keep talking hands-free.");
    EXPECT_EQ(host->keyButton(), "Change key");
    settings.setHandsFree(false);
    EXPECT_EQ(host->keySubtitle(), "Press twice to keep talking hands-free.") << "hands-free does not change it";
    // A missing model replaces the tip about hands-free talking, since a reason why dictation
    // won't work matters more than a way to use it.
    draftUnavailable = QStringLiteral("The on-device model is missing.");
    EXPECT_EQ(host->keySubtitle(), draftUnavailable);
    // Words that can't reach other applications are said first, until fixed.
    typingUnavailable = QStringLiteral("The desktop gave Velto no keyboard to type with.");
    // Both texts are set at this point, so this checks their order and not just that one of them
    // shows.
    EXPECT_EQ(host->keySubtitle(), typingUnavailable);
    typingUnavailable.clear();

    host->keyButtonClicked();
    ASSERT_TRUE(host->recording());
    EXPECT_EQ(host->keyTitle(), "Press the key to hold");
    // draftUnavailable is still set here. While a key is being picked, the picker's own
    // instructions come before it, or the user would not learn which keys are accepted.
    EXPECT_EQ(host->keySubtitle(), "Alt or Super (either side), or Alt+Space. Esc cancels.");
    EXPECT_EQ(host->keyButton(), "Cancel");
    // Right Shift is not a key the picker takes. The hint changes and the recording stays open,
    // which the left Alt sent next depends on.
    monitor.send({EventType::ModifierChanged, Key::rightShift, modifiersOf(Key::rightShift)});
    EXPECT_EQ(host->keySubtitle(), KeyPicker::typingHint);

    // The picker writes the key and stops by itself.
    monitor.send({EventType::ModifierChanged, Key::leftAlt, modifiersOf(Key::leftAlt)});
    EXPECT_FALSE(host->recording());
    // The host does not store the picked key itself; the picker writes it to the settings, and the
    // card reads its key name from there.
    EXPECT_EQ(settings.dictationKey(), DictationKey::leftAlt);
    EXPECT_EQ(host->keyName(), "leftOption");

    // The same button starts and cancels, depending on whether the page is recording. After the
    // pair no picker may count as active, and the key picked before must still be set.
    host->keyButtonClicked();
    host->keyButtonClicked(); // Cancel
    EXPECT_FALSE(host->recording());
    EXPECT_EQ(pickers.active(), 0);
    EXPECT_EQ(settings.dictationKey(), DictationKey::leftAlt);
}

TEST_F(DictationPageHostTest, StatusSlotAndGridByLoadState)
{
    // Before the first load: no banner, the figures undimmed, no grid.
    EXPECT_FALSE(host->bannerShown());
    EXPECT_FALSE(host->gridShown());
    // Before a load the page can't know whether this is a first run, so it shows the normal three
    // figures and does not dim them.
    ASSERT_EQ(host->figuresModel()->rowCount(), 3);
    EXPECT_FALSE(Testing::role(*host->figuresModel(), 0, "dim").toBool());

    // Loaded with nothing: two dimmed figures, a dimmed grid with no words.
    answers->year = withSessions({});
    // A finished load with no sessions is what makes this a first run: the streak disappears and
    // the other two figures are dimmed.
    load();
    // The grid builds its columns only for a known width. Without this the column count below
    // would be 0.
    host->setGridWidth(800);
    EXPECT_TRUE(host->gridShown());
    ASSERT_EQ(host->figuresModel()->rowCount(), 2);
    EXPECT_TRUE(Testing::role(*host->figuresModel(), 0, "dim").toBool());
    EXPECT_EQ(host->gridColumnsModel()->rowCount(), 53);
    EXPECT_EQ(host->gridFoot().first().toMap().value("text"), "A square a day. It fills in with your first word.");
    // Every swatch has the same faint white, so the legend shows no scale while there are no words
    // to measure.
    for (int swatch = 0; swatch < host->legendModel()->rowCount(); ++swatch)
        EXPECT_EQ(Testing::role(*host->legendModel(), swatch, "swatch").value<QColor>(),
                  QColor::fromRgbF(1, 1, 1, 0.045f));
}

TEST_F(DictationPageHostTest, GridReadsTheYearAndFitsItsWidth)
{
    // 4 March stands only in the year, so its tip proves that the grid reads the year. The median
    // of 150 stands only in the week, because the year keeps the default of 0, so the foot must
    // take it from the week.
    answers->week = withSessions({{QStringLiteral("2026-03-05"), 2, 1200}}, 150);
    answers->year = withSessions({{QStringLiteral("2026-03-05"), 2, 1200}, {QStringLiteral("2026-03-04"), 1, 250}});
    load();
    EXPECT_EQ(host->gridColumnsModel()->rowCount(), 0) << "no column before the grid is measured";
    host->setGridWidth(400);
    // A width of 400 can't hold the whole year: the grid drops to 41 weeks with squares of 7. At
    // 712 all 53 weeks fit with squares of 10.
    ASSERT_EQ(host->gridColumnsModel()->rowCount(), 41);
    EXPECT_EQ(host->gridCell(), 7);
    const QAbstractItemModel &squares = *host->gridSquaresModel();
    // The squares run from oldest to newest and end at today, without places for the rest of the
    // week, so today is the last row in the model.
    const int today = squares.rowCount() - 1;
    EXPECT_EQ(Testing::role(squares, today, "dayKey"), "2026-03-05");
    EXPECT_TRUE(Testing::role(squares, today, "today").toBool());
    EXPECT_EQ(Testing::role(squares, today, "fill").value<QColor>(), Design::Theme::primary());
    EXPECT_EQ(host->tip(QStringLiteral("2026-03-04")), "Wed, Mar 4: 250 words");
    EXPECT_EQ(host->gridFoot().last().toMap().value("text"), ". Median 150 words a minute.");
    host->setGridWidth(712);
    EXPECT_EQ(host->gridColumnsModel()->rowCount(), 53);
    EXPECT_EQ(host->gridCell(), 10);
}

TEST_F(DictationPageHostTest, SideCardsFromTheStore)
{
    // 27 February is six days before 5 March and so fills the first bar. Its 10 words would be 10
    // / 640 * 64 = 1 point high and are raised to 6.
    answers->week = withSessions({{QStringLiteral("2026-03-05"), 1, 640}, {QStringLiteral("2026-02-27"), 1, 10}});
    const qint64 at = now.toMSecsSinceEpoch();
    // The command has 999 words, enough for second place, so leaving it out is visible in the
    // count and in the order. Slack's share is 300 / 1200 = 0.25.
    answers->sessions = {{"a", at, "inserted", "Kate", 1200, {}},
                         {"b", at, "inserted", "Slack", 300, {}},
                         {"c", at, "command", "Firefox", 999, {}}};
    // One term more than the ten chips the card has room for, which leaves "+1".
    for (int i = 0; i < 11; ++i)
        answers->terms.append({QString::number(i), QStringLiteral("w%1").arg(i), std::nullopt, std::nullopt});
    load();

    EXPECT_EQ(host->weekDetail(), "650 words");
    const QAbstractItemModel &bars = *host->weekBarsModel();
    ASSERT_EQ(bars.rowCount(), 7);
    EXPECT_EQ(Testing::role(bars, 0, "barHeight").toDouble(), 6);
    EXPECT_EQ(Testing::role(bars, 6, "barHeight").toDouble(), 64);

    EXPECT_EQ(host->appsDetail(), "last 30 days");
    const QAbstractItemModel &apps = *host->appsModel();
    ASSERT_EQ(apps.rowCount(), 2) << "only typed dictations are listed";
    EXPECT_EQ(Testing::role(apps, 0, "words"), "1,200 words");
    EXPECT_EQ(Testing::role(apps, 1, "fraction").toDouble(), 0.25);

    EXPECT_EQ(host->wordsDetail(), "11");
    EXPECT_EQ(host->chips().size(), 10);
    EXPECT_EQ(host->moreChips(), "+1");
    EXPECT_EQ(host->wordsButton(), "Edit in Settings");
}

TEST_F(DictationPageHostTest, EmptyCardsSayWhatWillShow)
{
    // The scripted answers are still empty, so this is a successful load without data. The details
    // stay blank instead of showing zeros.
    load();
    EXPECT_EQ(host->weekDetail(), "");
    EXPECT_EQ(host->appsDetail(), "");
    EXPECT_TRUE(host->apps().isEmpty());
    EXPECT_EQ(host->wordsDetail(), "");
    EXPECT_EQ(host->wordsButton(), "Add words");
}

TEST_F(DictationPageHostTest, BothButtonsOpenDictationSettings)
{
    host->openSettings();
    EXPECT_EQ(navigation.page(), Page::settings);
    EXPECT_EQ(navigation.settingsTab(), SettingsTab::dictation);
    // Moves away from both targets, so that the second call has to set the page and the tab again
    // and can't pass on what the first one left.
    navigation.setPage(Page::dictation);
    navigation.setSettingsTab(SettingsTab::general);
    load();
    // With a term in the dictionary the button's text changes to editing, but it has to lead to
    // the same tab.
    answers->terms = {{"1", "Velto", std::nullopt, std::nullopt}};
    load();
    host->openSettings();
    EXPECT_EQ(navigation.page(), Page::settings);
    EXPECT_EQ(navigation.settingsTab(), SettingsTab::dictation);
}

TEST_F(DictationPageHostTest, ShowingLoadsLocalHistoryThenRefreshes)
{
    host->appear();
    ASSERT_TRUE(waitUntil([&] { return store->loaded(); }));
    // Local history comes first, so this computer's own dictations are there before the service is
    // asked.
    EXPECT_EQ(calls, (QStringList{"local", "refresh"}));
    host->appear(); // already on screen
    // A second appear() without a disappear() between them must not load again.
    EXPECT_EQ(calls.size(), 2);

    // A dictation that ends reloads this computer's history, nothing else.
    calls.clear();
    // One full dictation. The host reads the phase through its function, so the field is set
    // before each phaseChanged(). The five changes give two local loads and no refresh.
    for (const Phase p : {Phase::armed, Phase::listening, Phase::finishing, Phase::done, Phase::idle}) {
        phase = p;
        host->phaseChanged();
    }
    EXPECT_EQ(calls, (QStringList{"local", "local"}));
    calls.clear();
    // The host compares with the last phase it saw, so being told twice about the same one does
    // nothing.
    host->phaseChanged(); // idle again: no change
    EXPECT_TRUE(calls.isEmpty());

    // Off screen, a finished dictation waits for the next showing.
    host->disappear();
    phase = Phase::done;
    host->phaseChanged();
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(DictationPageHostTest, AKeyPickerAskedForIsHonouredFromTheFirstShowing)
{
    navigation.setWantsKeyPicker(true);
    EXPECT_FALSE(host->recording()) << "not before the page shows";
    // The request must stay pending until a page can honour it; cleared too early, the picker
    // would never open.
    EXPECT_TRUE(navigation.wantsKeyPicker());
    host->appear();
    EXPECT_TRUE(host->recording());
    EXPECT_FALSE(navigation.wantsKeyPicker());

    // Asked again while recording: reset, and the recording goes on.
    navigation.setWantsKeyPicker(true);
    // On screen the flag is taken back at once, without another appear(). If it stayed set, the
    // next showing of the page would open the picker again.
    EXPECT_FALSE(navigation.wantsKeyPicker());
    EXPECT_TRUE(host->recording());
    // One and not two: the request joins the running recording instead of starting a second picker
    // that nothing would end.
    EXPECT_EQ(pickers.active(), 1);

    // Leaving the page stops it with the key unchanged.
    const DictationKey before = settings.dictationKey();
    // Leaving has to end the recording, or the picker would go on taking key presses for a page
    // that is no longer visible.
    host->disappear();
    EXPECT_FALSE(host->recording());
    EXPECT_EQ(pickers.active(), 0);
    EXPECT_EQ(settings.dictationKey(), before);
}

// The page's host on the real store, asking the stand-in at `url` signed in
// as "tok".
struct PageOnStandin {
    // Only `api` needs the address. The other members build themselves from their initializers in
    // the order they are declared, so the transport exists before the client takes its pointer,
    // and the client before the store.
    explicit PageOnStandin(const QUrl &url)
        : api(APIClient(Backend::BaseUrls::at(url), &transport, nullptr).withToken(QStringLiteral("tok")))
    {
    }
    Platform::QtHttpTransport transport;
    const APIClient api;
    DictationStore store{std::nullopt, DictationStore::Operations::fromApi(api)};
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings{&defaults, &autostart};
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers{monitor};
    // All other parts of Deps keep their defaults, including the clock. That is why the tests
    // using this seed the service with the current time instead of the fixed `now`.
    DictationPageHost host{{.store = &store, .settings = &settings, .pickers = &pickers}};
};

TEST(DictationPageStandinTest, AFailedFirstLoadShowsTheBannerAndTryAgainRecovers)
{
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    auto service = Standin::installDictation(server, Standin::bearerToken("tok"));
    service->seedDemo(QDateTime::currentDateTimeUtc());
    // Enough failures for the first load, which asks for the stats of the week and of the year.
    // The requests that follow the retry are answered normally.
    service->failStats(2);
    PageOnStandin page(server.baseUrl());
    DictationStore &store = page.store;
    DictationPageHost &host = page.host;

    host.appear();
    ASSERT_TRUE(waitUntil([&] { return host.bannerShown(); }));
    EXPECT_EQ(host.bannerTitle(), "Dictation numbers are unavailable right now.");
    EXPECT_FALSE(host.gridShown());

    host.retry();
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    EXPECT_FALSE(host.bannerShown());
    EXPECT_TRUE(host.gridShown());
    // As in the tests above, there are no squares to count until the grid has a width.
    host.setGridWidth(712);
    // The seeded year fills many squares and every card.
    int lit = 0;
    // A square counts as lit when its color differs from the one for a day without words. Only
    // lower bounds are checked afterwards, since the demo data is laid out from today's date.
    for (int day = 0; day < host.gridSquaresModel()->rowCount(); ++day)
        lit += Testing::role(*host.gridSquaresModel(), day, "fill").value<QColor>() != YearGrid::fill(0, false);
    EXPECT_GT(lit, 100);
    EXPECT_GE(host.appsModel()->rowCount(), 5);
    // Ten chips are shown, so the demo dictionary holds 13 terms.
    EXPECT_EQ(host.moreChips(), "+3");
    EXPECT_FALSE(host.weekDetail().isEmpty());
}

TEST(DictationPageStandinTest, ADictationTheServiceStoredCountsInTodaysWordsAndTheList)
{
    Standin::StandinServer server;
    ASSERT_NE(server.start(), 0);
    auto service = Standin::installDictation(server, Standin::bearerToken("tok"));
    // Hides the fixed `now` on purpose: this page runs on the real clock, and a session dated to
    // the fixed day would not count as today's.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Ten milliseconds older than the dictation added later, so that the later one is clearly the
    // newest and comes first in the list.
    service->addSession(now.addMSecs(-10).toMSecsSinceEpoch(), QStringLiteral("inserted"), 7,
                        QStringLiteral("Let's move the review to Thursday afternoon."), QStringLiteral("Kate"), 3000);
    PageOnStandin page(server.baseUrl());
    DictationStore &store = page.store;
    DictationPageHost &host = page.host;
    const auto wordsToday = [&] { return Testing::role(*host.figuresModel(), 0, "value").toString(); };

    host.appear();
    // Waiting for loaded() alone could return while parts of the first load are still under way,
    // and a late answer could then be mistaken for the effect of synced().
    ASSERT_TRUE(waitUntil([&] { return store.loaded() && !store.loading(); }));
    EXPECT_EQ(wordsToday(), "7");

    // This computer's dictation reaches the service after the page loaded;
    // once the sync says so, the day's words and the list count it.
    service->addSession(now.toMSecsSinceEpoch(), QStringLiteral("inserted"), 5,
                        QStringLiteral("The constants are checked now."), QStringLiteral("Kate"), 2000);
    // Nothing polls the service, so without this call the page would go on showing 7. Afterwards
    // the figure must read 7 + 5 = 12.
    host.synced();
    // The figures and the list are two answers, which come in either order.
    ASSERT_TRUE(waitUntil([&] { return wordsToday() == "12" && store.sessions().value(0).words == 5; }))
        << wordsToday().toStdString() << " words today, the newest has " << store.sessions().value(0).words;

    // Off screen nothing is asked.
    host.disappear();
    // Counted after leaving the page, so earlier requests are part of the base and one more would
    // show up as a difference.
    const auto asked = server.requests("GET", "/v1/dictation/stats").size();
    host.synced();
    // Requests travel through the event loop, so a pass of it gives a wrongly started one the
    // chance to reach the server before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests("GET", "/v1/dictation/stats").size(), asked);
}

} // namespace
