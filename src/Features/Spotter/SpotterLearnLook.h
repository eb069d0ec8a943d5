#pragma once

#include "Features/Spotter/SpotterLearnFlow.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// What the guided tour's card shows for a tour (or none), decided here so
/// the view only draws it.
struct SpotterLearnLook {
    /// A progress mark: the current step's is wide.
    enum class Mark { passed, current, toCome };
    enum class Cue { none, key, done };
    enum class Main { next, finish };

    /// Labels of the toggle, ask and listen shortcuts as the user has them,
    /// empty where no key reaches Spotter.
    struct Labels {
        QString toggle;
        QString ask;
        QString listen;
        SpotterLearnFlow::KeyHolder holder = SpotterLearnFlow::KeyHolder::velto;
    };

    /// False: no tour runs and the card draws nothing.
    bool shown = false;
    QList<Mark> marks;
    QString title;
    QString body;
    /// Identities of the texts: a changed text replaces the old one.
    QString titleKey;
    QString bodyKey;
    Cue cue = Cue::none;
    QString press;   ///< the key cap, with Cue::key
    QString caption; ///< beside the key cap or the check mark
    bool back = false;
    QString mainTitle;
    bool mainPrimary = true;
    int mainMinWidth = -1; ///< negative: no minimum
    Main main = Main::next;
    /// The step boxes of the hide-and-show and move steps, and how many of
    /// them, from the first, are done; no boxes on other steps.
    QStringList boxes;
    int boxesDone = 0;

    bool operator==(const SpotterLearnLook &) const = default;

    /// A feature tile of the welcome step.
    struct Tile {
        QString symbol;
        QString title;
        QString subtitle;
        bool operator==(const Tile &) const = default;
    };
    static QList<Tile> welcomeTiles();

    static SpotterLearnLook of(const std::optional<SpotterLearnFlow> &flow, const Labels &labels);
};

} // namespace Velto
