#pragma once

#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Onboarding/LocalHold.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class DictationShortcut;
class DictationWidget;
class KeyPicker;
class KeyPickerActivity;
class KeySensor;
class Settings;

namespace Platform::Keys {
class LocalKeyMonitor;
}

/// The last dictation's result as the voice step reads it.
struct VoiceResult {
    QString clientKey;
    QString text;
    qint64 words = 0;
    bool landed = false;
    bool operator==(const VoiceResult &) const = default;
};

/// What the voice step works with: dictation's key sensor and HUD, and the
/// controller's entry points as callbacks.
struct VoiceStepDeps {
    Settings *settings = nullptr;
    KeySensor *sensor = nullptr;
    /// The desktop's keyboard shortcut, the key where the sensor holds none
    /// (may be null).
    DictationShortcut *shortcut = nullptr;
    DictationWidget *widget = nullptr;
    /// The app's key pickers, whose monitor also carries the in-window key.
    KeyPickerActivity *pickers = nullptr;
    /// Arms dictation (nothing when it is armed).
    std::function<void()> start;
    /// A key edge, as if the sensor had seen it (true: down).
    std::function<void(bool)> handle;
    /// The last finished dictation's result.
    std::function<std::optional<VoiceResult>()> lastResult;
    /// Calls `then` (on `context`) whenever the last result may have changed.
    std::function<void(QObject *context, std::function<void()> then)> watchResults;
};

/// The voice step while it is on screen: the armed key (with a way to pick
/// another where Velto watches it itself), whether it is held now, a text
/// box where dictated words land (words that were not typed are copied into
/// it), and the foot note saying what the last try did. Every text names
/// the key that is armed, as the rest of the app does, and says whether it
/// is held or pressed twice; what a try did comes from dictation's own HUD
/// and result. While no key is bound system-wide the chosen key is watched
/// inside the app's windows instead (LocalHold), and the texts say so.
class VoiceStepModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VoiceStepModel)
    QML_UNCREATABLE("made by the first-run flow")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    /// The key's raw value, for the keycap; empty where the desktop named it.
    Q_PROPERTY(QString keyName READ keyName NOTIFY changed)
    /// The keycap's legend where the desktop named the key; else empty.
    Q_PROPERTY(QString keyLegend READ keyLegend NOTIFY changed)
    /// "Change key" is offered: the picker's choice is the key that dictates.
    Q_PROPERTY(bool canChangeKey READ canChangeKey NOTIFY changed)
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
    Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY changed)
public:
    static QString title() { return QStringLiteral("Try your voice"); }
    static QString placeholder() { return QStringLiteral("Your words land here"); }
    static inline const QString pickerNote = QStringLiteral("Alt or Super (either side), right Ctrl, or Alt Space.");

    VoiceStepModel(VoiceStepDeps deps, std::function<void()> next, QObject *parent = nullptr);
    ~VoiceStepModel() override;

    QString subtitle() const;
    QString keyName() const;
    QString keyLegend() const;
    bool canChangeKey() const { return armed().pickable(); }
    /// The key the step is tried with, as users read it in a sentence:
    /// the armed key ("right Alt", "Alt+Space"), else the one watched in
    /// the app's windows.
    QString keyLabel() const;
    /// The key that dictates now (see ArmedKey).
    ArmedKey armed() const;
    /// The HUD is armed, listening or finishing.
    bool held() const;
    bool recording() const;
    QString footnote() const;
    QString typed() const { return m_typed; }
    void setTyped(const QString &typed);
    /// A dictation with words, started with the armed key (not the one
    /// watched in the app's windows), finished while the step was on screen.
    bool tried() const { return m_tried; }
    const LocalHold &localHold() const { return m_localHold; }
    KeyPicker *picker() const { return m_picker.get(); }

    /// The step came on screen: dictation is armed and the in-window key
    /// watched where needed; from now on changes are followed.
    void show();
    /// The step left the screen: the watcher goes and the picker stops.
    void leave();
    /// "Change key" and "Cancel".
    Q_INVOKABLE void changeKey();
    Q_INVOKABLE void cancelKey();
    /// "Continue" or Return: moves on unless a key is being recorded.
    Q_INVOKABLE bool proceed();

    /// A result arrived: its words go into the box unless they landed, were
    /// shown already or are there.
    void take(const std::optional<VoiceResult> &result);

signals:
    void changed();

private:
    void armLocalHold();
    /// Says on the island that the words that couldn't be typed are in the box.
    void settleIsland();

    VoiceStepDeps m_deps;
    std::function<void()> m_next;
    std::unique_ptr<KeyPicker> m_picker;
    LocalHold m_localHold;
    QString m_typed;
    std::optional<QString> m_shownKey;
    std::optional<VoiceResult> m_lastSeen;
    /// The last result whose words are in the box, until the island said so.
    std::optional<VoiceResult> m_boxed;
    bool m_shown = false;
    bool m_wasRecording = false;
    bool m_tried = false;
    /// The last press came through the key watched in the app's windows.
    bool m_localPress = false;
    std::unique_ptr<QObject> m_follow; // the reactions' context, cut at leave()
};

} // namespace Velto
