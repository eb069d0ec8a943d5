/*
 * Runs palette commands through a real CommandStore on simulated platform services and checks what
 * each leaves behind. A recording host and the navigation's signals append to one list, so a test
 * can check both what happened and in what order. The fixture wires the store by raw pointers and
 * opens it, so a test starts with an open palette and three dictations, the first without text.
 * Notices expire on the fake clock, which the tests advance by hand, while file work is awaited by
 * polling the notice. The last tests put a CommandPaletteModel over the same store and read the
 * rows, preview and status it derives.
 */
#include "Features/Command/CommandHost.h"
#include "Features/Command/CommandStore.h"
#include "Features/Command/Palette/CommandPaletteModel.h"
#include "Features/Dictation/Records/DictationFixtures.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationTrace.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Shell/Navigation.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Kind = CommandActionKind;

namespace {

/// The app's side, written down: the host's calls, and what the
/// navigation was told, in one order.
class RecordingHost final : public CommandHost {
public:
    QStringList calls;
    // Counted apart from the list, so a test can set it to zero and compare the number of page
    // changes alone.
    int pageWrites = 0;

    /// Writes down each change `navigation` announces.
    void follow(Navigation &navigation)
    {
        // The navigation is both sender and context, so each connection lives as long as it does,
        // while the lambda holds a raw pointer to this host. The navigation must therefore
        // announce nothing once the host is destroyed.
        QObject::connect(&navigation, &Navigation::pageChanged, &navigation, [this] {
            ++pageWrites;
            calls << QStringLiteral("page");
        });
        QObject::connect(&navigation, &Navigation::settingsTabChanged, &navigation,
                         [this] { calls << QStringLiteral("tab"); });
        // The signal also fires when a request is cleared. Only a request that is present is
        // written down, so a reset to nullopt leaves no entry.
        QObject::connect(&navigation, &Navigation::noteRequestChanged, &navigation, [this, &navigation] {
            if (navigation.noteRequest())
                calls << QStringLiteral("request");
        });
        // Filtered in the same way: setting the flag back to false is a reset, not a command's
        // effect, and stays out of the list.
        QObject::connect(&navigation, &Navigation::wantsKeyPickerChanged, &navigation, [this, &navigation] {
            if (navigation.wantsKeyPicker())
                calls << QStringLiteral("keyPicker");
        });
        QObject::connect(&navigation, &Navigation::dictationCheckRequested, &navigation,
                         [this] { calls << QStringLiteral("checkDictation"); });
    }

