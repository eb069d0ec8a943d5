#include "Features/Dictation/Keys/ArmedKey.h"

#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeySensor.h"

namespace Velto {

using Platform::Keys::ChordBinding;

namespace {
// Every key that reports its release is held, a combination (Alt+Space, the
// trigger a portal bound) as much as a single key; only the desktop's
// shortcut, which reports presses alone, is pressed.
bool held(const ArmedKey &a)
{
    return a.mode == ArmedKey::Mode::hold;
}
} // namespace

QString ArmedKey::title(bool anywhere) const
{
    QString words;
    if (bound())
        words = held(*this) ? QStringLiteral("Hold to talk") : QStringLiteral("Press to talk");
    else if (waiting)
        return QStringLiteral("Setting up the dictation key");
    else if (canSetUp)
        return QStringLiteral("No dictation key yet");
    else
        return QStringLiteral("No dictation key in this session");
    return anywhere ? words + QStringLiteral(", in any app") : words;
}

QString ArmedKey::headline() const
{
    // Where the only key to be had is the desktop's shortcut, it is pressed.
    if (mode == Mode::toggle || canSetUp)
        return QStringLiteral("Press a key, talk, press it again, and it types in any app");
    return QStringLiteral("Hold a key, talk, and it types in any app");
}

QString ArmedKey::named() const
{
    return key ? DictationKeys::inSentence(*key) : label;
}

QString ArmedKey::readyLabel() const
{
    if (bound())
        return QStringLiteral("Ready");
    return waiting ? QStringLiteral("Waiting") : QStringLiteral("No key");
}

QString ArmedKey::hint() const
{
    if (!bound())
        return waiting ? QStringLiteral("Waiting for the desktop to bind the dictation key") : missing;
    return (held(*this) ? QStringLiteral("Hold %1 to dictate") : QStringLiteral("Press %1 to dictate")).arg(label);
}

QString ArmedKey::sentence(bool tried) const
{
    if (canSetUp)
        return QStringLiteral("Set up a keyboard shortcut to talk in any app: press it to start, and again to finish.");
    if (!bound())
        return waiting ? QStringLiteral("No key starts dictation yet: the desktop is still binding it.")
                       : QStringLiteral("No key starts dictation in this session yet. ") + missing;
    if (mode == Mode::toggle)
        return QStringLiteral("Press ") + named() + QStringLiteral(", talk, and press it again")
               + (tried ? QStringLiteral(". You just tried it.") : QStringLiteral(", in any app."));
    return QStringLiteral("Hold ") + named()
           + (tried ? QStringLiteral(" and talk. You just tried it.") : QStringLiteral(" and talk, in any app."));
}

QString ArmedKey::keyName() const
{
    return key ? DictationKeys::rawValue(*key) : QString();
}

namespace {
ArmedKey own(DictationKey key)
{
    ArmedKey a;
    a.kind = ArmedKey::Kind::x11;
    a.key = key;
    a.label = DictationKeys::label(key);
    return a;
}

ArmedKey none(QString missing, bool waiting = false)
{
    ArmedKey a;
    a.missing = std::move(missing);
    a.waiting = waiting;
    return a;
}

// What the sensor holds: Velto's own key or the portal's chord, or why none.
ArmedKey fromSensor(const KeySensor *sensor, DictationKey chosen)
{
    if (!sensor)
        return own(chosen);
    if (!sensor->armed()) {
        // Not armed yet (signed out, or dictation switched off): where Velto
        // can watch keys the chosen key is what arming will watch.
        if (sensor->canWatchKeys())
            return own(chosen);
        return none(QStringLiteral("The dictation key is set up once you're signed in and dictation is on."));
    }
    if (sensor->holdMode())
        return own(sensor->key().value_or(chosen));
    const std::optional<ChordBinding> chord = sensor->chordBinding();
    const auto noChord = [sensor] {
        if (sensor->canWatchKeys())
            return none(QStringLiteral("Velto couldn't watch any key in this session, nor bind one of its own: "
                                       "check that no other app holds the dictation key, then sign out and in again."));
        return none(QStringLiteral("This desktop lets apps bind no global key: sign in to an X11 (Xorg) session "
                                   "to dictate with a key."));
    };
    if (!chord)
        return noChord();
    switch (chord->state) {
    case ChordBinding::State::waiting: return none({}, true);
    case ChordBinding::State::unbound:
        return none(QStringLiteral("The desktop bound no key to Velto's \"Dictate\" shortcut: give it one in the "
                                   "desktop's keyboard shortcuts settings."));
    case ChordBinding::State::unavailable: return noChord();
    case ChordBinding::State::bound: break;
    }
    if (chord->label.isEmpty())
        return own(DictationKey::altSpace);
    ArmedKey a;
    a.kind = ArmedKey::Kind::portal;
    a.label = chord->label;
    return a;
}
} // namespace

ArmedKey armedKeyOf(const KeySensor *sensor, DictationKey chosen, const DictationShortcut *shortcut)
{
    ArmedKey a = fromSensor(sensor, chosen);
    // A key Velto holds, or one the desktop is still binding, comes first:
    // the desktop's shortcut is only for where neither can be.
    if (a.bound() || a.waiting || !shortcut)
        return a;
    if (shortcut->bound()) {
        ArmedKey s;
        s.kind = ArmedKey::Kind::desktopShortcut;
        s.mode = ArmedKey::Mode::toggle;
        s.label = shortcut->label();
        return s;
    }
    if (shortcut->offered()) {
        a.canSetUp = true;
        a.missing = DictationShortcut::offerText();
    }
    return a;
}

} // namespace Velto
