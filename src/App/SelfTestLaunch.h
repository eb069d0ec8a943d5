#pragma once

#include "Features/Capture/LiveWords.h"
#include "Features/Dictation/Foundation/DictationFiles.h"

#include <QtCore/QStringList>

#include <functional>

namespace Velto {

class DictationController;
class DictationLog;
class DictationMic;
class DictationTyping;
class LocalDraft;
class Settings;

namespace Platform {
class Clock;
class PermissionProbe;
class ScreenSource;
namespace Keys {
class KeyPoster;
}
} // namespace Platform

/// What the launch flags' self-tests act through; everything outlives them.
struct SelfTestParts {
    DictationController *controller = nullptr;
    DictationMic *microphone = nullptr;
    Platform::Keys::KeyPoster *keys = nullptr;
    Platform::Clock *clock = nullptr;
    Platform::ScreenSource *screens = nullptr;
    DictationLog *dictationLog = nullptr;
    DictationFiles files;
    QStringList arguments;
    /// The app's ordinary quit path.
    std::function<void()> quit;
    /// Whether the session is signed in now.
    std::function<bool()> signedIn;
    /// What the live-words test's streams run on (sockets of its own when
    /// none are given).
    LiveWords::Deps liveWords;
    // What the dictation script reads and drives besides the controller;
    // without the settings, the permissions or the desktop's typing it
    // can't run.
    Settings *settings = nullptr;
    LocalDraft *draft = nullptr; ///< null: no on-device model
    Platform::PermissionProbe *permissions = nullptr;
    DictationTyping *typing = nullptr;
};

/// Starts what the launch arguments ask for ("--dictation-selftest",
/// "--live-words-selftest", "--dump-windows"), each as one main-thread task
/// beside the app's own start. The self-test log lies beside the dictation
/// log.
void launchSelfTests(SelfTestParts parts);

} // namespace Velto
