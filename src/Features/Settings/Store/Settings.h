#pragma once

#include "Models/Dictation/DictationKey.h"
#include "Models/Dictation/DictationLanguages.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace Velto {

class OutputRuleStore;
namespace Platform {
class Autostart;
class TrayHost;
class UserDefaults;
} // namespace Platform

/// The user's preferences, each kept under its own user-defaults key. Keys
/// are read once, at construction. Every set writes its key, even when the
/// value is unchanged; observers are told only of real changes.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool noticeCalls READ noticeCalls WRITE setNoticeCalls NOTIFY noticeCallsChanged)
    Q_PROPERTY(bool recordWithoutAsking READ recordWithoutAsking WRITE setRecordWithoutAsking NOTIFY
                   recordWithoutAskingChanged)
    Q_PROPERTY(bool stopWhenCallEnds READ stopWhenCallEnds WRITE setStopWhenCallEnds NOTIFY stopWhenCallEndsChanged)
    Q_PROPERTY(
        int silenceStopMinutes READ silenceStopMinutes WRITE setSilenceStopMinutes NOTIFY silenceStopMinutesChanged)
    Q_PROPERTY(bool hideMeetingPanels READ hideMeetingPanels WRITE setHideMeetingPanels NOTIFY hideMeetingPanelsChanged)
    Q_PROPERTY(QString dictationKeyName READ dictationKeyName WRITE setDictationKeyName NOTIFY dictationKeyChanged)
    Q_PROPERTY(bool handsFree READ handsFree WRITE setHandsFree NOTIFY handsFreeChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool dictationHindi READ dictationHindi WRITE setDictationHindi NOTIFY dictationHindiChanged)
    Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY soundsChanged)
    Q_PROPERTY(bool screenCaptures READ screenCaptures WRITE setScreenCaptures NOTIFY screenCapturesChanged)
    Q_PROPERTY(bool hideCircle READ hideCircle WRITE setHideCircle NOTIFY hideCircleChanged)
    Q_PROPERTY(
        DictationOutput dictationOutput READ dictationOutput WRITE setDictationOutput NOTIFY dictationOutputChanged)
    Q_PROPERTY(int keepDays READ keepDays WRITE setKeepDays NOTIFY keepDaysChanged)
    Q_PROPERTY(bool keepRunning READ keepRunning WRITE setKeepRunning NOTIFY keepRunningChanged)
    /// Whether the desktop shows tray icons; without one closing the window
    /// quits, whatever keepRunning says.
    Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayShownChanged)
    /// What "Keep running when closed" says beside it; empty with a tray.
    Q_PROPERTY(QString keepRunningNote READ keepRunningNote NOTIFY trayShownChanged)
    Q_PROPERTY(bool spotterOn READ spotterOn WRITE setSpotterOn NOTIFY spotterOnChanged)
    Q_PROPERTY(bool spotterScreen READ spotterScreen WRITE setSpotterScreen NOTIFY spotterScreenChanged)
    Q_PROPERTY(bool spotterAutoAnswer READ spotterAutoAnswer WRITE setSpotterAutoAnswer NOTIFY spotterAutoAnswerChanged)
    Q_PROPERTY(bool spotterKeepNote READ spotterKeepNote WRITE setSpotterKeepNote NOTIFY spotterKeepNoteChanged)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY autoUpdateChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(CallMode callMode READ callMode WRITE setCallMode NOTIFY callModeChanged)
    Q_PROPERTY(QString launchAtLoginError READ launchAtLoginErrorText NOTIFY launchAtLoginErrorChanged)