    void startRecording() override { calls << QStringLiteral("start"); }
    void stopRecording() override { calls << QStringLiteral("stop"); }
    void toggleSidebar() override { calls << QStringLiteral("sidebar"); }
    void newAskChat() override { calls << QStringLiteral("newChat"); }
    // A fixed answer: toggleSpotter writes down its call but does not change what is reported
    // here.
    SpotterState spotter() const override { return {true, false}; }
    void toggleSpotter() override { calls << QStringLiteral("spotter"); }
    void signOut() override { calls << QStringLiteral("signOut"); }
    void quit() override { calls << QStringLiteral("quit"); }
};

// Fills in the kind alone and leaves the other fields at their defaults, so what a run does in
// these tests has to follow from the kind.
CommandAction action(Kind kind)
{
    CommandAction a;
    a.kind = kind;
    return a;
}

// The title holds markup on purpose, so a copy can show that it comes through as plain characters.
// The inList flag decides whether running the note opens it in the app or on the web.
CommandNote note(const QString &id, bool inList)
{
    CommandNote n;
    n.id = id;
    n.title = QStringLiteral("Roadmap <b>review</b>");
    n.bullets = {QStringLiteral("Ship it"), QStringLiteral("Tell Ada")};
    n.inList = inList;
    return n;
}

// The 2 is the stored word count and is independent of the text: "third" is still shown as 2
// words, and a session with empty text can still say how long it was.
DictationSession dictated(const QString &id, const QString &text)
{
    return {id, 1'700'000'000'000, QStringLiteral("inserted"), QStringLiteral("Slack"), 2, text};
}

// Member order matters, because members are destroyed in reverse. The store comes last and so goes
// first, while everything its Deps point to is still alive. Likewise the directory precedes the
// services, the services precede the clock pointer and the settings that use them, and the files
// precede the trace and the fixture store.
class CommandRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CommandStore::Deps deps;
        deps.dictation = &dictation;
        deps.settings = &settings;
        deps.autostart = &autostart;
        // The same root that the trace and the fixture store write under, so the store and the
        // test look at the same files.
        deps.dictationRoot = files.root();
        deps.clock = clock;
        // Connected before the store is given the navigation, so no change the store makes can be
        // missed.
        host.follow(navigation);
        deps.navigation = &navigation;
        deps.host = &host;
        deps.clipboard = &clipboard;
        // Addresses are recorded instead of being handed to a browser; opened() reads the list
        // back from the same recorder.
        deps.urlOpener = Platform::Sim::recordingOpener(services);
        deps.webBase = QUrl(QStringLiteral("https://app.velto.test"));
        deps.trace = [this] { return &trace; };
        deps.fixtures = &fixtures;
        store.setDeps(deps);
        store.open();
    }

    // Hands the action straight to the store without going through the listed rows, so a kind can
    // be run whether or not the palette shows it.
    void run(Kind kind) { store.run(CommandItem{action(kind)}); }
    QList<QUrl> opened() const { return Platform::Sim::recordingOpener(services)->opened; }

    QTemporaryDir dir;
    Platform::Services services = Platform::Sim::makeServices(dir.path());
    Platform::Sim::FakeClock *clock = Platform::Sim::fakeClock(services);
    Platform::Sim::SimAutostart autostart;
    Platform::Sim::SimClipboard clipboard;
    Settings settings{services.defaults.get(), &autostart};
    // The order is part of the test data: the newest entry, d0, has no text, so copying the last
    // dictation has to pass over it and take d1.
    DictationStore dictation{QList<DictationSession>{dictated(QStringLiteral("d0"), QString()),
                                                     dictated(QStringLiteral("d1"), QStringLiteral("second one")),
                                                     dictated(QStringLiteral("d2"), QStringLiteral("third"))}};
    DictationFiles files{Platform::Paths::under(dir.path())};
    DictationTrace trace{files};
    DictationFixtureStore fixtures{files};
    Navigation navigation;
    RecordingHost host;
    // The client is aimed at a loopback address and its coroutine yields no value, so the tests do
    // not depend on a real server.
    CommandStore store{APIClient(Backend::BaseUrls::at(QUrl(QStringLiteral("http://127.0.0.1:9"))), nullptr,
                                 []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; })};
};

} // namespace

// Runs one row of the table at a time from the Notes page and compares the palette's state, the
// ordered calls and the final page.
TEST_F(CommandRunTest, EachActionActsAndClosesAsItsKindSays)
{
    struct Case {
        Kind kind;
        bool closes;
        QStringList calls;
        Page page;
    };
    const QStringList none;
    // The calls are compared as a whole list, so order counts: changeDictationKey must change the
    // page before it asks for the key picker, and newChat must change the page before the host
    // starts the chat. The goNotes row expects no "page" because each row already starts on Notes
    // and no change is announced.
    const Case cases[] = {
        {Kind::recordNow, true, {"start"}, Page::notes},
        {Kind::stopRecording, true, {"stop"}, Page::notes},
        {Kind::goNotes, true, none, Page::notes},
        {Kind::goAsk, true, {"page"}, Page::ask},
        {Kind::newChat, true, {"page", "newChat"}, Page::ask},
        {Kind::goDictation, true, {"page"}, Page::dictation},
        {Kind::goMembers, true, {"page"}, Page::members},
        {Kind::goAdmin, true, {"page"}, Page::admin},
        {Kind::goIntegrations, true, {"page"}, Page::integrations},
        {Kind::goSettings, true, {"page"}, Page::settings},
        {Kind::toggleSidebar, true, {"sidebar"}, Page::notes},
        {Kind::changeDictationKey, true, {"page", "keyPicker"}, Page::dictation},
        {Kind::checkDictation, true, {"checkDictation"}, Page::notes},
        {Kind::spotter, true, {"spotter"}, Page::notes},
        {Kind::openWeb, true, none, Page::notes},
        {Kind::signOut, true, {"signOut"}, Page::notes},
        {Kind::quit, false, {"quit"}, Page::notes},
        {Kind::pauseRecording, false, none, Page::notes},
        {Kind::noticeCalls, false, none, Page::notes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CommandActionKinds::rawValue(c.kind).toStdString());
        // The resets come before the list is cleared, because returning to Notes from another page
        // itself writes down "page", which would otherwise count against this row.
        navigation.setPage(Page::notes);
        navigation.setWantsKeyPicker(false);
        host.calls.clear();
        store.open();
        run(c.kind);
        EXPECT_EQ(store.isOpen(), !c.closes);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(navigation.page(), c.page);
        // The rows with closes set to false leave the palette open, so it is closed here to give
        // the next row a fresh open.
        store.close();
    }
    EXPECT_TRUE(host.calls.isEmpty() || !navigation.wantsKeyPicker());
    // Checked after the loop, over the whole table: openWeb accounts for the single address, and
    // no other row may add one.
    ASSERT_EQ(opened().size(), 1);
    EXPECT_EQ(opened().at(0), QUrl(QStringLiteral("https://app.velto.test/dashboard")));
}

