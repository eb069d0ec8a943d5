/*
 * Checks how the command palette's rows are built: which actions, settings, notes and dictations
 * appear, in what order, and how a query narrows them. `actions` and `settings` turn a
 * CommandState into rows, and `groups` joins such rows with the notes and search hits held in
 * CommandSources. A query is split by `words`, and the matching functions take the resulting list
 * instead of the raw text. The tests start from `idle()`, whose clock, zone and locale are fixed,
 * and change just the fields they look at.
 */
#include "Design/Icons.h"
#include "Features/Command/CommandItems.h"
#include "Features/Command/CommandText.h"

#include <gtest/gtest.h>

using namespace Velto;
using Kind = CommandActionKind;
using State = CaptureStore::State;

namespace {

// Keeps the row order, so a single comparison checks both which rows are present and where they
// stand.
QList<Kind> kinds(const QList<CommandAction> &rows)
{
    QList<Kind> out;
    for (const CommandAction &a : rows)
        out << a.kind;
    return out;
}

QStringList labels(const QList<CommandGroup> &groups)
{
    QStringList out;
    for (const CommandGroup &g : groups)
        out << g.label;
    return out;
}

// Reads the title through CommandItem, so a group that mixes notes and dictations can be compared
// as one list.
QStringList titles(const CommandGroup &group)
{
    QStringList out;
    for (const CommandItem &i : group.items)
        out << i.title();
    return out;
}

// The word count is always 42, whatever the text, so a subtitle that says "42 words" shows the
// stored field being used and not a fresh count. An empty text stands for a session that left
// nothing to copy.
DictationSession session(const QString &id, const QString &text, const QString &app = {}, qint64 at = 0)
{
    return {id, at, QStringLiteral("inserted"), app, 42, text};
}

// The present is fixed at 10 March 2026, 15:00 UTC. Without this "Today" and the printed times
// would depend on the machine that runs the tests.
CommandState idle()
{
    CommandState s;
    s.webHost = QStringLiteral("app.velto.test");
    s.dates.zone = QTimeZone::utc();
    s.dates.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    s.dates.now = QDateTime(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC);
    return s;
}

NoteSummary summary(const QString &id, std::optional<QString> title, qint64 createdAt = 0)
{
    NoteSummary n;
    n.id = id;
    n.title = std::move(title);
    n.createdAt = createdAt;
    n.status = QStringLiteral("ready");
    return n;
}

} // namespace

TEST(CommandItems, ActionRowsFollowTheState)
{
    // The rows come in blocks of fixed order: recording, `always`, workspace, `tail`, dictation
    // copies, `end`. The cases vary the blocks between these three lists, and a new action has to
    // be added to the list that matches its place.
    const QList<Kind> always{Kind::goNotes, Kind::goAsk, Kind::newChat, Kind::goDictation};
    const QList<Kind> tail{Kind::goIntegrations, Kind::goSettings, Kind::toggleSidebar, Kind::changeDictationKey};
    const QList<Kind> end{Kind::checkDictation, Kind::noticeCalls, Kind::openAtLogin,
                          Kind::openWeb,        Kind::signOut,     Kind::quit};
    struct Case {
        const char *name;
        State recording;
        std::optional<QString> role;
        bool trace;
        QList<DictationSession> sessions;
        QList<Kind> expected;
    };
    // Starting and stopping offer the same stop and pause rows; only paused swaps pause for
    // resume. A member gets the members row, while owner and admin get the admin row as well. In
    // the admin case "d1" has no text, so the copy rows are owed to "d2"; the last case has no
    // session with text and therefore no copy row.
    const Case cases[] = {
        {"idle, no workspace", State::idle, {}, false, {}, QList<Kind>{Kind::recordNow} + always + tail + end},
        {"paused",
         State::paused,
         {},
         false,
         {},
         QList<Kind>{Kind::stopRecording, Kind::resumeRecording} + always + tail + end},
        {"starting",
         State::starting,
         {},
         false,
         {},
         QList<Kind>{Kind::stopRecording, Kind::pauseRecording} + always + tail + end},
        {"stopping",
         State::stopping,
         {},
         false,
         {},
         QList<Kind>{Kind::stopRecording, Kind::pauseRecording} + always + tail + end},
        {"member",
         State::idle,
         QStringLiteral("member"),
         false,
         {},
         QList<Kind>{Kind::recordNow} + always + QList<Kind>{Kind::goMembers} + tail + end},
        {"owner",
         State::idle,
         QStringLiteral("owner"),
         false,
         {},
         QList<Kind>{Kind::recordNow} + always + QList<Kind>{Kind::goMembers, Kind::goAdmin} + tail + end},
        {"admin with trace and a dictation",
         State::idle,
         QStringLiteral("admin"),
         true,
         {session("d1", QString()), session("d2", QStringLiteral("hello"))},
         QList<Kind>{Kind::recordNow} + always + QList<Kind>{Kind::goMembers, Kind::goAdmin} + tail
             + QList<Kind>{Kind::copyLastDictation, Kind::copyLastDictationTrace, Kind::saveDictationFixture} + end},
        {"only sessions without text",
         State::idle,
         {},
         false,
         {session("d1", QString())},
         QList<Kind>{Kind::recordNow} + always + tail + end},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandState s = idle();
        s.recording = c.recording;
        s.role = c.role;
        s.traceExists = c.trace;
        s.sessions = c.sessions;
        const QList<CommandAction> rows = CommandItems::actions(s);
        EXPECT_EQ(kinds(rows), c.expected);
        // The live mark belongs to the three rows that act on a running recording, and "Record
        // now" must not carry it.
        for (const CommandAction &a : rows)
            EXPECT_EQ(a.live, a.kind == Kind::stopRecording || a.kind == Kind::pauseRecording
                                  || a.kind == Kind::resumeRecording);
    }
}