public:
    /// How calls are handled, as the Meetings pane offers it.
    enum class CallMode { ask, autoRecord, off };
    Q_ENUM(CallMode)
    /// What dictation types: the draft at once, the cloud text, or the cloud text cleaned up.
    enum class DictationOutput { instant, accurate, polished };
    Q_ENUM(DictationOutput)

    static QString rawValue(CallMode mode);       ///< "Ask first", "Automatically", "Off"
    static QString rawValue(DictationOutput out); ///< "Instant", "Accurate", "Polished"
    static std::optional<DictationOutput> dictationOutputFromRaw(const QString &raw);

    Settings(Platform::UserDefaults *store, Platform::Autostart *autostart, QObject *parent = nullptr);
    ~Settings() override;

    bool noticeCalls() const { return m_noticeCalls; }
    bool recordWithoutAsking() const { return m_recordWithoutAsking; }
    bool stopWhenCallEnds() const { return m_stopWhenCallEnds; }
    int silenceStopMinutes() const { return m_silenceStopMinutes; }
    bool hideMeetingPanels() const { return m_hideMeetingPanels; }
    DictationKey dictationKey() const { return m_dictationKey; }
    QString dictationKeyName() const { return DictationKeys::rawValue(m_dictationKey); }
    bool handsFree() const { return m_handsFree; }
    QString language() const { return m_language; }
    DictationLanguages::Writing dictationWriting() const { return m_dictationWriting; }
    bool dictationHindi() const { return m_dictationHindi; }
    DictationLanguages::Letters dictationArabicLetters() const { return m_dictationArabicLetters; }
    OutputRuleStore *rules() const { return m_rules.get(); }
    bool sounds() const { return m_sounds; }
    bool screenCaptures() const { return m_screenCaptures; }
    bool hideCircle() const { return m_hideCircle; }
    DictationOutput dictationOutput() const { return m_dictationOutput; }
    int keepDays() const { return m_keepDays; }
    bool keepRunning() const { return m_keepRunning; }
    /// Without a tray host given, the tray counts as shown.
    bool trayShown() const;
    QString keepRunningNote() const;
    /// What closing the last window does: true leaves the app running in
    /// the tray, false quits.
    bool keepsRunningWhenClosed() const { return m_keepRunning && trayShown(); }
    /// The desktop's tray host, followed from now on (not owned).
    void setTrayHost(Platform::TrayHost *tray);
    bool spotterOn() const { return m_spotterOn; }
    bool spotterScreen() const { return m_spotterScreen; }
    bool spotterAutoAnswer() const { return m_spotterAutoAnswer; }
    bool spotterKeepNote() const { return m_spotterKeepNote; }
    bool autoUpdate() const { return m_autoUpdate; }
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    std::optional<QString> launchAtLoginError() const { return m_launchAtLoginError; }
    QString launchAtLoginErrorText() const { return m_launchAtLoginError.value_or(QString()); }

    void setNoticeCalls(bool value);
    void setRecordWithoutAsking(bool value);
    void setStopWhenCallEnds(bool value);
    void setSilenceStopMinutes(int value);
    void setHideMeetingPanels(bool value);
    void setDictationKey(DictationKey value);
    void setDictationKeyName(const QString &raw);
    /// The key dictation uses while the user has chosen none (it follows
    /// the keyboard layout); a chosen key stays.
    void setDefaultDictationKey(DictationKey value);
    void setHandsFree(bool value);
    void setLanguage(const QString &value);
    void setDictationWriting(DictationLanguages::Writing value);
    void setDictationHindi(bool value);
    void setDictationArabicLetters(DictationLanguages::Letters value);
    void setSounds(bool value);
    void setScreenCaptures(bool value);
    void setHideCircle(bool value);
    void setDictationOutput(DictationOutput value);
    void setKeepDays(int value);
    void setKeepRunning(bool value);
    void setSpotterOn(bool value);
    void setSpotterScreen(bool value);
    void setSpotterAutoAnswer(bool value);
    void setSpotterKeepNote(bool value);
    void setAutoUpdate(bool value);
    void setSidebarCollapsed(bool value);
    void setLaunchAtLoginError(std::optional<QString> value);

    /// The dictation languages the three language settings make.
    DictationLanguages::Selection languageChoice() const;
    DictationLanguages::Speaks dictationSpeaks() const;
    void setDictationSpeaks(DictationLanguages::Speaks value);
    CallMode callMode() const;
    void setCallMode(CallMode mode);

    /// Starts the app at login (or stops doing so); a refusal is kept in
    /// launchAtLoginError.
    Q_INVOKABLE void setLaunchAtLogin(bool on);

signals:
    void noticeCallsChanged();
    void recordWithoutAskingChanged();
    void stopWhenCallEndsChanged();
    void silenceStopMinutesChanged();
    void hideMeetingPanelsChanged();
    void dictationKeyChanged();
    void handsFreeChanged();
    void languageChanged();
    void dictationWritingChanged();
    void dictationHindiChanged();
    void dictationArabicLettersChanged();
    void soundsChanged();
    void screenCapturesChanged();
    void hideCircleChanged();
    /// Either hiding setting was set, changed or not: the screen-share
    /// switches are applied again (ScreenShareSettings).
    void screenShareSet();
    void dictationOutputChanged();
    void keepDaysChanged();
    void keepRunningChanged();
    void trayShownChanged();
    void spotterOnChanged();
    void spotterScreenChanged();
    void spotterAutoAnswerChanged();
    void spotterKeepNoteChanged();
    void autoUpdateChanged();
    void sidebarCollapsedChanged();
    void callModeChanged();
    void launchAtLoginErrorChanged();

private:
    void write(const QString &key, bool value);
    void write(const QString &key, int value);
    void write(const QString &key, const QString &value);
    void followLanguage();

    QPointer<Platform::UserDefaults> m_store;
    Platform::Autostart *m_autostart;
    QPointer<Platform::TrayHost> m_tray;
    bool m_noticeCalls = true;
    bool m_recordWithoutAsking = false;
    bool m_stopWhenCallEnds = true;
    int m_silenceStopMinutes = 5;
    bool m_hideMeetingPanels = true;
    DictationKey m_dictationKey = DictationKeys::platformDefault();
    bool m_dictationKeyChosen = false;
    bool m_handsFree = false;
    QString m_language;
    DictationLanguages::Writing m_dictationWriting = DictationLanguages::Writing::latin;
    bool m_dictationHindi = false;
    DictationLanguages::Letters m_dictationArabicLetters = DictationLanguages::Letters::native;
    std::unique_ptr<OutputRuleStore> m_rules;
    bool m_sounds = true;
    bool m_screenCaptures = true;
    bool m_hideCircle = true;
    DictationOutput m_dictationOutput = DictationOutput::polished;
    int m_keepDays = 7;
    bool m_keepRunning = true;
    bool m_spotterOn = true;
    bool m_spotterScreen = true;
    bool m_spotterAutoAnswer = false;
    bool m_spotterKeepNote = false;
    bool m_autoUpdate = true;
    bool m_sidebarCollapsed = false;
    std::optional<QString> m_launchAtLoginError;
};

} // namespace Velto
