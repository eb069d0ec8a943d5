#pragma once

#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Models/DateLabels.h"
#include "Models/Dictation/DictationSession.h"
#include "Models/NoteDetail.h"
#include "Models/NoteSummary.h"
#include "Models/Search/SearchResults.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace Velto {

/// What an action row does; the raw value is the case name.
enum class CommandActionKind {
    recordNow,
    stopRecording,
    pauseRecording,
    resumeRecording,
    goNotes,
    goAsk,
    newChat,
    goDictation,
    goMembers,
    goAdmin,
    goIntegrations,
    goSettings,
    toggleSidebar,
    changeDictationKey,
    copyLastDictation,
    copyLastDictationTrace,
    saveDictationFixture,
    checkDictation,
    spotter,
    noticeCalls,
    openAtLogin,
    openWeb,
    signOut,
    quit
};

namespace CommandActionKinds {
/// Every kind, in the action table's order.
const QList<CommandActionKind> &allCases();
QString rawValue(CommandActionKind kind);
std::optional<CommandActionKind> fromRawValue(const QString &raw);
} // namespace CommandActionKinds

/// One row of the action table as the current state shows it.
struct CommandAction {
    CommandActionKind kind = CommandActionKind::recordNow;
    QString label;
    std::optional<QString> subtitle;
    std::optional<QString> keycap; ///< the shortcut, as Qt names keys
    QString symbol;
    QString what;
    bool live = false;          ///< about the recording under way
    std::optional<bool> toggle; ///< on/off rows only
    bool operator==(const CommandAction &) const = default;
};

/// One settings row with its current value.
struct CommandSetting {
    QString id;
    QString label;
    QString value;
    QString symbol;
    bool operator==(const CommandSetting &) const = default;
};

/// A note as the palette lists it, from a search hit or the notes list.
struct CommandNote {
    QString id;
    QString title;
    NotePlatform platform = NotePlatform::mic;
    TileSource tile;
    std::optional<QDateTime> created;
    std::optional<qint64> durationMs;
    std::optional<qint64> speakerCount;
    QStringList bullets;
    std::optional<QString> snippet;
    bool inList = false;
    bool operator==(const CommandNote &) const = default;

    /// How a listed note's tile is found (CallSource::tile in the app).
    using Tile = std::function<TileSource(const NoteSummary &)>;

    /// From a search hit and, when the note is in the notes list, its entry.
    static CommandNote fromHit(const SearchHit &hit, const NoteSummary *list, const LocalOrigins &origins = {},
                               const Tile &tile = {});
    /// A recent note of the notes list.
    static CommandNote fromSummary(const NoteSummary &summary, const LocalOrigins &origins = {}, const Tile &tile = {});

    /// "under a minute", "<n> min", or none without a duration.
    std::optional<QString> length() const;
    /// The day and clock labels of `created`, or none.
    std::optional<QString> when(const DateLabels::Context &context = {}) const;
    /// Platform name and length joined by " · ", else "Recording".
    QString meta() const;
};

/// One row of the palette.
struct CommandItem {
    std::variant<CommandNote, DictationSession, CommandAction, CommandSetting> value;

    const CommandNote *note() const { return std::get_if<CommandNote>(&value); }
    const DictationSession *dictation() const { return std::get_if<DictationSession>(&value); }
    const CommandAction *action() const { return std::get_if<CommandAction>(&value); }
    const CommandSetting *setting() const { return std::get_if<CommandSetting>(&value); }

    /// "note/<id>", "dictation/<id>", "action/<kind>", "setting/<id>".
    QString id() const;
    /// "Open", "Copy", "Change"; for an action "Run", "Turn off" or "Turn on".
    QString verb() const;
    /// The row's title as the placeholder list shows it.
    QString title() const;
    bool operator==(const CommandItem &) const = default;
};

struct CommandGroup {
    QString label;
    QList<CommandItem> items;
    bool operator==(const CommandGroup &) const = default;
};

