#pragma once

#include "Features/Onboarding/TestNotePhase.h"
#include "Models/NoteSummary.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// Everything the test recording's screens draw for one phase, decided
/// here so the views only place it.
struct TestNoteScreen {
    /// The test's length, also the clock's full circle.
    static constexpr int totalSeconds = 60;
    /// How much of the words heard the recording screen keeps in view.
    static constexpr int wordsShown = 220;

    /// "recording", "writing", "ready" or "problem".
    QString view;
    QString title;
    QString subtitle;

    // The recording view.
    QString clock;
    double progress = 0;
    bool live = false;
    /// The newest words heard, or empty when the placeholder shows.
    QString words;
    QString placeholder;
    bool stopEnabled = false;

    // The writing view: the processing ladder and its foot line.
    bool showsLadder = false;
    QStringList ladderLabels;
    /// The last ladder step reached (-1 for none).
    int ladderStep = -1;
    QString footNote;

    // The ready view's note card.
    QString noteId;
    QString cardTitle;
    QString cardLine;

    /// What Return does: "stop", "done", "again" or nothing.
    QString returnAction;

    bool operator==(const TestNoteScreen &) const = default;

    static TestNoteScreen of(const TestNotePhase &phase, const QString &prompt, int elapsed, const QString &words,
                             const std::optional<NoteSummary> &note, const QString &webHost);

    /// The last `count` user-perceived characters of `text`.
    static QString lastCharacters(const QString &text, int count);
    /// The card's line: the abstract when it says something, else the
    /// first summary bullet, else nothing.
    static QString cardLineOf(const std::optional<NoteSummary> &note);
};

} // namespace Velto
