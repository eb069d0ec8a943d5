/*
 * Derives the voice step's texts and flags on each read from the key picker, the settings, the
 * armed key and the HUD's state, and re-emits those sources' signals as one changed(). Between
 * show() and leave() it also reacts: it arms or removes the in-window key watcher, notes new
 * dictation results, and copies words that did not land into the box. show() sets the baseline and
 * arms the key before connecting these reactions, and leave() cuts them before stopping the
 * picker. Result handling fills m_boxed, which settleIsland() uses up when the HUD next reports a
 * refusal.
 */
#include "Features/Onboarding/VoiceStepModel.h"

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Onboarding/OnboardingSteps.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Apps/AppAliases.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace Velto {

// settings and pickers must not be null, since both are dereferenced here; widget, sensor and
// shortcut may be. The picker and the local hold are built from m_deps, so m_deps has to stay
// declared before them in the class.
VoiceStepModel::VoiceStepModel(VoiceStepDeps deps, std::function<void()> next, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_next(std::move(next)),
      m_picker(std::make_unique<KeyPicker>(*m_deps.pickers)), m_localHold(m_deps.pickers->monitor())
{
    // What the screen shows follows these from the start; the reactions
    // that act wait for show().
    connect(m_picker.get(), &KeyPicker::recordingChanged, this, &VoiceStepModel::changed);
    connect(m_picker.get(), &KeyPicker::hintChanged, this, &VoiceStepModel::changed);
    connect(m_deps.settings, &Settings::dictationKeyChanged, this, &VoiceStepModel::changed);
    if (m_deps.widget)
        connect(m_deps.widget, &DictationWidget::stateChanged, this, &VoiceStepModel::changed);
    if (m_deps.sensor) {
        connect(m_deps.sensor, &KeySensor::globalKeysAllowedChanged, this, &VoiceStepModel::changed);
        // The portal's binding comes and goes with the mode's signal.
        connect(m_deps.sensor, &KeySensor::holdModeChanged, this, &VoiceStepModel::changed);
    }
    if (m_deps.shortcut)
        connect(m_deps.shortcut, &DictationShortcut::changed, this, &VoiceStepModel::changed);
}

VoiceStepModel::~VoiceStepModel()
{
    // Covers a step destroyed while still on screen: the reactions capture this and must be gone
    // before the members they use.
    leave();
}

ArmedKey VoiceStepModel::armed() const
{
    // Worked out anew on every call, never cached. The texts therefore stay right only because the
    // constructor forwards changes of the sensor, the setting and the shortcut to changed().
    return armedKeyOf(m_deps.sensor, m_deps.settings->dictationKey(), m_deps.shortcut);
}

QString VoiceStepModel::keyName() const
{
    const ArmedKey key = armed();
    // While a key is being picked, or none is bound, the keycap shows the saved choice rather than
    // the armed key.
    if (recording() || !key.bound())
        return DictationKeys::rawValue(m_deps.settings->dictationKey());
    return key.keyName();
}

QString VoiceStepModel::keyLegend() const
{
    const ArmedKey key = armed();
    return !recording() && key.bound() && !key.key ? key.label : QString();
}

QString VoiceStepModel::keyLabel() const
{
    const ArmedKey key = armed();
    return key.bound() ? key.named() : OnboardingSteps::keyLabel(m_deps.settings->dictationKey());
}

bool VoiceStepModel::recording() const
{
    return m_picker->recording();
}

QString VoiceStepModel::subtitle() const
{
    // Names the saved key, not the armed one, because Esc leaves the setting as it is.
    if (recording())
        return QStringLiteral("Press the key you want to hold. Esc keeps ")
               + OnboardingSteps::keyLabel(m_deps.settings->dictationKey()) + QLatin1Char('.');
    const ArmedKey key = armed();
    if (!key.bound())
        return QStringLiteral("Hold ") + keyLabel()
               + QStringLiteral(" in this window and talk. Let go and it's typed.");
    if (key.mode == ArmedKey::Mode::toggle)
        return QStringLiteral("Press ") + keyLabel() + QStringLiteral(", talk, and press it again. Then it's typed.");
    return QStringLiteral("Hold ") + keyLabel() + QStringLiteral(" and talk. Let go and it's typed.");
}

bool VoiceStepModel::held() const
{
    if (!m_deps.widget)
        return false;
    const WidgetState &state = m_deps.widget->state();
    // Finishing counts too, so this stays true after the key is let go until the HUD moves on.
    return state.is<WidgetState::Armed>() || state.is<WidgetState::Listening>() || state.is<WidgetState::Finishing>();
}

// The first match wins: picker hint, then the outcome the HUD shows, then a missing key binding,
// then the general line once the box has text, then the invitation to try. HUD states with no
// branch here, such as Listening, fall through to the later checks.
QString VoiceStepModel::footnote() const
{
    static const QString anyApp = QStringLiteral("Works in any app you can type in.");
    if (recording())
        return m_picker->hint().isEmpty() ? pickerNote : m_picker->hint();
    if (m_deps.widget) {
        const WidgetState &state = m_deps.widget->state();
        if (const auto *done = state.as<WidgetState::Done>())
            return QString::number(done->info.words) + QStringLiteral(" words. ") + anyApp;
        if (const auto *notTyped = state.as<WidgetState::NotTyped>()) {
            if (notTyped->reason != NotTypedReason::needsPermission)
                return QStringLiteral("Your words show here. ") + anyApp;
            switch (notTyped->block) {
            // Leaves the switch for the Accessibility text below it; the other cases return their
            // own.
            case TypingBlock::accessibility: break;
            case TypingBlock::keyboardNotLent:
                return QStringLiteral("Velto can't type yet: your desktop hasn't lent its keyboard. Allow it when "
                                      "your desktop asks.");
            case TypingBlock::keyboardDeclined:
                return QStringLiteral("Velto can't type yet: you declined the desktop's request. Ask again on the "
                                      "Dictation page.");
            case TypingBlock::portalFailing:
                return QStringLiteral("Velto can't type yet: the desktop's typing service failed. Ask again on the "
                                      "Dictation page.");
            case TypingBlock::noPortal:
                return QStringLiteral("This desktop lends Velto no keyboard, so your words show here.");
            }
            return QStringLiteral("Velto can't type yet. Allow Accessibility in the previous step to type into any "
                                  "app.");
        }
        if (const auto *error = state.as<WidgetState::Error>())
            return error->message;
        if (state.is<WidgetState::Empty>())
            return armed().mode == ArmedKey::Mode::toggle ? QStringLiteral("Nothing heard. Press ") + keyLabel()
                                                                + QStringLiteral(", talk, and press it again.")
                                                          : QStringLiteral("Nothing heard. Hold ") + keyLabel()
                                                                + QStringLiteral(" a moment longer and talk.");
        if (state.is<WidgetState::Secure>())
            return QStringLiteral("That was a password field. Try here.");
    }
    // No key works outside the app yet: the words land in the box, and the
    // note says what is missing.
    if (const ArmedKey key = armed(); !key.bound())
        return key.waiting ? QStringLiteral("Your words show here while the desktop binds the dictation key.")
                           : QStringLiteral("Your words show here. ") + key.missing;
    if (!m_typed.isEmpty())
        return anyApp;
    if (armed().mode == ArmedKey::Mode::toggle)
        return QStringLiteral("Press ") + keyLabel() + QStringLiteral(" now to try it.");
    return QStringLiteral("Hold ") + keyLabel() + QStringLiteral(" now to try it.");
}

void VoiceStepModel::setTyped(const QString &typed)
{
    // An unchanged value emits nothing, so a text field writing back what it has just read starts
    // no loop of signals.
    if (m_typed == typed)
        return;
    m_typed = typed;
    emit changed();
}

void VoiceStepModel::show()
{
    if (m_shown)
        return;
    m_shown = true;
    // Taken before dictation is armed, so a result from before the step came on screen counts as
    // seen and is neither copied into the box nor counted as a try.
    m_lastSeen = m_deps.lastResult ? m_deps.lastResult() : std::nullopt;
    m_wasRecording = recording();
    if (m_deps.start)
        m_deps.start();
    // Runs after start() because the reactions are not connected yet: a binding that start()
    // changes at once would otherwise go unnoticed.
    armLocalHold();

    m_follow = std::make_unique<QObject>();
    QObject *follow = m_follow.get();
    if (m_deps.sensor)
        connect(m_deps.sensor, &KeySensor::holdModeChanged, follow, [this] { armLocalHold(); });
    if (m_deps.shortcut)
        connect(m_deps.shortcut, &DictationShortcut::changed, follow, [this] { armLocalHold(); });
    connect(m_picker.get(), &KeyPicker::recordingChanged, follow, [this] {
        const bool now = recording();
        // Starting to record keeps the watcher for the old key; ending rebuilds it.
        if (m_wasRecording && !now)
            armLocalHold();
        m_wasRecording = now;
    });
    connect(m_deps.settings, &Settings::dictationKeyChanged, follow, [this] { armLocalHold(); });
    if (m_deps.watchResults) {
        m_deps.watchResults(follow, [this] {
            const auto now = m_deps.lastResult ? m_deps.lastResult() : std::nullopt;
            // The watch may fire without a new result; equal values stop here, before they can
            // clear m_localPress.
            if (now == m_lastSeen)
                return;
            m_lastSeen = now;
            // A press of the in-window key marks the next result as local. For example, five words
            // from such a press leave m_tried false and clear the mark; five more from the armed
            // key then set it.
            if (now && now->words > 0 && !m_localPress)
                m_tried = true;
            m_localPress = false;
            take(now);
        });
        // Registered after the results' watch, so the box has the words
        // before the island is put right.
        if (m_deps.widget)
            connect(m_deps.widget, &DictationWidget::stateChanged, follow, [this] { settleIsland(); });
    }
}

void VoiceStepModel::leave()
{
    // Goes first: stopping the picker can end a recording, and the reaction to that would install
    // the watcher again after it was removed.
    m_follow.reset();
    m_shown = false;
    m_localHold.remove();
    m_picker->stop();
}

void VoiceStepModel::armLocalHold()
{
    // Every call starts from no watcher, so repeated signals never stack two, and a changed key
    // replaces the old one.
    m_localHold.remove();
    // A bound key works in the app's windows as everywhere; only while none
    // is (or no sensor watches keys at all) does the chosen key stand in,
    // inside them.
    if (recording() || (m_deps.sensor && armed().bound()))
        return;
    m_localHold.install(m_deps.settings->dictationKey(), [this](bool down) {
        // Only the down edge marks the press; both edges go on to dictation.
        if (down)
            m_localPress = true;
        if (m_deps.handle)
            m_deps.handle(down);
    });
}

void VoiceStepModel::changeKey()
{
    Settings *settings = m_deps.settings;
    // Saving the setting is enough: its change signal refreshes the texts and, while the step is
    // shown, re-arms the watcher.
    m_picker->start([settings](DictationKey key) { settings->setDictationKey(key); });
}

void VoiceStepModel::cancelKey()
{
    m_picker->stop();
}

bool VoiceStepModel::proceed()
{
    if (recording())
        return false;
    if (m_next)
        m_next();
    return true;
}

void VoiceStepModel::settleIsland()
{
    // Words that could not be typed into the box landed there all the same
    // (copied in by take()): the island says so instead of "Couldn't type
    // here". Queued: the HUD is in the middle of telling its change.
    if (!m_deps.widget || !m_boxed)
        return;
    const auto *notTyped = m_deps.widget->state().as<WidgetState::NotTyped>();
    if (!notTyped || notTyped->reason != NotTypedReason::refused)
        return;
    const VoiceResult boxed = *m_boxed;
    // Cleared before the queued call, so one boxed result corrects the island once. The Done set
    // below signals a state change again and finds nothing left to do.
    m_boxed.reset();
    QMetaObject::invokeMethod(
        m_deps.widget,
        [widget = QPointer<DictationWidget>(m_deps.widget), boxed] {
            // By the time this runs the HUD may be gone or showing something newer, which must not
            // be overwritten.
            if (!widget || !widget->state().is<WidgetState::NotTyped>())
                return;
            DoneInfo info;
            info.app = AppInfo{QStringLiteral("Velto"), Platform::Apps::ownAppId(),
                               qint32(QCoreApplication::applicationPid())};
            info.words = boxed.words;
            info.text = boxed.text.trimmed();
            widget->set(WidgetState::Done{info});
        },
        Qt::QueuedConnection);
}

void VoiceStepModel::take(const std::optional<VoiceResult> &result)
{
    if (!result || result->landed)
        return;
    // Compares with the last key handled, so the same dictation reported twice is added once, even
    // if the user has since deleted its words.
    if (m_shownKey == result->clientKey)
        return;
    m_shownKey = result->clientKey;
    const QString text = result->text.trimmed();
    if (text.isEmpty())
        return;
    // Set before the next check, because words already in the box still count as shown there for
    // the island.
    m_boxed = result;
    // A plain, case-sensitive substring test: with "say hello there" in the box, "hello" is not
    // added again.
    if (m_typed.contains(text))
        return;
    if (m_typed.isEmpty()) {
        setTyped(text);
        return;
    }
    // Only spaces and tabs are trimmed from the box: its line ends stay.
    qsizetype from = 0;
    qsizetype to = m_typed.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(m_typed.at(from)))
        ++from;
    while (to > from && blank(m_typed.at(to - 1)))
        --to;
    // Joins with exactly one space: "one  " and "two" give "one two", while "one" with a line end
    // keeps it and "two" follows on the new line after a space.
    setTyped(m_typed.mid(from, to - from) + QLatin1Char(' ') + text);
}

} // namespace Velto

#include "moc_VoiceStepModel.cpp"
