#pragma once

#include "Features/Dictation/Keys/DictationKey.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

namespace Platform::Keys {
class LocalKeyMonitor;
}

/// Announces changes of KeyPicker::active(), so the key sensor can stop
/// withholding the dictation key while a picker needs to see it.
class KeyPickerActivity : public QObject {
    Q_OBJECT
signals:
    void activeChanged(int active);
};

/// Records the next key pressed inside the application as the dictation
/// key. While any picker records, the key sensor yields (see active()), so
/// pressing the current dictation key here does not start a dictation.
class KeyPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
public:
    using Sink = std::function<void(DictationKey)>;

    static inline const QString typingHint = QStringLiteral("Shift and control stay free for typing. Try fn, option or command.");
    static inline const QString oneKeyHint = QStringLiteral("One key to hold: fn, option or command. Or option space.");

    explicit KeyPicker(QObject *parent = nullptr);
    KeyPicker(Platform::Keys::LocalKeyMonitor &monitor, QObject *parent = nullptr);
    /// A picker that goes away while recording stops first, so the sensor
    /// is never left yielding for good.
    ~KeyPicker() override;

    /// How many pickers are recording now.
    static int active();
    static KeyPickerActivity &activity();
    /// Where start() without a target writes the chosen key (the dictation
    /// key setting); set once by the application.
    static void setDefaultSink(Sink sink);
    static const Sink &defaultSink();

    bool recording() const { return m_recording; }
    /// A guidance line while recording; empty for none.
    QString hint() const { return m_hint; }

    /// Starts listening for the next key; the chosen one goes to `into`.
    void start(Sink into);
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

signals:
    void recordingChanged();
    void hintChanged();
    /// A key was chosen (its raw value), after it was written.
    void chosen(const QString &key);

private:
    bool onEvent(const Platform::Keys::RawKeyEvent &event);
    void setHint(const QString &hint);
    Platform::Keys::LocalKeyMonitor &monitor();

    Platform::Keys::LocalKeyMonitor *m_monitor = nullptr;
    Sink m_sink;
    bool m_recording = false;
    QString m_hint;
    int m_token = 0;
};

} // namespace Velto