TEST(CommandItems, ActionTextsAndToggles)
{
    CommandState s = idle();
    // The first session has no text and is passed over, so the subtitle must take its time, 14:05,
    // from the second. That session has no app name, which gives the wording "an app".
    s.sessions = {session("d0", QString()),
                  session("d1", QStringLiteral("first kept"), QString(),
                          QDateTime(QDate(2026, 3, 10), QTime(14, 5), Qt::UTC).toMSecsSinceEpoch())};
    s.sidebarCollapsed = true;
    s.noticeCalls = false;
    s.autostartEnabled = true;
    std::map<Kind, CommandAction> by;
    // Looking up a kind that has no row creates an empty action in the map, so a missing row shows
    // up below as a failed comparison.
    for (const CommandAction &a : CommandItems::actions(s))
        by[a.kind] = a;
    EXPECT_EQ(by[Kind::copyLastDictation].subtitle, QStringLiteral("42 words, typed into an app at 14:05"));
    EXPECT_EQ(by[Kind::toggleSidebar].label, QStringLiteral("Show sidebar"));
    EXPECT_EQ(by[Kind::noticeCalls].subtitle, QStringLiteral("Off"));
    EXPECT_EQ(by[Kind::noticeCalls].toggle, false);
    EXPECT_EQ(by[Kind::openAtLogin].toggle, true);
    EXPECT_EQ(by[Kind::openWeb].label, QStringLiteral("Open app.velto.test"));
    EXPECT_EQ(by[Kind::changeDictationKey].subtitle, QStringLiteral("Right Alt now"));
    // A toggle's verb names what running it will do, the opposite of its present value: off gives
    // "Turn on". A row that is no toggle gives "Run".
    EXPECT_EQ(CommandItem{by[Kind::noticeCalls]}.verb(), QStringLiteral("Turn on"));
    EXPECT_EQ(CommandItem{by[Kind::openAtLogin]}.verb(), QStringLiteral("Turn off"));
    EXPECT_EQ(CommandItem{by[Kind::quit]}.verb(), QStringLiteral("Run"));
    EXPECT_EQ(CommandItem{by[Kind::quit]}.id(), QStringLiteral("action/quit"));
    // Every kind must survive the trip to its raw word and back, and a word that belongs to no
    // kind must give nothing.
    for (Kind k : CommandActionKinds::allCases())
        EXPECT_EQ(CommandActionKinds::fromRawValue(CommandActionKinds::rawValue(k)), k);
    EXPECT_FALSE(CommandActionKinds::fromRawValue(QStringLiteral("launch")));
}

