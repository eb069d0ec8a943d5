/*
 * Turns notes, dictation sessions, actions and settings into the rows of a command palette, with
 * their texts, key labels and ids. groups() is where they meet: without a query it gives recent
 * items and everyday actions, and with one it filters sessions, actions and settings by the
 * query's words. Note hits arrive already found and are only joined with the loaded summaries.
 * actions() and settings() build their rows from a CommandState at each call, so a row shows the
 * state of that moment. Each row is wrapped in a CommandItem, which derives its id, verb and title
 * from the kind it holds.
 */
#include "Features/Command/CommandItems.h"

#include "Features/Shell/Page.h"
#include "Models/TextUnits.h"

#include <QtGui/QKeySequence>

#include <algorithm>

namespace Velto {

namespace {

using Kind = CommandActionKind;

QString onOff(bool on)
{
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}

// The stamp is read as UTC. Whoever needs a calendar day must shift it to the reader's zone first,
// as groups() does before it compares dates.
QDateTime fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// `tile` may be empty. When it is set it chooses from the whole summary; otherwise the note's
// platform alone decides.
TileSource tileOf(const NoteSummary &summary, const LocalOrigins &origins, const CommandNote::Tile &tile)
{
    return tile ? tile(summary) : TileSource::of(summary.platform(origins));
}

// `toggle` stays nullopt for an action that simply runs; a bool in it marks a switch and holds its
// present position, from which verb() takes its wording. `live` is true only for the stop, pause
// and resume rows. The braces fill CommandAction by position, so the order here has to follow that
// type.
CommandAction row(Kind kind, QString label, std::optional<QString> subtitle, std::optional<QString> keycap,
                  QString symbol, QString what, bool live = false, std::optional<bool> toggle = std::nullopt)
{
    return {kind,  std::move(label), std::move(subtitle), std::move(keycap), std::move(symbol), std::move(what), live,
            toggle};
}

} // namespace

namespace CommandKeys {
// These keys use Qt's portable spelling. shortcuts() turns them into native text for display,
// while actions() passes them on as keycaps unchanged.
QString palette()
{
    return QStringLiteral("Ctrl+K");
}
QString copy()
{
    return QStringLiteral("Ctrl+C");
}
QString notes()
{
    return QStringLiteral("Ctrl+1");
}
QString ask()
{
    return QStringLiteral("Ctrl+2");
}
QString dictation()
{
    return QStringLiteral("Ctrl+3");
}
QString settings()
{
    return QStringLiteral("Ctrl+,");
}
QString sidebar()
{
    return QStringLiteral("Ctrl+\\");
}
QString newChat()
{
    return QStringLiteral("Ctrl+Shift+O");
}
QString quit()
{
    return QStringLiteral("Ctrl+Q");
}
} // namespace CommandKeys

namespace CommandActionKinds {

// Built on the first call and handed out by reference afterwards. fromRawValue() searches this
// list, so a kind left out of it could not be read back from its name.
const QList<CommandActionKind> &allCases()
{
    static const QList<Kind> all{Kind::recordNow,
                                 Kind::stopRecording,
                                 Kind::pauseRecording,
                                 Kind::resumeRecording,
                                 Kind::goNotes,
                                 Kind::goAsk,
                                 Kind::newChat,
                                 Kind::goDictation,
                                 Kind::goMembers,
                                 Kind::goAdmin,
                                 Kind::goIntegrations,
                                 Kind::goSettings,
                                 Kind::toggleSidebar,
                                 Kind::changeDictationKey,
                                 Kind::copyLastDictation,
                                 Kind::copyLastDictationTrace,
                                 Kind::saveDictationFixture,
                                 Kind::checkDictation,
                                 Kind::spotter,
                                 Kind::noticeCalls,
                                 Kind::openAtLogin,
                                 Kind::openWeb,
                                 Kind::signOut,
                                 Kind::quit};
    return all;
}

// The enum's number is the index into `names`, so the names must stand in the enum's declaration
// order. A kind inserted in the middle without its name at the same place would shift the name of
// every kind after it, and with it the ids that CommandItem::id() builds.
QString rawValue(CommandActionKind kind)
{
    static const QStringList names{QStringLiteral("recordNow"),
                                   QStringLiteral("stopRecording"),
                                   QStringLiteral("pauseRecording"),
                                   QStringLiteral("resumeRecording"),
                                   QStringLiteral("goNotes"),
                                   QStringLiteral("goAsk"),
                                   QStringLiteral("newChat"),
                                   QStringLiteral("goDictation"),
                                   QStringLiteral("goMembers"),
                                   QStringLiteral("goAdmin"),
                                   QStringLiteral("goIntegrations"),
                                   QStringLiteral("goSettings"),
                                   QStringLiteral("toggleSidebar"),
                                   QStringLiteral("changeDictationKey"),
                                   QStringLiteral("copyLastDictation"),
                                   QStringLiteral("copyLastDictationTrace"),
                                   QStringLiteral("saveDictationFixture"),
                                   QStringLiteral("checkDictation"),
                                   QStringLiteral("spotter"),
                                   QStringLiteral("noticeCalls"),
                                   QStringLiteral("openAtLogin"),
                                   QStringLiteral("openWeb"),
                                   QStringLiteral("signOut"),
                                   QStringLiteral("quit")};
    // value() checks the range, so a number past the end gives an empty string where at() would
    // assert.
    return names.value(int(kind));
}

// Goes through rawValue() instead of a second table, so the two directions can't disagree. The
// comparison is exact: "goNotes" is found, "gonotes" gives nullopt.
std::optional<CommandActionKind> fromRawValue(const QString &raw)
{
    for (Kind k : allCases())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

} // namespace CommandActionKinds

// Joins a search hit with the summary of the same note. `list` is borrowed and may be null, when
// the hit is not among the loaded notes; platform and tile then fall back to the microphone's, and
// the duration and speaker count are left unset.
CommandNote CommandNote::fromHit(const SearchHit &hit, const NoteSummary *list, const LocalOrigins &origins,
                                 const Tile &tile)
{
    CommandNote note;
    note.id = hit.id;
    // A missing title and one of only spaces and tabs both end up empty here, so either way the
    // next source is tried: the summary's displayTitle(), then the fixed words.
    const QString title = TextUnits::trimSpacesAndTabs(hit.title.value_or(QString()));
    note.title = !title.isEmpty() ? title : list ? list->displayTitle() : QStringLiteral("Untitled recording");
    note.platform = list ? list->platform(origins) : NotePlatform::mic;
    note.tile = list ? tileOf(*list, origins, tile) : TileSource::of(NotePlatform::mic);
    // For the date and the bullets the summary wins over the hit, the reverse of the title and the
    // snippet. With no date in either, `created` stays unset and when() gives nullopt.
    if (list)
        note.created = fromMs(list->createdAt);
    else if (hit.createdAt)
        note.created = fromMs(*hit.createdAt);
    if (list) {
        note.durationMs = list->durationMs;
        note.speakerCount = list->speakerCount;
    }
    // This asks whether bullets are present, not whether there are any: a summary with an empty
    // list still wins over the hit's bullets.
    if (list && list->summaryBullets)
        note.bullets = *list->summaryBullets;
    else if (hit.summaryBullets)
        note.bullets = *hit.summaryBullets;
    note.snippet = hit.snippet ? hit.snippet : list ? list->abstract : std::nullopt;
    note.inList = list != nullptr;
    return note;
}

// For rows that come from the loaded list itself, such as the recent ones in groups(), so inList
// is true without a test. Absent bullets become an empty list.
CommandNote CommandNote::fromSummary(const NoteSummary &summary, const LocalOrigins &origins, const Tile &tile)
{
    CommandNote note;
    note.id = summary.id;
    note.title = summary.displayTitle();
    note.platform = summary.platform(origins);
    note.tile = tileOf(summary, origins, tile);
    note.created = fromMs(summary.createdAt);
    note.durationMs = summary.durationMs;
    note.speakerCount = summary.speakerCount;
    note.bullets = summary.summaryBullets.value_or(QStringList());
    note.snippet = summary.abstract;
    note.inList = true;
    return note;
}

std::optional<QString> CommandNote::length() const
{
    if (!durationMs)
        return std::nullopt;
    // Under a minute the division below would give "0 min", so words take its place. From 60'000
    // ms on, whole minutes are cut, not rounded: 119'999 ms still reads "1 min".
    if (*durationMs < 60'000)
        return QStringLiteral("under a minute");
    return QStringLiteral("%1 min").arg(*durationMs / 60'000);
}

std::optional<QString> CommandNote::when(const DateLabels::Context &context) const
{
    if (!created)
        return std::nullopt;
    return DateLabels::dayLabel(*created, context) + u' ' + DateLabels::clockLabel(*created, context);
}

// The microphone is not named as a platform, so a microphone note without a length has no parts at
// all, and "Recording" keeps the line from being empty. A note from another platform lasting
// 125'000 ms shows that platform's label, the dot and "2 min".
QString CommandNote::meta() const
{
    QStringList parts;
    if (platform != NotePlatform::mic)
        parts << label(platform);
    if (const auto l = length())
        parts << *l;
    return parts.isEmpty() ? QStringLiteral("Recording") : parts.join(QStringLiteral(" \u00b7 "));
}

// The prefix keeps a note and a setting apart even if their own ids are equal. An action has no id
// but its kind's name, so its id is unique only while actions() lists that kind once. The last
// return uses setting() untested and relies on an item being one of these four kinds.
QString CommandItem::id() const
{
    if (const auto *n = note())
        return QStringLiteral("note/") + n->id;
    if (const auto *d = dictation())
        return QStringLiteral("dictation/") + d->id;
    if (const auto *a = action())
        return QStringLiteral("action/") + CommandActionKinds::rawValue(a->kind);
    return QStringLiteral("setting/") + setting()->id;
}

QString CommandItem::verb() const
{
    if (note())
        return QStringLiteral("Open");
    if (dictation())
        return QStringLiteral("Copy");
    // The verb names the change, not the state: no toggle gives "Run", a switch that is on gives
    // "Turn off" and one that is off gives "Turn on".
    if (const auto *a = action())
        return !a->toggle ? QStringLiteral("Run") : *a->toggle ? QStringLiteral("Turn off") : QStringLiteral("Turn on");
    return QStringLiteral("Change");
}

QString CommandItem::title() const
{
    if (const auto *n = note())
        return n->title;
    // A session can keep its word count without its text; 12 words then read "12 words (text not
    // kept)" instead of leaving the row blank.
    if (const auto *d = dictation())
        return d->text.isEmpty() ? QStringLiteral("%1 words (text not kept)").arg(d->words) : d->text;
    if (const auto *a = action())
        return a->label;
    return setting()->label;
}

namespace CommandItems {

QString keyName(DictationKey key)
{
    return DictationKeys::label(key);
}

// Chooses the actions shown before anything is typed. A kind not named here falls to the default
// and turns up only through a query, so a new kind that belongs up front needs a case. Pause and
// resume are both listed, though actions() offers at most one of them at a time.
bool everyday(CommandActionKind kind)
{
    switch (kind) {
    case Kind::recordNow:
    case Kind::stopRecording:
    case Kind::pauseRecording:
    case Kind::resumeRecording:
    case Kind::goNotes:
    case Kind::changeDictationKey:
    case Kind::copyLastDictation: return true;
    default: return false;
    }
}

QList<CommandShortcut> shortcuts(DictationKey dictationKey)
{
    // Qt writes the Super key "Meta"; desktops call it Super.
    auto keys = [](const QString &portable) {
        // The replacement has to come last: "Super" is a word for display, while the text being
        // parsed must say "Meta" for Qt to understand it. "Meta+Shift+M" is thus shown as
        // "Super+Shift+M".
        return QKeySequence(portable, QKeySequence::PortableText)
            .toString(QKeySequence::NativeText)
            .replace(QLatin1String("Meta"), QLatin1String("Super"));
    };
    // Only the first row depends on the argument, and its key is a label from DictationKeys, not a
    // key sequence, so it bypasses keys(). Rows whose key has a function in CommandKeys take it
    // from there and follow a change to it; the other keys are spelled out here and must be kept
    // in step by hand.
    return {
        {QStringLiteral("Dictate (hold, or press twice for hands-free)"), keyName(dictationKey)},
        {QStringLiteral("Open or close this palette"), keys(CommandKeys::palette())},
        {QStringLiteral("Go to Notes"), keys(CommandKeys::notes())},
        {QStringLiteral("Go to Ask Velto"), keys(CommandKeys::ask())},
        {QStringLiteral("Go to Dictation"), keys(CommandKeys::dictation())},
        {QStringLiteral("Go to Tasks"), keys(QStringLiteral("Ctrl+4"))},
        {QStringLiteral("Go to Settings"), keys(CommandKeys::settings())},
        {QStringLiteral("Hide or show the sidebar"), keys(CommandKeys::sidebar())},
        {QStringLiteral("Ask a question"), keys(QStringLiteral("Ctrl+J"))},
        {QStringLiteral("New chat"), keys(CommandKeys::newChat())},
        {QStringLiteral("Saved conversations"), keys(QStringLiteral("Ctrl+Y"))},
        {QStringLiteral("Show or hide the evidence desk"), keys(QStringLiteral("Alt+S"))},
        {QStringLiteral("Search notes, or find in the open note"), keys(QStringLiteral("Ctrl+F"))},
        {QStringLiteral("Back to the list"), keys(QStringLiteral("Alt+Left"))},
        {QStringLiteral("Switch the note's tab"), keys(QStringLiteral("Ctrl+T"))},
        {QStringLiteral("Copy the open note"), keys(QStringLiteral("Ctrl+Shift+C"))},
        {QStringLiteral("Open the note on the web"), keys(QStringLiteral("Ctrl+O"))},
        {QStringLiteral("Rename the note"), keys(QStringLiteral("Ctrl+R"))},
        {QStringLiteral("Delete the note"), keys(QStringLiteral("Ctrl+Backspace"))},
        {QStringLiteral("Play or pause the recording"), keys(QStringLiteral("Space"))},
        {QStringLiteral("Mark a moment while recording"), keys(QStringLiteral("Meta+Shift+M"))},
        {QStringLiteral("Fold or unfold the live words"), keys(QStringLiteral("Meta+Shift+L"))},
        {QStringLiteral("Copy the palette's selection"), keys(CommandKeys::copy())},
        {QStringLiteral("Quit Velto"), keys(CommandKeys::quit())},
    };
}

QList<CommandShortcut> shortcutsMatching(const QList<CommandShortcut> &all, const QStringList &words)
{
    QList<CommandShortcut> out;
    for (const CommandShortcut &s : all) {
        // Each word may be met by the description or by the keys, so "sidebar ctrl" finds the
        // sidebar row though neither field holds both words. With no words all_of is true, and
        // every shortcut is returned.
        const bool every = std::all_of(words.cbegin(), words.cend(), [&](const QString &word) {
            return s.what.contains(word, Qt::CaseInsensitive) || s.keys.contains(word, Qt::CaseInsensitive);
        });
        if (every)
            out << s;
    }
    return out;
}

// The order of the appends is the order shown, since groups() filters this list but doesn't sort
// it. Actions that don't apply in the present state are left out, not marked as disabled.
QList<CommandAction> actions(const CommandState &s)
{
    using State = CaptureStore::State;
    // Any state but idle counts as active, paused included. So the list offers either "Record
    // now", or "Stop recording" with one of resume and pause, never both sets.
    const bool active = s.recording != State::idle;
    const QString host = s.webHost;
    QList<CommandAction> out;
    // A capacity to start with, not a limit: the list grows when more rows apply.
    out.reserve(20);
    if (!active)
        out << row(Kind::recordNow, QStringLiteral("Record now"),
                   QStringLiteral("Your microphone and this computer's sound"), std::nullopt,
                   QStringLiteral("record.circle"),
                   QStringLiteral("Starts recording at once, as the Record button does: what you say and what this "
                                  "computer plays become a note."));
    if (active) {
        out << row(Kind::stopRecording, QStringLiteral("Stop recording"), QStringLiteral("Save and upload"),
                   std::nullopt, QStringLiteral("stop.fill"), QStringLiteral("Stops the recording and saves it."),
                   true);
        if (s.recording == State::paused)
            out << row(Kind::resumeRecording, QStringLiteral("Resume recording"),
                       QStringLiteral("The clock starts again"), std::nullopt, QStringLiteral("record.circle"),
                       QStringLiteral("Picks the recording back up where it paused."), true);
        else
            out << row(Kind::pauseRecording, QStringLiteral("Pause recording"),
                       QStringLiteral("Paused time is not counted"), std::nullopt, QStringLiteral("pause.fill"),
                       QStringLiteral("Pauses the recording. Paused time is not counted."), true);
    }
    out << row(Kind::goNotes, QStringLiteral("Go to Notes"), std::nullopt, CommandKeys::notes(),
               QStringLiteral("doc.text"),
               QStringLiteral("The Notes page: everything recorded, transcribed and summarised."));
    out << row(Kind::goAsk, QStringLiteral("Go to Ask Velto"), std::nullopt, CommandKeys::ask(),
               QStringLiteral("bubble.left.and.text.bubble.right"),
               QStringLiteral("Ask Velto: questions across all your notes, answered with the moments they came "
                              "from. The same conversations as on ")
                   + host + u'.');
    out << row(Kind::newChat, QStringLiteral("New chat"), QStringLiteral("Ask Velto"), CommandKeys::newChat(),
               QStringLiteral("plus.bubble"), QStringLiteral("Starts a fresh conversation on the Ask Velto page."));
    out << row(Kind::goDictation, QStringLiteral("Go to Dictation"), std::nullopt, CommandKeys::dictation(),
               QStringLiteral("mic"),
               QStringLiteral("The Dictation page: the numbers, the key and the last lines you said."));
    // The role decides which pages come back, and their order becomes the order of the rows. A
    // page without a branch here adds nothing.
    for (Page page : Pages::workspace(s.role)) {
        if (page == Page::members)
            out << row(Kind::goMembers, QStringLiteral("Go to Members"), QStringLiteral("Workspace"), std::nullopt,
                       QStringLiteral("person.2"),
                       QStringLiteral("Who is in your workspace, their roles, the seats and the invitations still "
                                      "out."));
        else if (page == Page::admin)
            out << row(Kind::goAdmin, QStringLiteral("Go to Admin dashboard"), QStringLiteral("Workspace"),
                       std::nullopt, QStringLiteral("rectangle.3.group"),
                       QStringLiteral("How the workspace is doing, and the notes its members recorded into it."));
    }
    out << row(Kind::goIntegrations, QStringLiteral("Go to Integrations"), std::nullopt, std::nullopt,
               QStringLiteral("powerplug"),
               QStringLiteral("The tools Velto is connected to: Slack, Google Calendar, Jira and the rest."));
    out << row(Kind::goSettings, QStringLiteral("Go to Settings"), std::nullopt, CommandKeys::settings(),
               QStringLiteral("gearshape"),
               QStringLiteral("The Settings page: how Velto records, types and keeps things."));
    // One kind serves both directions: the label flips with sidebarCollapsed while the id stays
    // "action/toggleSidebar". As the label is what a query searches, "show" finds this row only
    // while the sidebar is collapsed. The Spotter row below is built the same way.
    out << row(Kind::toggleSidebar,
               s.sidebarCollapsed ? QStringLiteral("Show sidebar") : QStringLiteral("Hide sidebar"), std::nullopt,
               CommandKeys::sidebar(), QStringLiteral("sidebar.left"),
               s.sidebarCollapsed ? QStringLiteral("Brings the full sidebar back.")
                                  : QStringLiteral("Folds the sidebar to a narrow rail. ") + CommandKeys::sidebar()
                                        + QStringLiteral(" brings it back."));
    out << row(Kind::changeDictationKey, QStringLiteral("Change dictation key"),
               keyName(s.dictationKey) + QStringLiteral(" now"), std::nullopt, QStringLiteral("keyboard"),
               QStringLiteral("Velto listens for the next key you press and makes it the dictation key. Right Alt "
                              "is the default; right Ctrl works where right Alt types characters."));
    // Passes over sessions whose text was not kept and stops at the first that has some, so there
    // is at most one copy row. It is the last dictation only if the sessions come newest first, an
    // order groups() relies on too.
    for (const DictationSession &session : s.sessions) {
        if (session.text.isEmpty())
            continue;
        const QString app = session.app.isEmpty() ? QStringLiteral("an app") : session.app;
        // A clockOf given by the caller decides how the time is worded; without one, the label
        // follows the zone and format context in s.dates.
        const QString at = s.clockOf ? s.clockOf(session.startedAt)
                                     : DateLabels::clockLabel(fromMs(session.startedAt), s.dates);
        // The app and the time go into one arg() call, which fills both places in a single pass.
        // In separate calls, an app name containing "%3" would have that part replaced by the
        // time.
        out << row(Kind::copyLastDictation, QStringLiteral("Copy last dictation"),
                   QStringLiteral("%1 words, typed into %2 at %3").arg(session.words).arg(app, at), std::nullopt,
                   QStringLiteral("doc.on.doc"), QStringLiteral("Puts the last thing you dictated on the clipboard."));
        break;
    }
    if (s.traceExists) {
        out << row(Kind::copyLastDictationTrace, QStringLiteral("Copy last dictation trace"),
                   QStringLiteral("Timings and every stage of the words"), std::nullopt, QStringLiteral("stethoscope"),
                   QStringLiteral("Puts the last dictation's trace on the clipboard: how long each step took, what "
                                  "each engine heard and what was typed. It stays on this computer."));
        out << row(Kind::saveDictationFixture, QStringLiteral("Save last dictation as a test case"),
                   QStringLiteral("Keeps it in fixtures.jsonl, for you to say what it should have been"), std::nullopt,
                   QStringLiteral("doc.badge.plus"),
                   QStringLiteral("Turns the last dictation into a test case: every stage of the words, the "
                                  "language, the app it was going to and the mode. Write what it should have said "
                                  "in the case's \"expected\" field and it becomes a test. It stays on this "
                                  "computer."));
    }
    out << row(Kind::checkDictation, QStringLiteral("Check dictation here"),
               QStringLiteral("Whether your words would land in this field"), std::nullopt,
               QStringLiteral("stethoscope"),
               QStringLiteral("Looks at the field that has the focus once the palette closes and says whether "
                              "dictated words would be typed there, and how."));
    if (s.spotterOffered)
        out << row(Kind::spotter,
                   s.spotterVisible ? QStringLiteral("Hide Velto Spotter") : QStringLiteral("Velto Spotter"),
                   QStringLiteral("The floating assistant"), std::nullopt, QStringLiteral("sparkles"),
                   s.spotterVisible ? QStringLiteral("Puts the Spotter panel away.")
                                    : QStringLiteral("Opens Spotter, the floating assistant: ask about your notes, "
                                                     "the window in front and what it hears."));
    // The state is passed twice: as the On or Off subtitle, which is shown and can be searched,
    // and as the toggle, which verb() reads. The false before it is `live`, spelled out only to
    // reach the last parameter.
    out << row(Kind::noticeCalls, QStringLiteral("Notice calls"), onOff(s.noticeCalls), std::nullopt,
               QStringLiteral("eye"),
               QStringLiteral("Zoom, Meet, Teams, Slack, WhatsApp and Webex, in the app or in a browser. Velto "
                              "asks first."),
               false, s.noticeCalls);
    out << row(Kind::openAtLogin, QStringLiteral("Open at login"), onOff(s.autostartEnabled), std::nullopt,
               QStringLiteral("power"),
               s.trayShown ? QStringLiteral("Velto starts when you log in and waits in the system tray.")
                           : QStringLiteral("Velto starts with its window when you log in."),
               false, s.autostartEnabled);
    out << row(Kind::openWeb, QStringLiteral("Open ") + host, QStringLiteral("The web app, in your browser"),
               std::nullopt, QStringLiteral("globe"),
               QStringLiteral("Opens ") + host + QStringLiteral(" in your browser."));
    out << row(Kind::signOut, QStringLiteral("Sign out"), std::nullopt, std::nullopt,
               QStringLiteral("rectangle.portrait.and.arrow.right"),
               QStringLiteral("Ends this computer's session. The browser stays signed in."));
    out << row(Kind::quit, QStringLiteral("Quit Velto"), std::nullopt, CommandKeys::quit(),
               QStringLiteral("power.circle"),
               QStringLiteral("Quits Velto. Calls are not noticed and dictation is off until it opens again."));
    return out;
}

// Some of these also exist as actions, such as "Open at login" and the dictation key, so one query
// can bring up both rows. Their ids still differ through the prefix that CommandItem::id() adds.
QList<CommandSetting> settings(const CommandState &s)
{
    // noticeCalls is tested first because it overrides the other flag: with it off the value is
    // "Off", even while recordWithoutAsking is true.
    const QString calls = !s.noticeCalls          ? QStringLiteral("Off")
                          : s.recordWithoutAsking ? QStringLiteral("Automatically")
                                                  : QStringLiteral("Ask first");
    return {
        {QStringLiteral("calls"), QStringLiteral("When a call starts"), calls, QStringLiteral("phone")},
        {QStringLiteral("dictationKey"), QStringLiteral("Dictation key"), keyName(s.dictationKey),
         QStringLiteral("keyboard")},
        {QStringLiteral("handsFree"), QStringLiteral("Hands-free on double press"), onOff(s.handsFree),
         QStringLiteral("hand.raised")},
        {QStringLiteral("language"), QStringLiteral("Dictation language"), DictationLanguages::label(s.speaks),
         QStringLiteral("globe")},
        {QStringLiteral("launchAtLogin"), QStringLiteral("Open at login"), onOff(s.autostartEnabled),
         QStringLiteral("power")},
        {QStringLiteral("hideMeetingPanels"), QStringLiteral("Hide meeting panels from screen shares"),
         onOff(s.hideMeetingPanels), QStringLiteral("rectangle.on.rectangle.slash")},
        {QStringLiteral("screenCaptures"), QStringLiteral("Circle to capture"), onOff(s.screenCaptures),
         QStringLiteral("circle.dashed")},
        {QStringLiteral("hideCircle"), QStringLiteral("Hide the circle from screen shares"), onOff(s.hideCircle),
         QStringLiteral("eye.slash")},
    };
}

QStringList words(const QString &query)
{
    QStringList out;
    // Folded unit by unit, as a case-insensitive match folds the text it
    // looks in: lower-casing turns "İ" into "i" and a dot above, which the
    // folded text never holds.
    QString lower = query;
    for (QChar &c : lower)
        c = c.toCaseFolded();
    qsizetype start = -1;
    // The loop runs one step past the end, and that index counts as a space, which closes a word
    // reaching the end of the query. The size test must stay first, as at() may not be asked for
    // that index. In "go  notes" the word "go" closes at 2, the second space adds nothing because
    // `start` is -1, and "notes" opens at 4 and closes at 9.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool space = i == lower.size() || lower.at(i).isSpace();
        if (space && start >= 0) {
            out << lower.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return out;
}

// All words must occur, in any order, and parts of words count: "rec st" finds "Stop recording".
// An empty list matches everything, so callers have to handle that case themselves.
bool matches(const QString &haystack, const QStringList &words)
{
    // Case-insensitive search finds what a lower-cased copy would, without
    // making one for every candidate on every keystroke.
    for (const QString &word : words)
        if (!haystack.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

// The order of the groups is fixed by the code: recent items then actions without a query, or
// notes, dictation, actions and settings with one. Groups without items are left out, except for
// notes after a failed search.
QList<CommandGroup> groups(const CommandSources &sources, const CommandState &state)
{
    const QStringList w = words(sources.query);
    QList<CommandGroup> out;
    // A query of nothing but white space yields no words, so it is treated like an empty one.
    if (w.isEmpty()) {
        CommandGroup recent;
        for (qsizetype i = 0; i < sources.notes.size() && i < 3; ++i)
            recent.items << CommandItem{CommandNote::fromSummary(sources.notes.at(i), sources.origins, sources.tile)};
        for (qsizetype i = 0; i < state.sessions.size() && i < 2; ++i)
            recent.items << CommandItem{state.sessions.at(i)};
        if (!recent.items.isEmpty()) {
            // Only the first entry of each list is looked at, so this is the newest time only
            // while both lists come newest first.
            std::optional<qint64> latest;
            if (!sources.notes.isEmpty())
                latest = sources.notes.first().createdAt;
            // Without notes, value_or() supplies the session's own time and max() compares it with
            // itself. With a note at 1000 and a session at 2000, the result is 2000.
            if (!state.sessions.isEmpty())
                latest = std::max(latest.value_or(state.sessions.first().startedAt), state.sessions.first().startedAt);
            const QDate today = state.dates.now.toTimeZone(state.dates.zone).date();
            // Both dates are taken in the same zone, because near midnight the UTC date can differ
            // from the local one: 23:30 UTC is already the next day at +02:00. Only the newest
            // item decides the label, so older rows can stand under "Today" as well.
            const bool isToday = latest && fromMs(*latest).toTimeZone(state.dates.zone).date() == today;
            recent.label = isToday ? QStringLiteral("Today") : QStringLiteral("Recent");
            out << recent;
        }
        CommandGroup everydayGroup{QStringLiteral("Actions"), {}};
        for (const CommandAction &a : actions(state))
            if (everyday(a.kind))
                everydayGroup.items << CommandItem{a};
        // No test for emptiness is needed: actions() adds goNotes and changeDictationKey in any
        // state, and both are everyday kinds.
        out << everydayGroup;
        return out;
    }

    CommandGroup notes{QStringLiteral("Notes"), {}};
    for (const SearchHit &hit : sources.hits) {
        const NoteSummary *list = nullptr;
        // `n` is a reference, so `list` points into sources.notes and not at a copy that would end
        // with the loop. It stays null when the note is not loaded, and fromHit() then works from
        // the hit alone.
        for (const NoteSummary &n : sources.notes)
            if (n.id == hit.id) {
                list = &n;
                break;
            }
        notes.items << CommandItem{CommandNote::fromHit(hit, list, sources.origins, sources.tile)};
    }
    // Hits are not filtered by the words again. A failed search keeps the group even without
    // items, which sets it apart from a search that found nothing.
    if (!notes.items.isEmpty() || sources.searchFailed)
        out << notes;

    CommandGroup dictation{QStringLiteral("Dictation"), {}};
    for (const DictationSession &s : state.sessions) {
        // The limit counts matches added, not sessions examined, so an old session can still be
        // found when fewer than eight newer ones match.
        if (dictation.items.size() == 8)
            break;
        // A word holds no white space, so it can't run across the space
        // that joins text and app: each word is in one or the other.
        const bool all = std::all_of(w.cbegin(), w.cend(), [&](const QString &word) {
            // A session whose text was not kept can still be found by its app.
            return s.text.contains(word, Qt::CaseInsensitive) || s.app.contains(word, Qt::CaseInsensitive);
        });
        if (all)
            dictation.items << CommandItem{s};
    }
    if (!dictation.items.isEmpty())
        out << dictation;

    CommandGroup acts{QStringLiteral("Actions"), {}};
    // Only the label and subtitle are searched, not the longer description: "seats" doesn't bring
    // up the Members row. The space between the two keeps the end of one and the start of the
    // other from forming a false match.
    for (const CommandAction &a : actions(state))
        if (matches(a.label + u' ' + a.subtitle.value_or(QString()), w))
            acts.items << CommandItem{a};
    if (!acts.items.isEmpty())
        out << acts;

    CommandGroup sets{QStringLiteral("Settings"), {}};
    // The current value is searched along with the label, so "off" brings up the settings that are
    // switched off.
    for (const CommandSetting &s : settings(state))
        if (matches(s.label + u' ' + s.value, w))
            sets.items << CommandItem{s};
    if (!sets.items.isEmpty())
        out << sets;
    return out;
}

// Gives the first utterance that holds all the words by itself, with its speaker's name and start.
// Words spread over neighbouring utterances don't count as a match.
std::optional<MatchedLine> matchedLine(const NoteDetail &detail, const QList<NoteSpeaker> &speakers,
                                       const QStringList &words)
{
    // Without words, matches() would accept the first utterance whatever it says. The other two
    // tests must keep this order, since each one guards the access that follows it.
    if (words.isEmpty() || !detail.transcript() || !detail.transcript()->utterances)
        return std::nullopt;
    for (const Utterance &u : *detail.transcript()->utterances)
        if (matches(u.text, words))
            return MatchedLine{NoteDetail::speakerName(u.speaker, speakers), u.start, u.text};
    return std::nullopt;
}

} // namespace CommandItems
} // namespace Velto
