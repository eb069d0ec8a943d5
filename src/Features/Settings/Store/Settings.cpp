/*
 * Holds the app's preferences in memory, loaded from the key-value store by the constructor and
 * written back by the setters. A typical setter assigns the member, writes the key even when
 * nothing changed, then emits its signal only on a real difference, so listeners already read the
 * new value. The call mode and the spoken language are derived from pairs of stored settings.
 * Older keys serve as fallbacks where a newer one is missing or unreadable.
 */
#include "Features/Settings/Store/Settings.h"

#include "Models/Dictation/OutputRuleStore.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/Tray/TrayHost.h"
#include "Platform/UserDefaults.h"

namespace Velto {

using namespace DictationLanguages;

namespace {

// Keys whose default is true (or a number) count only when they hold that
// kind; keys whose default is false use the store's Boolean reading.
bool readTrueDefault(const Platform::UserDefaults &d, const QString &key)
{
    const auto v = d.object(key);
    // A missing key or a value of another kind, such as the number 0, falls through to true; only
    // a stored false turns the setting off.
    if (v)
        if (const bool *b = std::get_if<bool>(&*v))
            return *b;
    return true;
}

int readInt(const Platform::UserDefaults &d, const QString &key, int fallback)
{
    const auto v = d.object(key);
    if (v)
        if (const qint64 *i = std::get_if<qint64>(&*v))
            return int(*i);
    return fallback;
}

// Keeps a stored false apart from no Boolean at all, so the constructor turns to older keys only
// in the second case.
std::optional<bool> readBool(const Platform::UserDefaults &d, const QString &key)
{
    const auto v = d.object(key);
    if (v)
        if (const bool *b = std::get_if<bool>(&*v))
            return *b;
    return std::nullopt;
}

// Works out the writing from the older language list and script map. Native needs "hi" in the list
// and no "latin" script for it: "en" and "hi" with no map give native, the same list with hi set
// to latin gives latin, and no list at all gives latin.
Writing migrateWriting(const Platform::UserDefaults &d)
{
    const auto codes = d.stringListValue(QStringLiteral("dictationLanguages"));
    const auto scripts = d.stringMapValue(QStringLiteral("dictationScripts"));
    const bool hindiLatin = scripts && scripts->value(QStringLiteral("hi")) == u"latin";
    if (codes && codes->contains(QStringLiteral("hi")) && !hindiLatin)
        return Writing::native;
    return Writing::latin;
}

// Stores the value and tells whether it differed. The comparison has to come before the
// assignment, or the setters would see no change and stay silent.
template <typename T>
bool assign(T &member, const T &value)
{
    const bool changed = !(member == value);
    member = value;
    return changed;
}

} // namespace

QString Settings::rawValue(CallMode mode)
{
    switch (mode) {
    case CallMode::ask: return QStringLiteral("Ask first");
    case CallMode::autoRecord: return QStringLiteral("Automatically");
    case CallMode::off: return QStringLiteral("Off");
    }
    return {};
}

// These texts are also what setDictationOutput() stores, so rewording one makes saved choices
// unreadable, and the constructor then falls back to "fixGrammar".
QString Settings::rawValue(DictationOutput out)
{
    switch (out) {
    case DictationOutput::instant: return QStringLiteral("Instant");
    case DictationOutput::accurate: return QStringLiteral("Accurate");
    case DictationOutput::polished: return QStringLiteral("Polished");
    }
    return {};
}

std::optional<Settings::DictationOutput> Settings::dictationOutputFromRaw(const QString &raw)
{
    for (auto out : {DictationOutput::instant, DictationOutput::accurate, DictationOutput::polished})
        if (raw == rawValue(out))
            return out;
    return std::nullopt;
}

// Fills the members directly instead of through the setters, so loading emits no change signals
// and writes none of these values back.
Settings::Settings(Platform::UserDefaults *store, Platform::Autostart *autostart, QObject *parent)
    : QObject(parent), m_store(store), m_autostart(autostart), m_rules(std::make_unique<OutputRuleStore>(store))
{
    const Platform::UserDefaults &d = *store;
    m_noticeCalls = readTrueDefault(d, QStringLiteral("noticeCalls"));
    m_recordWithoutAsking = d.boolValue(QStringLiteral("recordWithoutAsking"));
    m_stopWhenCallEnds = readTrueDefault(d, QStringLiteral("stopWhenCallEnds"));
    m_silenceStopMinutes = readInt(d, QStringLiteral("silenceStopMinutes"), 5);
    m_hideMeetingPanels = readTrueDefault(d, QStringLiteral("hideMeetingPanels"));
    const auto chosenKey =
        DictationKeys::fromRawValue(d.stringValue(QStringLiteral("dictationKey")).value_or(QString()));
    // Records whether a recognised key was stored, since setDefaultDictationKey() may replace the
    // platform default but not a stored choice.
    m_dictationKeyChosen = chosenKey.has_value();
    m_dictationKey = chosenKey.value_or(DictationKeys::platformDefault());
    m_handsFree = d.boolValue(QStringLiteral("handsFree"));

    const auto storedWriting = d.stringValue(QStringLiteral("dictationWriting"));
    m_dictationWriting = writingFromRaw(storedWriting.value_or(QString())).value_or(migrateWriting(d));
    // A stored Boolean wins, false included; otherwise hindi() derives it from the raw writing
    // text and the older language list.
    m_dictationHindi = readBool(d, QStringLiteral("dictationHindi"))
                           .value_or(hindi(storedWriting, d.stringListValue(QStringLiteral("dictationLanguages"))));
    m_dictationArabicLetters =
        lettersFromRaw(d.stringValue(QStringLiteral("dictationArabicLetters")).value_or(QString()))
            .value_or(arabicScript(d.stringMapValue(QStringLiteral("dictationScripts"))));

    m_sounds = readTrueDefault(d, QStringLiteral("dictationSounds"));
    m_screenCaptures = readTrueDefault(d, QStringLiteral("screenCaptures"));
    m_hideCircle = readTrueDefault(d, QStringLiteral("hideCircle"));
    // An optional equals false only when it holds false, so without a readable output a stored
    // "fixGrammar" of false gives accurate, while true or a missing key gives polished.
    m_dictationOutput = dictationOutputFromRaw(d.stringValue(QStringLiteral("dictationOutput")).value_or(QString()))
                            .value_or(readBool(d, QStringLiteral("fixGrammar")) == false ? DictationOutput::accurate
                                                                                         : DictationOutput::polished);
    m_keepDays = readInt(d, QStringLiteral("keepDays"), 7);
    m_keepRunning = readTrueDefault(d, QStringLiteral("keepRunning"));
    // The Spotter settings are stored under "cue" keys; the setters use the same names, and
    // changing one side alone would lose saved choices.
    m_spotterOn = readTrueDefault(d, QStringLiteral("cueOn"));
    m_spotterScreen = readTrueDefault(d, QStringLiteral("cueScreen"));
    m_spotterAutoAnswer = d.boolValue(QStringLiteral("cueAutoAnswer"));
    m_spotterKeepNote = d.boolValue(QStringLiteral("cueKeepNote"));
    m_autoUpdate = readTrueDefault(d, QStringLiteral("autoUpdate"));
    m_sidebarCollapsed = d.boolValue(QStringLiteral("sidebarCollapsed"));

    // "dictationLanguage" is written for older readers, never read back.
    m_language = legacyName(automatic(m_dictationWriting, m_dictationHindi, std::nullopt, Letters::native));
}

Settings::~Settings() = default;

void Settings::write(const QString &key, bool value)
{
    if (m_store)
        m_store->set(key, value);
}

void Settings::write(const QString &key, int value)
{
    // Widened to qint64 because readInt() accepts that kind alone; any other would be read back as
    // the fallback.
    if (m_store)
        m_store->set(key, qint64(value));
}

void Settings::write(const QString &key, const QString &value)
{
    if (m_store)
        m_store->set(key, value);
}

void Settings::setNoticeCalls(bool value)
{
    // Taken before the member changes, since callMode() derives from it. With recordWithoutAsking
    // on, turning notices off moves the mode from autoRecord to off, so both signals go out.
    const CallMode before = callMode();
    const bool changed = assign(m_noticeCalls, value);
    write(QStringLiteral("noticeCalls"), value);
    if (changed)
        emit noticeCallsChanged();
    if (callMode() != before)
        emit callModeChanged();
}

void Settings::setRecordWithoutAsking(bool value)
{
    const CallMode before = callMode();
    const bool changed = assign(m_recordWithoutAsking, value);
    write(QStringLiteral("recordWithoutAsking"), value);
    if (changed)
        emit recordWithoutAskingChanged();
    // With notices off the mode stays off whichever way this switch goes, so flipping it then
    // doesn't emit callModeChanged.
    if (callMode() != before)
        emit callModeChanged();
}

void Settings::setStopWhenCallEnds(bool value)
{
    const bool changed = assign(m_stopWhenCallEnds, value);
    write(QStringLiteral("stopWhenCallEnds"), value);
    if (changed)
        emit stopWhenCallEndsChanged();
}

void Settings::setSilenceStopMinutes(int value)
{
    const bool changed = assign(m_silenceStopMinutes, value);
    write(QStringLiteral("silenceStopMinutes"), value);
    if (changed)
        emit silenceStopMinutesChanged();
}

void Settings::setHideMeetingPanels(bool value)
{
    const bool changed = assign(m_hideMeetingPanels, value);
    write(QStringLiteral("hideMeetingPanels"), value);
    if (changed)
        emit hideMeetingPanelsChanged();
    // Comes after the member is set, because ScreenShareSettings answers by reading both hiding
    // settings back.
    emit screenShareSet();
}

void Settings::setDictationKey(DictationKey value)
{
    // Set even when the value equals the current key, so picking the present default pins it
    // against setDefaultDictationKey().
    m_dictationKeyChosen = true;
    const bool changed = assign(m_dictationKey, value);
    write(QStringLiteral("dictationKey"), DictationKeys::rawValue(value));
    if (changed)
        emit dictationKeyChanged();
}

// Changes the key in memory only and leaves the chosen flag alone, so a later default can still
// replace this one.
void Settings::setDefaultDictationKey(DictationKey value)
{
    if (m_dictationKeyChosen)
        return;
    if (assign(m_dictationKey, value))
        emit dictationKeyChanged();
}

void Settings::setDictationKeyName(const QString &raw)
{
    if (const auto key = DictationKeys::fromRawValue(raw))
        setDictationKey(*key);
}

void Settings::setHandsFree(bool value)
{
    const bool changed = assign(m_handsFree, value);
    write(QStringLiteral("handsFree"), value);
    if (changed)
        emit handsFreeChanged();
}

void Settings::setLanguage(const QString &value)
{
    const bool changed = assign(m_language, value);
    write(QStringLiteral("dictationLanguage"), value);
    if (changed)
        emit languageChanged();
}

// Brings the legacy name in line with the current language settings. It reads the members, so the
// setters call it after assigning; when the name stays the same, nothing is written or emitted.
void Settings::followLanguage()
{
    const QString name = legacyName(languageChoice());
    if (name != m_language)
        setLanguage(name);
}

void Settings::setDictationWriting(Writing value)
{
    const bool changed = assign(m_dictationWriting, value);
    // Qualified because inside this class a plain rawValue finds Settings::rawValue, which hides
    // the namespace's functions.
    write(QStringLiteral("dictationWriting"), DictationLanguages::rawValue(value));
    if (changed)
        emit dictationWritingChanged();
    followLanguage();
}

void Settings::setDictationHindi(bool value)
{
    const bool changed = assign(m_dictationHindi, value);
    write(QStringLiteral("dictationHindi"), value);
    if (changed)
        emit dictationHindiChanged();
    followLanguage();
}

void Settings::setDictationArabicLetters(Letters value)
{
    const bool changed = assign(m_dictationArabicLetters, value);
    write(QStringLiteral("dictationArabicLetters"), DictationLanguages::rawValue(value));
    if (changed)
        emit dictationArabicLettersChanged();
}

void Settings::setSounds(bool value)
{
    const bool changed = assign(m_sounds, value);
    write(QStringLiteral("dictationSounds"), value);
    if (changed)
        emit soundsChanged();
}

void Settings::setScreenCaptures(bool value)
{
    const bool changed = assign(m_screenCaptures, value);
    write(QStringLiteral("screenCaptures"), value);
    if (changed)
        emit screenCapturesChanged();
}

void Settings::setHideCircle(bool value)
{
    const bool changed = assign(m_hideCircle, value);
    write(QStringLiteral("hideCircle"), value);
    if (changed)
        emit hideCircleChanged();
    emit screenShareSet();
}

void Settings::setDictationOutput(DictationOutput value)
{
    const bool changed = assign(m_dictationOutput, value);
    write(QStringLiteral("dictationOutput"), rawValue(value));
    if (changed)
        emit dictationOutputChanged();
}

void Settings::setKeepDays(int value)
{
    const bool changed = assign(m_keepDays, value);
    write(QStringLiteral("keepDays"), value);
    if (changed)
        emit keepDaysChanged();
}

void Settings::setKeepRunning(bool value)
{
    const bool changed = assign(m_keepRunning, value);
    write(QStringLiteral("keepRunning"), value);
    if (changed)
        emit keepRunningChanged();
}

bool Settings::trayShown() const
{
    // With no tray host set, a tray is assumed, so keepRunningNote() stays empty until a host
    // reports that none is present.
    return !m_tray || m_tray->present();
}

QString Settings::keepRunningNote() const
{
    if (trayShown())
        return {};
    return QStringLiteral("This desktop shows no tray icons, so closing the window quits Velto.");
}

void Settings::setTrayHost(Platform::TrayHost *tray)
{
    if (m_tray == tray)
        return;
    // Taken before the swap for the comparison below: going from no host to one with a tray leaves
    // trayShown() true and emits nothing, while a host without one emits.
    const bool before = trayShown();
    if (m_tray)
        disconnect(m_tray, nullptr, this, nullptr);
    m_tray = tray;
    if (tray)
        connect(tray, &Platform::TrayHost::presentChanged, this, &Settings::trayShownChanged);
    if (trayShown() != before)
        emit trayShownChanged();
}

void Settings::setSpotterOn(bool value)
{
    const bool changed = assign(m_spotterOn, value);
    write(QStringLiteral("cueOn"), value);
    if (changed)
        emit spotterOnChanged();
}

void Settings::setSpotterScreen(bool value)
{
    const bool changed = assign(m_spotterScreen, value);
    write(QStringLiteral("cueScreen"), value);
    if (changed)
        emit spotterScreenChanged();
}

void Settings::setSpotterAutoAnswer(bool value)
{
    const bool changed = assign(m_spotterAutoAnswer, value);
    write(QStringLiteral("cueAutoAnswer"), value);
    if (changed)
        emit spotterAutoAnswerChanged();
}

void Settings::setSpotterKeepNote(bool value)
{
    const bool changed = assign(m_spotterKeepNote, value);
    write(QStringLiteral("cueKeepNote"), value);
    if (changed)
        emit spotterKeepNoteChanged();
}

void Settings::setAutoUpdate(bool value)
{
    const bool changed = assign(m_autoUpdate, value);
    write(QStringLiteral("autoUpdate"), value);
    if (changed)
        emit autoUpdateChanged();
}

void Settings::setSidebarCollapsed(bool value)
{
    const bool changed = assign(m_sidebarCollapsed, value);
    write(QStringLiteral("sidebarCollapsed"), value);
    if (changed)
        emit sidebarCollapsedChanged();
}

// Kept in memory only; nullopt means no error, and setting the same text again emits nothing.
void Settings::setLaunchAtLoginError(std::optional<QString> value)
{
    if (assign(m_launchAtLoginError, value))
        emit launchAtLoginErrorChanged();
}

Selection Settings::languageChoice() const
{
    return automatic(m_dictationWriting, m_dictationHindi, std::nullopt, m_dictationArabicLetters);
}

// Hindi decides first: without it the answer is english even when the writing is native. With it,
// native writing gives hindi and latin gives hinglish.
Speaks Settings::dictationSpeaks() const
{
    if (!m_dictationHindi)
        return Speaks::english;
    return m_dictationWriting == Writing::native ? Speaks::hindi : Speaks::hinglish;
}

// Splits the choice back into the two stored settings, and english leaves the writing untouched.
// The writing goes first: from english with native writing to hinglish, the reverse order would
// pass through hindi on the way.
void Settings::setDictationSpeaks(Speaks value)
{
    if (value == Speaks::hinglish)
        setDictationWriting(Writing::latin);
    else if (value == Speaks::hindi)
        setDictationWriting(Writing::native);
    setDictationHindi(value != Speaks::english);
}

Settings::CallMode Settings::callMode() const
{
    if (!m_noticeCalls)
        return CallMode::off;
    return m_recordWithoutAsking ? CallMode::autoRecord : CallMode::ask;
}

// Each setter compares the mode on its own: going from off to autoRecord with recordWithoutAsking
// off passes through ask, so callModeChanged is emitted twice. Choosing off also clears
// recordWithoutAsking.
void Settings::setCallMode(CallMode mode)
{
    setNoticeCalls(mode != CallMode::off);
    setRecordWithoutAsking(mode == CallMode::autoRecord);
}

void Settings::setLaunchAtLogin(bool on)
{
    if (!m_autostart)
        return;
    // Either call gives back a reason when refused and nothing on success, so a success clears the
    // error left by an earlier try. The choice itself isn't written to the settings store here.
    const auto refusal = on ? m_autostart->enable() : m_autostart->disable();
    if (refusal)
        setLaunchAtLoginError(QStringLiteral("Linux didn't allow that: ") + *refusal);
    else
        setLaunchAtLoginError(std::nullopt);
}

} // namespace Velto

#include "moc_Settings.cpp"