// Spotter is in the palette wherever it can be opened, and searching for it
// finds it; "Record now" says what it records, not that nothing is.
TEST(CommandItems, SpotterIsFoundAndRecordNowSaysWhatItRecords)
{
    CommandState s = idle();
    CommandSources src;
    src.query = QStringLiteral("spotter");
    // The query names the row exactly, yet a row that is not offered must not be found.
    EXPECT_TRUE(CommandItems::groups(src, s).isEmpty()) << "signed out, off or not allowed: not offered";
    s.spotterOffered = true;
    QList<CommandGroup> g = CommandItems::groups(src, s);
    ASSERT_EQ(labels(g), QStringList{"Actions"});
    ASSERT_EQ(g.at(0).items.size(), 1);
    EXPECT_EQ(g.at(0).items.at(0).action()->kind, Kind::spotter);
    EXPECT_EQ(g.at(0).items.at(0).title(), QStringLiteral("Velto Spotter"));
    // Being visible changes only the title; the row must still answer to the same query.
    s.spotterVisible = true;
    EXPECT_EQ(CommandItems::groups(src, s).at(0).items.at(0).title(), QStringLiteral("Hide Velto Spotter"));

    // A plain idle state is used here, so the Spotter flags set above have no part in these texts.
    std::map<Kind, CommandAction> by;
    for (const CommandAction &a : CommandItems::actions(idle()))
        by[a.kind] = a;
    EXPECT_FALSE(by[Kind::recordNow].subtitle->contains(QStringLiteral("nothing is captured")));
    EXPECT_EQ(by[Kind::recordNow].subtitle, QStringLiteral("Your microphone and this computer's sound"));
    // Without a tray nothing waits in one.
    EXPECT_TRUE(by[Kind::openAtLogin].what.contains(QStringLiteral("system tray")));
    CommandState trayless = idle();
    trayless.trayShown = false;
    for (const CommandAction &a : CommandItems::actions(trayless))
        EXPECT_FALSE(a.what.contains(QStringLiteral("tray"))) << a.what.toStdString();
}

TEST(CommandItems, SettingsRows)
{
    CommandState s = idle();
    // With call notices off, the setting to record without asking has no say and the value is
    // "Off". Once notices are on, that setting chooses between "Automatically" and "Ask first".
    s.noticeCalls = false;
    s.recordWithoutAsking = true;
    s.speaks = DictationLanguages::Speaks::hinglish;
    const QList<CommandSetting> rows = CommandItems::settings(s);
    QStringList ids, values;
    // Both lists grow in the same step, so a value stands at the index of its id: the fourth id,
    // "language", goes with "Hinglish".
    for (const CommandSetting &r : rows)
        ids << r.id, values << r.value;
    EXPECT_EQ(ids, (QStringList{"calls", "dictationKey", "handsFree", "language", "launchAtLogin", "hideMeetingPanels",
                                "screenCaptures", "hideCircle"}));
    EXPECT_EQ(values, (QStringList{"Off", "Right Alt", "Off", "Hinglish", "Off", "On", "On", "On"}));
    s.noticeCalls = true;
    EXPECT_EQ(CommandItems::settings(s).at(0).value, QStringLiteral("Automatically"));
    s.recordWithoutAsking = false;
    EXPECT_EQ(CommandItems::settings(s).at(0).value, QStringLiteral("Ask first"));
}

// A row's tile draws its symbol from the bundled icons; a name missing
// there leaves the tile empty.
TEST(CommandItems, EveryRowSymbolHasAnIcon)
{
    // Idle brings out the record row, starting the stop and pause rows, and paused the resume row.
    // The owner role, the trace and a session with text add the rows that depend on them, so their
    // symbols are checked too.
    for (const State recording : {State::idle, State::starting, State::paused}) {
        CommandState s = idle();
        s.recording = recording;
        s.role = QStringLiteral("owner");
        s.traceExists = true;
        s.sessions = {session("d1", QStringLiteral("hello"))};
        for (const CommandAction &a : CommandItems::actions(s))
            EXPECT_TRUE(Design::Icons::has(a.symbol)) << a.symbol.toStdString();
        for (const CommandSetting &r : CommandItems::settings(s))
            EXPECT_TRUE(Design::Icons::has(r.symbol)) << r.symbol.toStdString();
    }
    EXPECT_TRUE(Design::Icons::has(QStringLiteral("mic.fill")));
}

TEST(CommandItems, Words)
{
    // Words are lower-cased and split at any white space, with no empty entries from the leading,
    // doubled or trailing gaps. A blank query gives an empty list.
    EXPECT_EQ(CommandItems::words(QStringLiteral("  Stand\tUP \n")), (QStringList{"stand", "up"}));
    EXPECT_TRUE(CommandItems::words(QStringLiteral(" \t\n")).isEmpty());
    EXPECT_TRUE(CommandItems::words(QString()).isEmpty());
}

