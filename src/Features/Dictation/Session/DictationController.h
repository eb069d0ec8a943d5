#pragma once

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/HUD/DictationWidget.h"

#include <QtCore/QObject>

namespace Velto {

class AskStore;
class SessionStore;
class Settings;

/// Turns the dictation key into typed words.
///
/// This build has no key sensor or recogniser: start() makes sure the
/// dictation folder exists and marks dictation armed, stop() disarms it,
/// and the HUD (`widget`) stays idle unless something sets it.
class DictationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)
    Q_PROPERTY(DictationWidget *widget READ widget CONSTANT)
public:
    /// `files` says where dictation keeps its data.
    DictationController(DictationFiles files, Settings *settings, AskStore *ask, SessionStore *session,
                        QObject *parent = nullptr);

    bool armed() const { return m_armed; }
    /// The HUD, fixed for the controller's life.
    DictationWidget *widget() const { return m_widget; }

    DictationFiles files() const { return m_files; }

    /// Arms dictation; does nothing when already armed.
    void start();
    /// Disarms dictation.
    void stop();

signals:
    void armedChanged();

private:
    void setArmed(bool armed);

    DictationFiles m_files;
    Settings *m_settings = nullptr;
    AskStore *m_ask = nullptr;
    SessionStore *m_session = nullptr;
    DictationWidget *m_widget;
    bool m_armed = false;
};

} // namespace Velto