TEST_F(CommandRunTest, TogglesStayOpenAndFlipWhatTheyShow)
{
    // A precondition: the setting has to start on, or the flip below would prove the opposite.
    ASSERT_TRUE(settings.noticeCalls());
    run(Kind::noticeCalls);
    EXPECT_FALSE(settings.noticeCalls());
    // Shows that the change reached the stored defaults and is not just held in the Settings
    // object.
    EXPECT_TRUE(services.defaults->contains(QStringLiteral("noticeCalls")));
    EXPECT_FALSE(services.defaults->boolValue(QStringLiteral("noticeCalls")));
    EXPECT_TRUE(store.isOpen());

    // Off turns the autostart entry on; on turns it off.
    autostart.on = false;
    run(Kind::openAtLogin);
    EXPECT_TRUE(autostart.on);
    run(Kind::openAtLogin);
    EXPECT_FALSE(autostart.on);
    EXPECT_TRUE(store.isOpen());
}

TEST_F(CommandRunTest, NotesOpenHereOrOnTheWebAndSettingsShowTheirTab)
{
    // Starts away from Notes, so that opening the note has to change the page. That setup change
    // is itself counted, which is why the counter is zeroed next.
    navigation.setPage(Page::ask);
    host.pageWrites = 0;
    store.run(CommandItem{note(QStringLiteral("n1"), true)});
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(navigation.page(), Page::notes);
    ASSERT_TRUE(navigation.noteRequest());
    EXPECT_EQ(navigation.noteRequest()->id, QStringLiteral("n1"));
    EXPECT_EQ(navigation.noteRequest()->startMs, std::nullopt);

    store.open();
    // 725'000 ms is 12 minutes 5 seconds into the note. The same note is requested again with a
    // start, so the request must be replaced even though the id is unchanged. The page is already
    // Notes, so the count stays at the 1 from the first open.
    store.openNote(note(QStringLiteral("n1"), true), 725'000);
    EXPECT_EQ(navigation.noteRequest()->startMs, std::optional<qint64>(725'000));
    EXPECT_EQ(host.pageWrites, 1);

    // A note only the search found opens its page, its id one segment.
    store.open();
    // Clears the request left by the opens above; otherwise the check that a web note makes none
    // would see the old one.
    navigation.setNoteRequest(std::nullopt);
    // The id holds characters that have a meaning in an address. Left as they are, the slash would
    // split the path and the question mark would start a query; encoded, they become %2F and %3F
    // and the id stays one segment.
    store.run(CommandItem{note(QStringLiteral("a/b?c"), false)});
    EXPECT_FALSE(navigation.noteRequest());
    ASSERT_EQ(opened().size(), 1);
    EXPECT_EQ(opened().at(0).toString(QUrl::FullyEncoded),
              QStringLiteral("https://app.velto.test/dashboard/notes/a%2Fb%3Fc"));

    store.open();
    // Only the id is filled in and the other fields stay empty; the run must still reach the
    // meetings tab on the Settings page.
    store.run(CommandItem{CommandSetting{QStringLiteral("hideMeetingPanels"), {}, {}, {}}});
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(navigation.settingsTab(), SettingsTab::meetings);
    EXPECT_EQ(navigation.page(), Page::settings);
}

TEST_F(CommandRunTest, CopiesHoldCopiedForOneAndAHalfSecondsFromTheLastCopy)
{
    // The first session with a text is copied; empty ones are skipped.
    run(Kind::copyLastDictation);
    EXPECT_EQ(clipboard.text, QStringLiteral("second one"));
    EXPECT_EQ(store.notice(), QStringLiteral("Copied"));
    EXPECT_TRUE(store.isOpen());
    clock->advance(1000ms);
    store.run(CommandItem{dictated(QStringLiteral("d2"), QStringLiteral("third"))});
    EXPECT_EQ(clipboard.text, QStringLiteral("third"));
    // The clock is now 2000 ms past the first copy and 1000 ms past the second. A timer left from
    // the first would have cleared the notice at 1500, so its presence shows that the second copy
    // restarted the wait, which ends at 2500.
    clock->advance(1000ms);
    EXPECT_EQ(store.notice(), QStringLiteral("Copied"));
    clock->advance(500ms);
    EXPECT_EQ(store.notice(), std::nullopt);

    // An empty text writes nothing and says nothing.
    const int writes = clipboard.writes;
    store.run(CommandItem{dictated(QStringLiteral("d0"), QString())});
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_EQ(store.notice(), std::nullopt);

    // Without a loaded detail a note is its title and bullets.
    store.copySummary(note(QStringLiteral("n9"), false));
    // The format is the title, then each bullet on its own line after "- ", with no newline at the
    // end and the title's markup untouched.
    EXPECT_EQ(clipboard.text, QStringLiteral("Roadmap <b>review</b>\n- Ship it\n- Tell Ada"));
}

// Walks over every listed item rather than picking samples, so a new kind of row is checked
// against the same rule.
TEST_F(CommandRunTest, CopySelectedCopiesNotesAndDictationsOnly)
{
    ASSERT_TRUE(store.selected());
    for (int i = 0; i < int(store.items().size()); ++i) {
        store.setSelection(i);
        // Kept as a value of its own, so the expectation is worked out from the item as it was
        // before the copy.
        const CommandItem item = *store.selected();
        const int writes = clipboard.writes;
        store.copySelected();
        // A note always counts as a copy, a dictation only if its text was kept. For d1 the write
        // count goes up by one; for d0, an action or a setting it must not move.
        const bool copies = item.note() || (item.dictation() && !item.dictation()->text.isEmpty());
        EXPECT_EQ(clipboard.writes, writes + (copies ? 1 : 0)) << item.id().toStdString();
    }
    store.selectId(QStringLiteral("dictation/d1"));
    store.copySelected();
    EXPECT_EQ(clipboard.text, QStringLiteral("second one"));
}

TEST_F(CommandRunTest, TraceCopyAndTestCaseSayWhatHappened)
{
    // No trace line: the copy says so with no timer of its own and leaves
    // a running timer alone; the test case says so for three seconds.
    run(Kind::copyLastDictationTrace);
    // The trace is read asynchronously, so the notice is polled for instead of being expected as
    // soon as run returns.
    ASSERT_TRUE(waitUntil([&] { return store.notice().has_value(); }));
    EXPECT_EQ(store.notice(), QStringLiteral("No trace yet"));
    clock->advance(10s);
    EXPECT_EQ(store.notice(), QStringLiteral("No trace yet"));

    store.say(QStringLiteral("Earlier"));
    clock->advance(2s);
    run(Kind::copyLastDictationTrace);
    // "Earlier" is still showing, so the wait has to compare the text; waiting for just any notice
    // would succeed at once.
    ASSERT_TRUE(waitUntil([&] { return store.notice() == QStringLiteral("No trace yet"); }));
    // Completes three seconds since "Earlier" was said. Its timer is still the one running, so it
    // takes away the replacement text as well, only one second after that appeared.
    clock->advance(1s);
    EXPECT_EQ(store.notice(), std::nullopt);

    run(Kind::saveDictationFixture);
    ASSERT_TRUE(waitUntil([&] { return store.notice() == QStringLiteral("No trace yet"); }));
    // Pins the limit to the millisecond: still shown at 2999, gone at 3000.
    clock->advance(2999ms);
    EXPECT_TRUE(store.notice());
    clock->advance(1ms);
    EXPECT_EQ(store.notice(), std::nullopt);

    TraceLine line;
    line.clientKey = QStringLiteral("ck-1");
    line.ts = 1234;
    line.language = QStringLiteral("English");
    line.output = QStringLiteral("Polished");
    line.path = QStringLiteral("typeOnce");
    line.text.draftRaw = QStringLiteral("helo");
    line.text.typed = QStringLiteral("Hello.");
    // The append is a task, so it is run to its end before any command looks for the last trace
    // line.
    runTask(trace.append(line, true));

    run(Kind::copyLastDictationTrace);
    ASSERT_TRUE(waitUntil([&] { return store.notice() == QStringLiteral("Copied"); }));
    ASSERT_TRUE(clipboard.text);
    EXPECT_TRUE(clipboard.text->contains(QStringLiteral("ck-1")));

    run(Kind::saveDictationFixture);
    // The clock has not moved since the copy, so "Copied" is still up; the prefix tells the new
    // notice from the old one.
    ASSERT_TRUE(waitUntil([&] { return store.notice().value_or(QString()).startsWith(QStringLiteral("Saved to ")); }));
    EXPECT_EQ(*store.notice(), QStringLiteral("Saved to ") + DictationFixtures::shortPath(fixtures.path()));
    EXPECT_TRUE(store.isOpen());
    QFile file(fixtures.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds one JSON object per line, so the first line alone is the saved case.
    const DictationFixture saved = DictationFixture::fromJson(QJsonDocument::fromJson(file.readLine()).object());
    EXPECT_EQ(saved.id, QStringLiteral("ck-1"));
    EXPECT_EQ(saved.ts, 1234);
    // The trace line above was given no mode or surface, yet the saved case carries "default" here
    // and "plain" below. The expected text stays empty.
    EXPECT_EQ(saved.modeKey, QStringLiteral("default"));
    EXPECT_EQ(saved.output, QStringLiteral("Polished"));
    EXPECT_EQ(saved.stages.draftRaw, QStringLiteral("helo"));
    EXPECT_EQ(saved.stages.typed, QStringLiteral("Hello."));
    EXPECT_EQ(saved.surface, QStringLiteral("plain"));
    EXPECT_EQ(saved.expected, QString());
    EXPECT_EQ(saved.note, QStringLiteral("Saved from Ctrl+K"));
}

TEST_F(CommandRunTest, PaletteRowsAndPreviewsAreDecidedHere)
{
    CommandPaletteModel palette;
    palette.setStore(&store);
    // Gives an empty map when no row has the id, so a missing row fails the comparison that
    // follows. The map is a copy of the row at that moment, so it has to be fetched again after
    // the query or selection changes.
    const auto rowWith = [&](const QString &id) {
        for (const QVariant &v : palette.rows())
            if (v.toMap().value("id") == id)
                return v.toMap();
        return QVariantMap();
    };
    // The selected row says what Return does in place of its own mark.
    ASSERT_FALSE(palette.selectedId().isEmpty());
    EXPECT_EQ(rowWith(palette.selectedId()).value("trailing"), QStringLiteral("verb"));
    EXPECT_TRUE(rowWith(palette.selectedId()).value("trailingText").toString().endsWith(QStringLiteral(" ↩")));

    store.setQuery(QStringLiteral("open"));
    // The selection is moved elsewhere on purpose: a selected row shows its verb, which would hide
    // the switch that is checked next. The goNotes selection further down does the same for the
    // key cap of goAsk.
    store.selectId(QStringLiteral("action/openWeb"));
    const QVariantMap login = rowWith(QStringLiteral("action/openAtLogin"));
    EXPECT_EQ(login.value("trailing"), QStringLiteral("switch"));
    EXPECT_EQ(login.value("toggleOn"), false);
    EXPECT_EQ(login.value("titleRuns").toList().size(), 1);
    EXPECT_EQ(rowWith(QStringLiteral("setting/launchAtLogin")).value("trailingText"), QStringLiteral("Settings"));

    store.setQuery(QStringLiteral("go to"));
    store.selectId(QStringLiteral("action/goNotes"));
    EXPECT_EQ(rowWith(QStringLiteral("action/goAsk")).value("trailing"), QStringLiteral("cap"));
    EXPECT_EQ(rowWith(QStringLiteral("action/goAsk")).value("trailingText"), QStringLiteral("Ctrl+2"));
    store.setQuery(QStringLiteral("quit"));
    store.selectId(QStringLiteral("action/quit"));
    QVariantMap preview = palette.preview();
    EXPECT_EQ(preview.value("kind"), QStringLiteral("action"));
    EXPECT_EQ(preview.value("verb"), QStringLiteral("Run"));
    EXPECT_EQ(preview.value("keycap"), QStringLiteral("Ctrl+Q"));
    EXPECT_TRUE(preview.value("meta").toStringList().isEmpty());

    // A dictation: the app stands out in its subtitle; Copy needs a text.
    store.setQuery(QStringLiteral("third"));
    store.selectId(QStringLiteral("dictation/d2"));
    const QVariantMap d2 = rowWith(QStringLiteral("dictation/d2"));
    EXPECT_EQ(d2.value("subtitleApp"), QStringLiteral("Slack"));
    // The count comes from the session's stored 2, not from counting the single word in its text.
    EXPECT_EQ(d2.value("subtitleTail"), QStringLiteral(" · 2 words"));
    preview = palette.preview();
    EXPECT_EQ(preview.value("kind"), QStringLiteral("dictation"));
    EXPECT_EQ(preview.value("copyEnabled"), true);
    EXPECT_EQ(preview.value("meta").toStringList().value(0), QStringLiteral("Typed into Slack"));
    EXPECT_EQ(preview.value("bodyRuns").toList().size(), 1);

    // Not kept: the sentence in its place, muted, and nothing to copy.
    store.setQuery(QString());
    store.selectId(QStringLiteral("dictation/d0"));
    preview = palette.preview();
    EXPECT_EQ(preview.value("body"), QStringLiteral("2 words. The text was not kept."));
    EXPECT_EQ(preview.value("bodyMuted"), true);
    EXPECT_EQ(preview.value("copyEnabled"), false);
    EXPECT_EQ(rowWith(QStringLiteral("dictation/d0")).value("title"), QStringLiteral("2 words (text not kept)"));

    // With no notice the status falls back to the idle text; a notice takes its place as soon as
    // it is said.
    EXPECT_EQ(palette.status(), CommandPaletteModel::idleStatus());
    store.say(QStringLiteral("Copied"));
    EXPECT_EQ(palette.status(), QStringLiteral("Copied"));
}

TEST_F(CommandRunTest, ThePaletteListsTheKeyboardShortcutsWithTheirKeys)
{
    CommandPaletteModel palette;
    palette.setStore(&store);
    // The shortcut rows after the heading, as "what=keys".
    const auto listed = [&] {
        QStringList out;
        bool under = false;
        // Each heading sets the flag anew, so collecting starts at "Keyboard shortcuts" and stops
        // at the next heading. Shortcut rows anywhere else are left out.
        for (const QVariant &v : palette.rows()) {
            const QVariantMap row = v.toMap();
            if (row.value("type") == QStringLiteral("header"))
                under = row.value("title") == QStringLiteral("Keyboard shortcuts");
            else if (under && row.value("type") == QStringLiteral("shortcut"))
                out << row.value("title").toString() + u'=' + row.value("key").toString();
        }
        return out;
    };
    struct Case {
        const char *query;
        QStringList contains;
        QStringList absent;
    };
    const Case cases[] = {
        // Opened: every shortcut, after what can be run.
        {"",
         {"Open or close this palette=Ctrl+K", "Go to Notes=Ctrl+1", "Saved conversations=Ctrl+Y",
          "Mark a moment while recording=Super+Shift+M", "Quit Velto=Ctrl+Q"},
         {}},
        // Typed words narrow them, on the description or on the keys.
        {"sidebar", {"Hide or show the sidebar=Ctrl+\\"}, {"Go to Notes=Ctrl+1"}},
        {"ctrl+shift", {"New chat=Ctrl+Shift+O", "Copy the open note=Ctrl+Shift+C"}, {"Quit Velto=Ctrl+Q"}},
    };
    for (const Case &c : cases) {
        store.setQuery(QString::fromLatin1(c.query));
        const QStringList rows = listed();
        // Checks for presence rather than the whole list, so adding a shortcut does not break
        // these cases; the absent list is what proves the narrowing.
        for (const QString &want : c.contains)
            EXPECT_TRUE(rows.contains(want)) << c.query << ": " << want.toStdString();
        for (const QString &not_ : c.absent)
            EXPECT_FALSE(rows.contains(not_)) << c.query << ": " << not_.toStdString();
    }
    // The dictation key leads, named as Settings names it.
    store.setQuery(QString());
    // Reading with value(0) gives an empty string if nothing is listed, so the check fails instead
    // of indexing past the end.
    EXPECT_TRUE(listed().value(0).startsWith(QStringLiteral("Dictate")));
    // An entry ending in "=" would mean that the row has a description but no keys.
    EXPECT_FALSE(listed().value(0).endsWith(u'='));
    // A word that names only a shortcut leaves no "Nothing for" line.
    store.setQuery(QStringLiteral("evidence"));
    // Compared as a whole list, so the word must leave exactly this one shortcut.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Show or hide the evidence desk=Alt+S")});
    for (const QVariant &v : palette.rows())
        EXPECT_NE(v.toMap().value("type"), QStringLiteral("nothing"));
}
