#pragma once

// What the dictation island shows, decided from each HUD state: a plain
// value the views draw and the layout sizes. make() keeps no state, so the
// same input always gives the same content.

#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Features/Dictation/HUD/DictationWidget.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace Velto {

enum class IslandShape { hidden, sliver, open };
enum class IslandMark { live, ring, waiting, working, landed, quiet, alert, lock };
enum class IslandTextStyle { live, settled, dim };
enum class IslandTrailing { none, wave, orb };
enum class IslandGlow { breathe, level, working, flash, still };
enum class IslandActionKind { undo, useMyWords, switchLetters, stop, openSettings, copy, error, askAgain };

/// The icon name drawn on a button of this kind; none for the error button,
/// which shows its label.
std::optional<QString> islandSymbol(IslandActionKind kind);
QString caseName(IslandShape shape);
QString caseName(IslandMark mark);
QString caseName(IslandTextStyle style);
QString caseName(IslandTrailing trailing);
QString caseName(IslandGlow glow);
QString caseName(IslandActionKind kind);

struct IslandAction {
    QString label;
    IslandActionKind kind = IslandActionKind::error;
    bool operator==(const IslandAction &) const = default;
};

/// The application the words go to; absent when it has neither name nor id.
struct IslandDestination {
    QString name;
    QString appId;
    static std::optional<IslandDestination> from(const AppInfo &app);
    bool operator==(const IslandDestination &) const = default;
};

/// The controller's snapshot for one render.
struct IslandInput {
    WidgetState state{WidgetState::Idle{}};
    QString lastLiveText;
    bool showCommand = false;
    std::optional<QString> waitLabel;
    std::optional<QDateTime> receiptUntil;
    bool useMyWords = false;
    std::optional<IslandLettersOffer> letters;
    QDateTime now;
};

struct IslandContent {
    IslandShape shape = IslandShape::sliver;
    std::optional<IslandDestination> app;
    std::optional<IslandMark> mark;
    QString text;
    IslandTextStyle style = IslandTextStyle::live;
    std::optional<QString> detail;
    IslandTrailing trailing = IslandTrailing::none;
    std::optional<QString> chip;
    std::optional<QString> clock;
    std::optional<IslandAction> action;
    std::optional<IslandAction> secondary;
    IslandGlow glow = IslandGlow::breathe;
    bool cancellable = false;

    bool operator==(const IslandContent &) const = default;

    static IslandContent make(const IslandInput &input);
    /// "1 picture", "3 pictures", "0 pictures".
    static QString count(qint64 n, const QString &noun);
    /// The short label of a dictation language: "EN", "HIN", "HI", "ES" ...
    static QString languageChip(const QString &language);
    /// Elapsed time as "m:ss"; negative counts as 0.
    static QString clockText(qint64 ms);
};

} // namespace Velto
