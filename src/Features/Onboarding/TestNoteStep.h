#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Onboarding/TestNoteScreens.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace Velto {

class CaptureStore;
class NotesStore;
class UploadCenter;

namespace Platform {
class Clock;
}

/// What the test recording step works with: the app's one capture store,
/// upload queue and notes store, and the notifier's "showing" note.
struct TestNoteStepDeps {
    CaptureStore *capture = nullptr;
    UploadCenter *uploads = nullptr;
    NotesStore *notes = nullptr;
    /// The auto-stop's and the note watch's waits.
    Platform::Clock *clock = nullptr;
    /// Tells the note-ready notifier which note an in-app screen shows
    /// (none: no note), so it posts nothing for it.
    std::function<void(std::optional<QString>)> showing;
    /// Reads the signed-in user again; failures change nothing.
    std::function<QCoro::Task<>()> refreshUser;
    /// The web app's host name, named in the writing screen's foot line.
    QString webHost;
};

/// The first run's one-minute test recording while its screen is on show:
/// starts one ordinary recording through the capture store, stops it at
/// 60 seconds or by hand, follows it through the upload queue and the
/// notes store, and folds them into one phase its screens show. Made by the
/// flow when the step comes on screen, dropped when it leaves; a stop it
/// started runs to its end even then.
class TestNoteStep : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TestNoteModel)
    QML_UNCREATABLE("made by the first-run flow")
    /// The phase's kind: "starting", "recording", "saving", "uploading",
    /// "writing", "ready", "failed" or "heardNothing".
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString clock READ clock NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(QString words READ words NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY changed)
    Q_PROPERTY(bool showsLadder READ showsLadder NOTIFY changed)
    Q_PROPERTY(QStringList ladderLabels READ ladderLabels NOTIFY changed)
    Q_PROPERTY(int ladderStep READ ladderStep NOTIFY changed)
    Q_PROPERTY(QString footNote READ footNote NOTIFY changed)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString cardLine READ cardLine NOTIFY changed)
    Q_PROPERTY(QString returnAction READ returnAction NOTIFY changed)
public:
    using Deps = TestNoteStepDeps;
    /// The test's title in the capture store and the notes list.
    static QString recordingTitle() { return QStringLiteral("Recording"); }
    static QString busyLine()
    {
        return QStringLiteral("Velto is recording something else right now. Stop that recording, then try again.");
    }
    static constexpr std::chrono::milliseconds autoStopCheck{250};
    static constexpr std::chrono::seconds noteWatchEvery{4};

    /// `prompt` is what the recording screen suggests talking about; `next`
    /// leaves the step with the test note's id, or none.
    TestNoteStep(Deps deps, QString prompt, std::function<void(std::optional<QString>)> next,
                 QObject *parent = nullptr);
    ~TestNoteStep() override;

    /// The screen came on: starts the test unless this step already did.
    void appear();
    /// The screen went away: ends the step's waits, clears the notifier's
    /// note and stops the test if it is still recording.
    void leave();

    TestNotePhase phase() const { return m_phase; }
    const TestNoteScreen &screen() const { return m_screen; }
    std::optional<QString> savedID() const { return m_savedID; }
    bool started() const { return m_started; }
    bool busy() const { return m_busy; }
    /// The id of the recording this step started, once it runs.
    std::optional<QString> testRecording() const { return m_testId; }
    /// The note id the upload queue made for the saved test, once known.
    std::optional<QString> noteID() const;
    /// The words heard from the user so far, committed and in progress.
    QString heardWords() const;
    bool autoStopping() const { return m_stopper.isSet(); }
    bool watchingNote() const { return m_watch.isSet(); }

    QString phaseName() const { return rawValue(m_phase.kind); }
    QString view() const { return m_screen.view; }
    QString title() const { return m_screen.title; }
    QString subtitle() const { return m_screen.subtitle; }
    QString clock() const { return m_screen.clock; }
    double progress() const { return m_screen.progress; }
    bool live() const { return m_screen.live; }
    QString words() const { return m_screen.words; }
    QString placeholder() const { return m_screen.placeholder; }
    bool stopEnabled() const { return m_screen.stopEnabled; }
    bool showsLadder() const { return m_screen.showsLadder; }
    QStringList ladderLabels() const { return m_screen.ladderLabels; }
    int ladderStep() const { return m_screen.ladderStep; }
    QString footNote() const { return m_screen.footNote; }
    QString cardTitle() const { return m_screen.cardTitle; }
    QString cardLine() const { return m_screen.cardLine; }
    QString returnAction() const { return m_screen.returnAction; }

    /// The Stop button (also what the auto-stop runs).
    Q_INVOKABLE void stop();
    /// "Continue, and tell me when it's ready".
    Q_INVOKABLE void later();
    /// "Continue" on the ready screen.
    Q_INVOKABLE void done();
    Q_INVOKABLE void again();
    Q_INVOKABLE void skip();

signals:
    void changed();

private:
    QCoro::Task<> begin();
    QCoro::Task<> stopTest();
    QCoro::Task<> tryAgain();
    QCoro::Task<> autoStop(CancelToken token);
    QCoro::Task<> watchNote(CancelToken token);
    void savedChanged();
    void setSavedID(std::optional<QString> id);
    void update();
    void leaveWith(std::optional<QString> noteId);
    /// The capture store runs the recording this step started.
    bool recordingOurs() const;

    Deps m_deps;
    QPointer<CaptureStore> m_capture;
    QPointer<UploadCenter> m_uploads;
    QPointer<NotesStore> m_notes;
    QString m_prompt;
    std::function<void(std::optional<QString>)> m_next;

    std::optional<QString> m_savedID;
    bool m_started = false;
    bool m_busy = false;
    bool m_starting = false;
    bool m_left = false;
    std::optional<QString> m_testId;
    TaskHandle m_stopper;
    TaskHandle m_watch;

    TestNotePhase m_phase;
    TestNoteScreen m_screen;
};

} // namespace Velto