// The query's words are folded as the match folds what it searches, so a
// letter whose lower case is longer than itself still finds itself.
TEST(CommandItems, AWordFindsTextWithTheSameLettersWhateverTheirCase)
{
    // The dotted capital İ has a lower case of two code points, an i and a combining dot, so
    // folding only the query or only the text would make them differ. The last row's first letter
    // takes two UTF-16 units, which must be folded as a pair.
    const struct {
        const char *query;
        const char *text;
    } cases[] = {
        {"İstanbul", "İstanbul toplantısı"},
        {"İSTANBUL toplantı", "İstanbul toplantısı"},
        {"STRASSE", "Strasse 5"},
        {"ΣΟΦΊΑ", "σοφία"},
        {"𐐀bc", "𐐀BC"}, // a letter outside the basic plane stays whole
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QStringList w = CommandItems::words(QString::fromUtf8(c.query));
        // The same words go through three searches: plain text, a transcript line and a note's
        // bullets. All of them have to fold case alike, or a note could be found without its
        // matching line being shown.
        EXPECT_TRUE(CommandItems::matches(text, w)) << c.query;
        NoteDetail detail;
        Transcript t;
        t.utterances = QList<Utterance>{{QUuid(), QStringLiteral("A"), text, 0}};
        detail.transcriptJson.value = t;
        EXPECT_TRUE(CommandItems::matchedLine(detail, {}, w)) << c.query;
        CommandNote note;
        // The first bullet does not match, so getting `text` back proves the line was chosen by
        // the words and not by position.
        note.bullets = {QStringLiteral("other"), text};
        EXPECT_EQ(CommandText::noteLine(note, w, std::nullopt), text) << c.query;
    }
}

