#pragma once

#include "Features/Dictation/Session/SessionOwner.h"

#include "Core/Async/Tasks.h"
#include "Core/Wiring/Hooks.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Session/ListeningSources.h"
#include "Models/Dictation/DictationRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <optional>

namespace Velto {

class DictationLog;

class DictationDictionary;
class DictationMic;
class DictationWidget;
class LocalDraft;
class SessionCloud;
class SessionRecord;
class Settings;

namespace Platform {
class Clock;
class ScreenGrabber;
namespace Language {
class LanguageRecognizer;
}
} // namespace Platform

/// Listening, from the moment the session shows until key-up: the
/// microphone's frames to the on-device draft (and the cloud pass), the
/// levels and live words on the HUD with the voice command they end with,
/// the hands-free end on silence or at its limit, and the circles drawn
/// meanwhile with their pictures. Main thread only; built with the
/// stages, and outlived by the controller.
class DictationListening : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<SessionRecord>;

    /// What the stage is built on. Pointers must outlive it; each of the
    /// services may be missing, and a session then does without it.
    struct Deps {
        DictationFiles files;
        Platform::Clock *clock = nullptr;
        /// The dictation language and the screen-captures switch.
        Settings *settings = nullptr;
        /// The voice commands.
        DictationDictionary *dictionary = nullptr;
        DictationWidget *widget = nullptr;
        DictationMic *microphone = nullptr;
        LocalDraft *draft = nullptr;
        /// The input level; none: the microphone's.
        LevelSource *levels = nullptr;
        /// The circle trail and the picture of each circle.
        CircleCapture *circles = nullptr;
        /// Its preflight is the screen-recording permission.
        Platform::ScreenGrabber *grabber = nullptr;
        /// Tells the language of the words.
        Platform::Language::LanguageRecognizer *languages = nullptr;
        /// The session's cloud pass: it keeps the audio for a second
        /// hearing and streams the first frames; none: no cloud pass.
        SessionCloud *cloud = nullptr;

        Hooks hooks() const;
    };

    DictationListening(Deps deps, const SessionView &view, const SessionRules &rules, DictationLog &log,
                       QObject *parent = nullptr);
    ~DictationListening() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// `session` starts to listen (held, or locked hands-free): its tasks
    /// start, and the HUD shows it.
    void begin(const SessionPtr &session, bool locked);
    /// Rebuilds the HUD's listening state; `level` none keeps the shown one.
    void pushListening(const SessionPtr &session, std::optional<double> level);
    /// Notes the voice command `text` ends with, where the mode allows them.
    void noteCommand(SessionRecord &session, const QString &text);
    /// One circle drawn while `session` listens.
    void circleHit(const SessionPtr &session, const Circle::CircleHit &hit, int number);
    /// Stops following the pointer.
    void stopTrail();
    /// The language of `text` into the session.
    void hear(const QString &text, SessionRecord &session);

    /// The built-in voice-command match: the command phrase the text ends
    /// with (whole words, any case, trailing punctuation ignored).
    static std::optional<QString> endingCommand(const QString &text, const QList<CommandPhrase> &commands);

signals:
    /// A hands-free `session` went silent or reached its limit: it ends.
    void handsFreeEnded(const SessionPtr &session);

private:
    void watchHandsFree(const SessionPtr &session);
    void startTrail(const SessionPtr &session);
    bool screenCaptureAllowed() const;
    /// `session` is the live one and listens.
    bool listens(const SessionPtr &session) const;
    static QCoro::Task<> openMic(QPointer<DictationListening> self, SessionPtr session, CancelToken token);
    static QCoro::Task<> readLevels(QPointer<DictationListening> self, SessionPtr session, CancelToken token);
    static QCoro::Task<> readLiveWords(QPointer<DictationListening> self, SessionPtr session, CancelToken token);
    static QCoro::Task<> runHandsFree(QPointer<DictationListening> self, SessionPtr session, CancelToken token);
    static QCoro::Task<> takeShot(QPointer<DictationListening> self, SessionPtr session, Circle::CircleHit hit,
                                  int number, QString folder, qint64 elapsedMs, qint64 partialChars);

    Deps m_deps;
    const SessionView &m_view;
    const SessionRules &m_rules;
    DictationLog &m_log;
};

} // namespace Velto