/// What the tables read of the application, taken at the moment they are
/// built. The autostart entry and the trace file are not observable, so whoever
/// fills this reads them afresh each time.
struct CommandState {
    CaptureStore::State recording = CaptureStore::State::idle;
    std::optional<QString> role; ///< the workspace role; none outside a workspace
    bool sidebarCollapsed = false;
    DictationKey dictationKey = DictationKey::rightAlt;
    bool noticeCalls = true;
    bool recordWithoutAsking = false;
    bool handsFree = false;
    DictationLanguages::Speaks speaks = DictationLanguages::Speaks::english;
    bool autostartEnabled = false;
    /// The desktop shows tray icons (where the app waits with its window closed).
    bool trayShown = true;
    /// Spotter can be opened (signed in, switched on, allowed), and whether
    /// its panel shows now.
    bool spotterOffered = false;
    bool spotterVisible = false;
    bool hideMeetingPanels = true;
    bool screenCaptures = true;
    bool hideCircle = true;
    bool traceExists = false;
    QString webHost;
    QList<DictationSession> sessions; ///< the dictation page's list, in its order
    DateLabels::Context dates;
    /// The clock label of a dictation's start when the caller holds it
    /// (making one opens the locale's pattern generator, about a
    /// millisecond); null for the tables to make it.
    std::function<QString(qint64 startedAtMs)> clockOf;
};

/// What the grouping reads besides the tables.
struct CommandSources {
    QString query;
    QList<SearchHit> hits;
    bool searchFailed = false;
    QList<NoteSummary> notes;
    LocalOrigins origins;
    CommandNote::Tile tile;
};

/// The palette's keys as the shell and the tray menu write them, with Ctrl;
/// keycaps, hints and saved notes read them here.
namespace CommandKeys {
QString palette();   ///< "Ctrl+K"
QString copy();      ///< "Ctrl+C"
QString notes();     ///< "Ctrl+1"
QString ask();       ///< "Ctrl+2"
QString dictation(); ///< "Ctrl+3"
QString settings();  ///< "Ctrl+,"
QString sidebar();   ///< "Ctrl+\\"
QString newChat();   ///< "Ctrl+Shift+O"
QString quit();      ///< "Ctrl+Q"
} // namespace CommandKeys

/// One keyboard shortcut as the palette lists it.
struct CommandShortcut {
    QString what; ///< "Go to Notes"
    QString keys; ///< as this desktop writes them, "Ctrl+1"
    bool operator==(const CommandShortcut &) const = default;
};

namespace CommandItems {

/// Every keyboard shortcut of the app, in the order the palette lists
/// them, the dictation key first. The Spotter panel's own keys are the
/// user's to choose and are listed in its settings.
QList<CommandShortcut> shortcuts(DictationKey dictationKey);
/// The shortcuts whose description or keys hold every one of `words`
/// (all of them when there are none).
QList<CommandShortcut> shortcutsMatching(const QList<CommandShortcut> &all, const QStringList &words);

/// The action rows for `state`, in the table's order.
QList<CommandAction> actions(const CommandState &state);
/// The eight settings rows.
QList<CommandSetting> settings(const CommandState &state);
/// The query lower-cased and split at white space, empty pieces dropped.
QStringList words(const QString &query);
/// Whether `haystack` holds every word (already lower-case) regardless of case.
bool matches(const QString &haystack, const QStringList &words);
/// The key's name in the rows ("Right Alt", ...).
QString keyName(DictationKey key);
/// The action kinds offered with an empty query.
bool everyday(CommandActionKind kind);

/// The palette's groups: recent notes and dictations with the everyday
/// actions for an empty query; else found notes, matching dictations (at
/// most 8), actions and settings rows.
QList<CommandGroup> groups(const CommandSources &sources, const CommandState &state);

/// The first turn of `detail` that holds every word, with its speaker's
/// display name; none without words or a match.
struct MatchedLine {
    QString speaker;
    std::optional<qint64> ms;
    QString text;
    bool operator==(const MatchedLine &) const = default;
};
std::optional<MatchedLine> matchedLine(const NoteDetail &detail, const QList<NoteSpeaker> &speakers,
                                       const QStringList &words);

} // namespace CommandItems
} // namespace Velto