TEST(CommandItems, NoteFromHitAndLabels)
{
    NoteSummary listed = summary(QStringLiteral("n1"), QStringLiteral("  Weekly  "), 1'700'000'000'123);
    listed.meetingPlatform = QStringLiteral("zoom");
    listed.durationMs = 12 * 60'000;
    listed.abstract = QStringLiteral("the abstract");
    listed.summaryBullets = QStringList{"from list"};

    // The title is only white space and there is no snippet, so those two must come from the
    // listed note or from a fallback.
    SearchHit blank{QStringLiteral("n9"), QStringLiteral(" \t "), std::nullopt, QStringList{"from hit"}, {}, {}, 5'000};
    // With no listed note the hit stands alone: the blank title becomes "Untitled recording", the
    // platform falls back to the microphone, and the time is the hit's own 5,000 ms.
    const CommandNote alone = CommandNote::fromHit(blank, nullptr);
    EXPECT_EQ(alone.title, QStringLiteral("Untitled recording"));
    EXPECT_EQ(alone.platform, NotePlatform::mic);
    EXPECT_EQ(alone.meta(), QStringLiteral("Recording"));
    EXPECT_EQ(alone.bullets, QStringList{"from hit"});
    EXPECT_EQ(alone.created, QDateTime::fromMSecsSinceEpoch(5'000, Qt::UTC));
    EXPECT_FALSE(alone.inList);
    EXPECT_FALSE(alone.snippet);

    // Where both have a value, the listed note's bullets and creation time win over the hit's. Its
    // title is trimmed to "Weekly", and its abstract fills in for the missing snippet.
    const CommandNote withList = CommandNote::fromHit(blank, &listed);
    EXPECT_EQ(withList.title, QStringLiteral("Weekly"));
    EXPECT_EQ(withList.platform, NotePlatform::zoom);
    EXPECT_EQ(withList.meta(), QStringLiteral("Zoom \u00b7 12 min"));
    EXPECT_EQ(withList.bullets, QStringList{"from list"});
    EXPECT_EQ(withList.snippet, QStringLiteral("the abstract"));
    EXPECT_EQ(withList.created->toMSecsSinceEpoch(), 1'700'000'000'123);
    EXPECT_TRUE(withList.inList);

    // A title that is not blank wins over the listed one and is kept as it is, line break
    // included. The hit's own snippet likewise goes before the abstract.
    SearchHit titled{QStringLiteral("n1"), QStringLiteral("Found\n"), QStringLiteral("snip"), {}, {}, {}, {}};
    const CommandNote found = CommandNote::fromHit(titled, &listed);
    EXPECT_EQ(found.title, QStringLiteral("Found\n"));
    EXPECT_EQ(found.snippet, QStringLiteral("snip"));

    // Minutes are cut, not rounded: 119,999 ms is still "1 min" and 3,599,999 ms is "59 min".
    // Anything below 60,000 ms has its own wording.
    const std::pair<qint64, const char *> lengths[] = {
        {59'999, "under a minute"}, {60'000, "1 min"}, {119'999, "1 min"}, {3'599'999, "59 min"}};
    for (const auto &[ms, text] : lengths) {
        CommandNote n;
        n.durationMs = ms;
        EXPECT_EQ(n.length(), QString::fromUtf8(text));
        EXPECT_EQ(n.meta(), QString::fromUtf8(text));
    }
    // A note without a duration or a creation time gives no text at all, not a zero or a 1970
    // date.
    EXPECT_FALSE(CommandNote{}.length());
    EXPECT_FALSE(CommandNote{}.when());
    CommandNote dated;
    dated.created = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
    EXPECT_EQ(dated.when(idle().dates), QStringLiteral("Today 09:30"));
}

TEST(CommandItems, EmptyQueryLayout)
{
    const CommandState base = idle();
    // One hour before the fixed 15:00 is still the same day, and seven days before is safely
    // another one.
    const qint64 today = base.dates.now.addSecs(-3600).toMSecsSinceEpoch();
    const qint64 lastWeek = base.dates.now.addDays(-7).toMSecsSinceEpoch();

    // Nothing recent: only the everyday actions.
    QList<CommandGroup> g = CommandItems::groups({}, base);
    ASSERT_EQ(labels(g), QStringList{"Actions"});
    EXPECT_EQ(titles(g.at(0)), (QStringList{"Record now", "Go to Notes", "Change dictation key"}));

    CommandState recording = base;
    recording.recording = State::paused;
    recording.sessions = {session("d1", QStringLiteral("typed words"), QString(), today)};
    g = CommandItems::groups({}, recording);
    // The recent items form the group in front, so the actions are read from the last one.
    // Recording rows lead the short list, and the copy row is added at its end because a session
    // has text.
    EXPECT_EQ(titles(g.last()), (QStringList{"Stop recording", "Resume recording", "Go to Notes",
                                             "Change dictation key", "Copy last dictation"}));

    // The later of the first note and the first dictation decides "Today".
    CommandSources src;
    // Five notes and three dictations go in, but only the first three notes and the first two
    // dictations come out, notes first. The first title is blank and must show as "Untitled
    // recording".
    for (int i = 0; i < 5; ++i)
        src.notes << summary(QStringLiteral("n%1").arg(i),
                             i == 0 ? std::optional<QString>(QStringLiteral("  ")) : QStringLiteral("Note %1").arg(i),
                             lastWeek);
    CommandState s = base;
    s.sessions = {session("d1", QStringLiteral("a"), QString(), today), session("d2", QStringLiteral("b")),
                  session("d3", QStringLiteral("c"))};
    g = CommandItems::groups(src, s);
    ASSERT_EQ(labels(g), (QStringList{"Today", "Actions"}));
    EXPECT_EQ(titles(g.at(0)), (QStringList{"Untitled recording", "Note 1", "Note 2", "a", "b"}));
    // Now the first dictation is as old as the notes, so nothing in the group is from today and
    // the heading falls back to "Recent".
    s.sessions.first().startedAt = lastWeek;
    EXPECT_EQ(CommandItems::groups(src, s).at(0).label, QStringLiteral("Recent"));
}

TEST(CommandItems, QueryLayoutFiltersAndCuts)
{
    CommandState s = idle();
    s.recording = State::recording;
    // Twelve sessions match "budget", more than a group shows, so the cut to eight can be seen
    // below.
    for (int i = 0; i < 12; ++i)
        s.sessions << session(QStringLiteral("d%1").arg(i), QStringLiteral("Budget line %1").arg(i));
    // Has no text, so only its app name can lead a query to it.
    s.sessions << session(QStringLiteral("appOnly"), QString(), QStringLiteral("Slack"));
    CommandSources src;
    src.notes << summary(QStringLiteral("n1"), QStringLiteral("Listed"));
    // The first hit has no listed note. The second has no title of its own and must take "Listed"
    // from the note with the same id.
    src.hits = {SearchHit{QStringLiteral("gone"), QStringLiteral("Elsewhere"), {}, {}, {}, {}, {}},
                SearchHit{QStringLiteral("n1"), std::nullopt, {}, {}, {}, {}, {}}};

    struct Case {
        const char *query;
        bool failed;
        QStringList groups;
    };
    // Hits are not filtered again by the query, so Notes appears even for "zzz". In "rec stop" the
    // words match in any order and "rec" as the start of a word, which finds "Stop recording".
    const Case cases[] = {
        {"rec stop", false, {"Notes", "Actions"}},
        {"BUDGET", false, {"Notes", "Dictation"}},
        {"slack", false, {"Notes", "Dictation"}},
        {"hands", false, {"Notes", "Settings"}},
        {"zzz", false, {"Notes"}},
        {"zzz", true, {"Notes"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        src.query = QString::fromUtf8(c.query);
        src.searchFailed = c.failed;
        EXPECT_EQ(labels(CommandItems::groups(src, s)), c.groups);
    }
    src.query = QStringLiteral("budget");
    QList<CommandGroup> g = CommandItems::groups(src, s);
    // Notes stand first, which puts the dictations at index 1.
    EXPECT_EQ(g.at(1).items.size(), 8);
    // The hits keep the order they came in, so the unlisted one stays ahead of the listed one.
    EXPECT_EQ(g.at(0).items.at(0).note()->title, QStringLiteral("Elsewhere"));
    EXPECT_FALSE(g.at(0).items.at(0).note()->inList);
    EXPECT_EQ(g.at(0).items.at(1).note()->title, QStringLiteral("Listed"));
    EXPECT_TRUE(g.at(0).items.at(1).note()->inList);
    src.query = QStringLiteral("slack");
    EXPECT_EQ(CommandItems::groups(src, s).at(1).items.at(0).id(), QStringLiteral("dictation/appOnly"));

    // Nothing found and no failure: no groups at all; a failure keeps an empty Notes.
    src.hits.clear();
    src.query = QStringLiteral("zzz");
    src.searchFailed = false;
    EXPECT_TRUE(CommandItems::groups(src, s).isEmpty());
    src.searchFailed = true;
    // The failed search keeps its empty Notes group in front of the actions that do match, so code
    // that reads a group cannot count on it having a first item.
    src.query = QStringLiteral("stop");
    g = CommandItems::groups(src, s);
    ASSERT_EQ(labels(g), (QStringList{"Notes", "Actions"}));
    EXPECT_TRUE(g.at(0).items.isEmpty());
}

TEST(CommandItems, MatchedLine)
{
    NoteDetail detail;
    detail.id = QStringLiteral("n1");
    Transcript t;
    // The first line has only one of the two words. The second and third have both, and the
    // earlier one must win, so the expected time is 4,200.
    t.utterances = QList<Utterance>{{QUuid(), QStringLiteral("A"), QStringLiteral("the budget only"), 100},
                                    {QUuid(), QStringLiteral("B"), QStringLiteral("Q3 Budget review"), 4200},
                                    {QUuid(), QStringLiteral("A"), QStringLiteral("budget review again"), 9000}};
    detail.transcriptJson.value = t;
    QList<NoteSpeaker> speakers;
    NoteSpeaker b;
    // The label ties this speaker to the utterances marked "B", so the result names Grace and not
    // the bare label.
    b.diarizationLabel = QStringLiteral("B");
    b.speakerName = QStringLiteral("Grace");
    speakers << b;
    const auto line = CommandItems::matchedLine(detail, speakers, CommandItems::words(QStringLiteral("REVIEW budget")));
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, (CommandItems::MatchedLine{QStringLiteral("Grace"), 4200, QStringLiteral("Q3 Budget review")}));
    // An empty word list must give no line; treating it as a match for everything would return the
    // first utterance.
    EXPECT_FALSE(CommandItems::matchedLine(detail, speakers, {}));
    EXPECT_FALSE(CommandItems::matchedLine(detail, speakers, {QStringLiteral("absent")}));
    // This note has no transcript, which must give no line, just as a word that is found nowhere
    // does.
    EXPECT_FALSE(CommandItems::matchedLine(NoteDetail{}, speakers, {QStringLiteral("budget")}));
}
