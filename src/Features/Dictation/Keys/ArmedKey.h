#pragma once

#include "Models/Dictation/DictationKey.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

class DictationShortcut;
class KeySensor;

/// The one answer to "which key dictates now, and how": every text that
/// names the dictation key (the Dictation page, the settings pane, the
/// island's hint, the first run's last page) is decided from it, so none
/// names a key that isn't bound.
struct ArmedKey {
    enum class Kind {
        none,            ///< nothing bound: `missing` says why and what to do
        x11,             ///< Velto watches or grabs the key itself
        portal,          ///< the desktop's global-shortcuts portal holds it
        desktopShortcut, ///< a keyboard shortcut in the desktop's settings runs Velto
    };
    /// Hold: talk while the key is down (twice for hands-free). Toggle: one
    /// press starts, the next finishes.
    enum class Mode { hold, toggle };

    Kind kind = Kind::none;
    Mode mode = Mode::hold;
    /// The key as users read it: Qt's name of the chosen key, or the
    /// desktop's own words for the trigger it bound ("Alt+Space"). Empty for none.
    QString label;
    /// The chosen key the label names, where Velto itself holds it.
    std::optional<DictationKey> key;
    /// For none: the desktop has not answered yet.
    bool waiting = false;
    /// For none: what is missing and what to do, in one sentence.
    QString missing;
    /// For none: the desktop takes a keyboard shortcut of its own that Velto
    /// can set up with the user's click ("Set up a keyboard shortcut").
    bool canSetUp = false;

    bool bound() const { return kind != Kind::none; }
    /// The key picker's choice is the key that dictates: Velto watches the
    /// chosen key itself, or does in its own windows while none is bound.
    /// False where the desktop holds the key or only its shortcut can be.
    bool pickable() const { return kind == Kind::x11 || (kind == Kind::none && !canSetUp); }

    /// The key card's title: "Hold to talk", "Press to talk", or that no key
    /// is bound; `anywhere` adds ", in any app".
    QString title(bool anywhere) const;
    /// The Dictation page's headline: how a key dictates here, holding it or
    /// pressing it twice.
    QString headline() const;
    /// The bound key inside a sentence ("right Alt", "Alt+Space").
    QString named() const;
    /// The word beside the key card's orb.
    QString readyLabel() const;
    /// The island's hint ("Hold Right Alt to dictate").
    QString hint() const;
    /// The first run's last line about dictation; `tried` when the user
    /// just dictated with the key.
    QString sentence(bool tried) const;
    /// The stored name of the key for the keycap's symbol; empty where the
    /// desktop named the key.
    QString keyName() const;

    friend bool operator==(const ArmedKey &, const ArmedKey &) = default;
};

/// What `sensor` has armed for the `chosen` key. No sensor (dictation is
/// not part of this process) reads as the chosen key. Where the sensor can
/// hold no key, the desktop's `shortcut` (may be null) stands in: bound, it
/// is the key, pressed once to start and again to finish; else it is offered.
ArmedKey armedKeyOf(const KeySensor *sensor, DictationKey chosen, const DictationShortcut *shortcut = nullptr);

} // namespace Velto
