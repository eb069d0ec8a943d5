#pragma once

#include "Features/Capture/Turn.h"
#include "Features/Spotter/SpotterStore.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// What the floating panel's view reads, gathered from the controller and
/// the objects it owns.
struct SpotterFacts {
    bool expanded = false;
    bool learning = false;  ///< the guided tour runs
    bool canListen = false; ///< ears are wired in
    bool listening = false;
    SpotterStore::Phase phase;
    QString input;
    QString question;
    QString answer;
    bool usedScreen = false;
    bool usedMeeting = false;
    std::optional<QString> screenApp;
    QString modeName;
    bool modeUsesScreen = true;
    bool screenSetting = true;
    QString toggleLabel; ///< the shortcut labels as shown
    /// Empty where no key reaches Spotter: no sentence names one then.
    QString listenLabel;
    QString askLabel;
    QString earsError; ///< empty when the ears have nothing to say
    bool proactiveOn = false;
    bool proactiveCards = false;
    QList<Turn> turns;    ///< finished heard turns
    QList<Turn> partials; ///< turns still being heard
    // The proactive mode: its cards and its last failure (empty: none).
    int proactiveCount = 0;
    QString proactiveProblem;
};

/// One line of the transcript strip.
struct SpotterStripRow {
    QString id;
    QString label; ///< "Me" or "Them"
    QString text;
    bool operator==(const SpotterStripRow &) const = default;
};

/// What the panel shows, decided here so the view only draws it.
struct SpotterLook {
    enum class Card { none, tour, work };
    enum class Answer { emptyLine, exchange, none };
    enum class Status { none, working, failed };

    Card card = Card::none;
    // The pill.
    bool listenButton = false;
    QString listenTitle;
    bool listenAccent = false;
    QString listenHelp;
    bool liveDot = false;
    bool openUp = false; ///< the chevron points up (the card is open)
    QString openHelp;
    QString keycap;
    // The working area.
    QString placeholder;
    bool stopButton = false; ///< "Stop" beside the field instead of Help/Ask
    QString askTitle;
    QString earsError;
    bool proactiveSwitch = false;
    bool cards = false;
    bool cardsCapped = false;
    Answer answer = Answer::none;
    QString emptyLine;
    QString header;
    QStringList chips;
    Status status = Status::none;
    QString statusText;
    bool answerText = false;
    bool answerLive = false;
    bool strip = false;
    QList<SpotterStripRow> rows; ///< at most the last two speakers
    // The proactive mode: the switch's spark, state and problem line (empty:
    // none), and the mark at the end of the pill.
    enum class Mark { none, spark, ready };
    bool proactiveOn = false;
    QString proactiveState;
    QString proactiveProblem;
    Mark mark = Mark::none;
    QString markText; ///< "N ready", on the button that opens the panel

    bool operator==(const SpotterLook &) const = default;

    static SpotterLook of(const SpotterFacts &facts);
    /// The live dot's help text.
    static QString liveHelp();
    /// Runs of consecutive turns of one side ("Me" for the user's own,
    /// "Them" for the other side, whatever its name) merged into the first
    /// turn of the run, texts joined with a space.
    static QList<Turn> bySpeaker(const QList<Turn> &turns);
    static QString sideLabel(Turn::Who who);
    /// The idle card's line: the mode, whether the screen is read, whether
    /// the conversation is heard.
    static QString idleLine(const SpotterFacts &facts);
    /// A chip's words: the label, and ": " with the detail when there is one.
    static QString chip(const QString &label, const std::optional<QString> &detail);
    /// The proactive switch and mark, shown whether the panel is open or not.
    static void proactive(SpotterLook &look, const SpotterFacts &facts);
};

} // namespace Velto
