#pragma once

#include "Features/Dictation/Keys/DictationKey.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

namespace Platform::Keys {
class LocalKeyMonitor;
}

/// The application's pickers: the key monitor they listen through and how
/// many record now, so the key sensor can stop withholding the dictation
/// key while a picker needs to see it. The root object makes the one.
class KeyPickerActivity : public QObject {
    Q_OBJECT
public:
    explicit KeyPickerActivity(Platform::Keys::LocalKeyMonitor &monitor, QObject *parent = nullptr)
        : QObject(parent), m_monitor(monitor)
    {
    }
    Platform::Keys::LocalKeyMonitor &monitor() const { return m_monitor; }
    /// How many pickers are recording now.
    int active() const { return m_active; }
    /// One more (+1) or one fewer (-1) picker records; never below zero.
    void add(int delta);

signals:
    void activeChanged(int active);

private:
    Platform::Keys::LocalKeyMonitor &m_monitor;
    int m_active = 0;
};

/// Where a picker writes the key it records. The root object makes the one
/// over the dictation key setting and hands it to the views that place a
/// picker (KeyPicker.target); a picker without pickers of its own records
/// among the target's.
class KeyPickerTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root object makes the key picker target.")
public:
    using Sink = std::function<void(DictationKey)>;
    explicit KeyPickerTarget(Sink sink, KeyPickerActivity *pickers = nullptr, QObject *parent = nullptr)
        : QObject(parent), m_sink(std::move(sink)), m_pickers(pickers)
    {
    }
    void take(DictationKey key) const
    {
        if (m_sink)
            m_sink(key);
    }
    KeyPickerActivity *pickers() const { return m_pickers; }

private:
    Sink m_sink;
    QPointer<KeyPickerActivity> m_pickers;
};

/// Records the next key pressed inside the application as the dictation
/// key. While any picker records, the key sensor yields (see
/// KeyPickerActivity), so pressing the current dictation key here does not
/// start a dictation. A picker with neither pickers of its own nor a target
/// that has them (a view outside the app) records nothing.
class KeyPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
    /// Where start() without a sink writes the chosen key; none writes
    /// nothing (the choice is still announced by `chosen`).
    Q_PROPERTY(Velto::KeyPickerTarget *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    using Sink = KeyPickerTarget::Sink;

    static inline const QString typingHint = QStringLiteral("Shift and Ctrl stay free for typing. Try Alt or Super.");
    static inline const QString oneKeyHint = QStringLiteral("One key to hold: Alt or Super. Or Alt+Space.");

    explicit KeyPicker(QObject *parent = nullptr);
    explicit KeyPicker(KeyPickerActivity &pickers, QObject *parent = nullptr);
    /// A picker that goes away while recording stops first, so the sensor
    /// is never left yielding for good.
    ~KeyPicker() override;

    KeyPickerTarget *target() const { return m_target; }
    void setTarget(KeyPickerTarget *target);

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
    void targetChanged();
    /// A key was chosen (its raw value), after it was written.
    void chosen(const QString &key);

private:
    bool onEvent(const Platform::Keys::RawKeyEvent &event);
    void setHint(const QString &hint);
    KeyPickerActivity *pickers() const;

    QPointer<KeyPickerActivity> m_pickers;
    // The pickers the running recording counts in and listens through.
    QPointer<KeyPickerActivity> m_recordingIn;
    Sink m_sink;
    QPointer<KeyPickerTarget> m_target;
    bool m_recording = false;
    QString m_hint;
    int m_token = 0;
};

} // namespace Velto
