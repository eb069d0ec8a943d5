/*
 * Builds a dictation controller on doubles and lets a test drive it step by step. SetUp makes the
 * parts that outlast a controller; make() wires a controller to them and to the scripted parts, so
 * one test can build several in turn. Key signals and clock steps go in by press(), release() and
 * at(), which let queued events run before they return, so their effects can be checked at once.
 * What the controller does comes back through shared fields such as the island's state names, the
 * held focus reads and the shot gates, and through the log.
 */
#pragma once

// A dictation controller on doubles: the fake clock, a scripted microphone
// and recogniser, a focus read the test can hold back, a circle trail the
// test draws on, and the stand-in's token endpoint over loopback.

#include "Auth/SessionStore.h"
#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/MemoryKeychain.h"
#include "Platform/Sim/ScriptedSpeech.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimServices.h"
#include "ScriptedTyping.h"
#include "SpokenWords.h"
#include "StandinServer.h"
#include "Support/FixedWarmth.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace Velto::Testing {

using namespace std::chrono_literals;

/// A clean-up that answers as its test scripts it.
class ScriptedCleanUp : public CleanUp {
public:
    using Answer = std::function<QCoro::Task<PolishResult>(QString, PolishRequest, CancelToken)>;
    explicit ScriptedCleanUp(Answer answer) : m_answer(std::move(answer)) {}
    QCoro::Task<PolishResult> run(QString text, PolishRequest request, CancelToken cancel) override
    {
        return m_answer(std::move(text), std::move(request), std::move(cancel));
    }

private:
    // Kept as long as the object. When the answer is a coroutine lambda, its running task reads
    // the captures from the function stored here, so it must not go away before the task has
    // ended.
    Answer m_answer;
};

/// A focus reader that answers as its test scripts it.
class ScriptedFocus : public FocusReader {
public:
    // Set by make() before the controller is assembled. Calling it empty would throw
    // std::bad_function_call.
    std::function<QCoro::Task<FocusTarget>()> answer;
    QCoro::Task<FocusTarget> read() override { return answer(); }
};

/// Input levels as the test makes them.
class ScriptedLevels : public LevelSource {
public:
    // make() doesn't wire this source in. A test that puts it into the deps must also set this
    // function, or asking for levels throws.
    std::function<Stream<double>()> make;
    Stream<double> levels() override { return make(); }
};

/// A circle trail and shot as the test scripts them.
class ScriptedCircles : public CircleCapture {
public:
    std::function<void(OnCircle)> start;
    std::function<void()> stop;
    // Gets the circle, its number and the session's folder; an empty result means that no picture
    // was made.
    std::function<QCoro::Task<std::optional<QString>>(Circle::CircleHit, int, QString)> shoot;
    void startTrail(OnCircle onCircle) override { start(std::move(onCircle)); }
    void stopTrail() override { stop(); }
    QCoro::Task<std::optional<QString>> capture(Circle::CircleHit hit, int number, QString folder) override
    {
        return shoot(std::move(hit), number, std::move(folder));
    }
};

/// An output rule as the test picks it.
class ScriptedOutputRule : public OutputRuleSource {
public:
    explicit ScriptedOutputRule(std::function<std::optional<OutputPick>(const FocusTarget &)> pick)
        : m_pick(std::move(pick))
    {
    }
    std::optional<OutputPick> pick(const FocusTarget &target) const override { return m_pick(target); }

private:
    std::function<std::optional<OutputPick>(const FocusTarget &)> m_pick;
};

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The address exists only once the server runs, and the API client and session store below
        // need it. A failed assertion here keeps the test body from running.
        ASSERT_NE(server.start(), 0);
        service = Standin::installDictation(server, Standin::bearerToken("tok"));
        server.on("GET", QStringLiteral("/v1/users/me"),
                  Standin::Reply::json(QJsonObject{{"id", "u1"}, {"email", "u1@example.com"}, {"onboarded", true}}));
        services = Platform::Sim::makeServices(dir.path());
        // A plain pointer into the services, which own the clock.
        clock = Platform::Sim::fakeClock(services);
        logFile = dir.filePath("dictation.log");
        log = std::make_unique<DictationLog>(logFile);
        settings = std::make_unique<Settings>(services.defaults.get(), &autostart);
        // A key without a guard, so times in the tests count straight from key-down. Tests about
        // the guard choose another key.
        settings->setDictationKey(DictationKey::rightAlt);
        // Instant output with a draft needs neither a sign-in nor a cloud pass; tests that want
        // those change it.
        settings->setDictationOutput(Settings::DictationOutput::instant);
        session = std::make_unique<SessionStore>(
            APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get()),
            *services.keychain, *services.urlOpener, *services.random, *services.clock, services.linkScheme.get());
        mic = std::make_unique<DictationMic>(DictationMic::Hardware{&capture, &reader, &permission, &sleepWatch, clock},
                                             *log);
        recognizer = std::make_unique<Platform::Sim::ScriptedRecognizer>(*clock);
        // Looks at `words` when a decoder is set up, not now, so a test can set them up to the
        // press. Left empty, the decoder gets no script and hears nothing.
        recognizer->setUp = [this](Platform::Sim::ScriptedDecoder &d) {
            if (!words.isEmpty())
                scriptWords(d, words);
        };
        draft = std::make_unique<LocalDraft>(recognizer.get(), *clock, *log,
                                             LocalDraft::Options{false, [] { return QStringLiteral("en_US"); }});
        focus.app = AppInfo{QStringLiteral("Text Editor"), QStringLiteral("com.apple.TextEdit"), 42};
        focus.before = QStringLiteral("fetchUserData returns");
        t0 = clock->uptimeMs();
    }

    void TearDown() override
    {
        // The scripted focus, levels and circles are declared after the controller and would be
        // destroyed before it, though it holds pointers to them. It is therefore dropped here, and
        // settle() lets its queued work end while they still exist.
        controller.reset();
        settle();
    }

    void signIn()
    {
        Platform::Sim::memoryKeychain(services)->item = QByteArray("tok");
        runTask(session->restore());
        ASSERT_EQ(session->state(), SessionStore::State::SignedIn);
        // Forgets the requests of the sign-in itself, so a test's counts start at zero.
        server.clearRequests();
    }

    // `adjust` runs after all defaults are set and before assembly, so a test can replace or null
    // any of them. The typing script starts afresh each time, but counters, gates and `hud` carry
    // over; a test that builds a second controller resets the first, settles, and clears what it
    // compares.
    DictationController &make(std::function<void(DictationController::Deps &)> adjust = {})
    {
        DictationController::Deps deps{DictationFiles(Platform::Paths::under(dir.path()), dir.filePath("Dictation"))};
        deps.log = log.get();
        deps.clock = clock;
        deps.keys = &keys;
        deps.defaults = services.defaults.get();
        deps.api = APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get());
        deps.warmth = &warmth;
        deps.draft = draft.get();
        deps.microphone = mic.get();
        deps.grabber = &grabber;
        deps.capabilitiesLine = QStringLiteral("Linux 6.1 current");
        deps.focus = &scriptedFocus;
        scriptedFocus.answer = [this]() -> QCoro::Task<FocusTarget> {
            ++focusReads;
            // Copied when the read begins, so a later change of `focus` doesn't alter a read under
            // way.
            const FocusTarget now = focus;
            if (!holdFocus)
                co_return now;
            // The gate is shared by the list and the waiting read. The read goes on when
            // answerFocus() yields a target into it.
            auto gate = std::make_shared<StreamState<FocusTarget>>(1);
            heldReads.append(gate);
            Stream<FocusTarget> answer(gate);
            const auto target = co_await answer.next();
            co_return target.value_or(FocusTarget{});
        };
        deps.circles = &scriptedCircles;
        // Keeps the controller's own callback, so that calling `trail` acts as a drawn circle.
        scriptedCircles.start = [this](std::function<void(const Circle::CircleHit &, int)> onHit) {
            ++trailStarts;
            trail = std::move(onHit);
        };
        scriptedCircles.stop = [this] {
            ++trailStops;
            // A circle after the stop can't go through here any more; calling the empty function
            // would throw.
            trail = nullptr;
        };
        scriptedCircles.shoot = [this](Circle::CircleHit, int number,
                                       QString folder) -> QCoro::Task<std::optional<QString>> {
            // Noted before the wait, so the folder can be checked while the picture is still in
            // flight.
            shotFolders << folder;
            auto gate = std::make_shared<StreamState<bool>>(1);
            shotGates.append(gate);
            Stream<bool> go(gate);
            const auto ok = co_await go.next();
            // Yielding false, or a stream that ends without a value, makes the shot fail.
            if (!ok.value_or(false))
                co_return std::nullopt;
            const QString file = folder + QStringLiteral("/capture-%1.png").arg(number);
            // A real, small picture on disk, so that there is something for the island's thumbnail
            // to be read from.
            QImage picture(8, 8, QImage::Format_ARGB32);
            picture.fill(Qt::blue);
            picture.save(file);
            co_return file;
        };
        // Words typed land at once, verified.
        typing = ScriptedTyping{};
        typing.onInsert = [](QString text, FocusTarget target, std::optional<RichPaste>) -> QCoro::Task<InsertResult> {
            co_return InsertResult{InsertOutcome::Landed{InsertMethod::accessible, true}, target, text};
        };
        deps.typing = &typing;
        if (adjust)
            adjust(deps);
        controller = assembleDictation(std::move(deps), settings.get(), session.get());
        controller->widget()->lingerScale = 1.0;
        // Writes down the names of the states, leaving out repeats: "armed" without an application
        // followed by "armed" with one gives a single entry. The controller is the context, so the
        // connection ends with it.
        QObject::connect(controller->widget(), &DictationWidget::stateChanged, controller.get(), [this] {
            const QString name = controller->widget()->stateName();
            if (hud.isEmpty() || hud.last() != name)
                hud << name;
        });
        return *controller;
    }

    static void settle()
    {
        // Handlers may post further events, so a few passes are made. Nothing here waits: work
        // that needs real time, such as a loopback reply, needs waitUntil.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    /// Moves the clock to `ms` after the test's start, 10 ms at a time.
    void at(qint64 ms)
    {
        while (clock->uptimeMs() - t0 < ms) {
            // The last step is cut to fit: at(25) from 0 moves 10, 10 and 5. Small steps let
            // timers on the way fire near their own time. A time already past moves nothing, as
            // the clock doesn't go back.
            clock->advance(std::chrono::milliseconds(std::min<qint64>(10, ms - (clock->uptimeMs() - t0))));
            settle();
        }
        settle();
    }
    void press() { signal(SensorSignal::key(KeyEdge::down)); }
    void release() { signal(SensorSignal::key(KeyEdge::up)); }

    /// Says `text` while the key is held, runs `beforeRelease` (when
    /// given), lets the key go, and runs the fake clock until the session
    /// has concluded (or `ended` holds).
    void dictate(const QString &text, std::function<bool()> ended = {},
                 std::chrono::milliseconds limit = std::chrono::seconds(5), std::function<void()> beforeRelease = {})
    {
        // Before the press, since the decoder takes its script when it is set up.
        words = text;
        press();
        // at() counts from t0, so the time already gone is added; 250 ms on, the session listens.
        at(clock->uptimeMs() - t0 + 250);
        capture.engine()->pushSamples(loud(4800));
        // A failed assertion in here leaves just this function. The caller must ask
        // HasFatalFailure() before it relies on the session.
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(std::chrono::milliseconds(10));
            return text.isEmpty() || controller->session()->liveText == text;
        })) << controller->session()->liveText.toStdString();
        if (beforeRelease)
            beforeRelease();
        release();
        // Held here so that the wait follows this session even if the controller goes on to
        // another.
        const auto s = controller->session();
        ASSERT_TRUE(waitUntil(
            [&] {
                clock->advance(std::chrono::milliseconds(10));
                return s->concluded || (ended && ended());
            },
            limit));
    }
    void signal(const SensorSignal &s)
    {
        // Goes straight to the controller, past the key source, so no real or simulated key event
        // is involved.
        controller->handle(s);
        settle();
    }

    /// The JSON lines of a dictation-folder file.
    static QList<QJsonObject> jsonLines(const QString &path)
    {
        QList<QJsonObject> out;
        QFile f(path);
        // A file that isn't there yet gives an empty list, which lets callers poll for the first
        // line. A line that doesn't parse comes out as an empty object.
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &raw : f.readAll().split('\n'))
                if (!raw.trimmed().isEmpty())
                    out << QJsonDocument::fromJson(raw).object();
        return out;
    }

    /// The session lines of the log, stamps cut and client keys as <ck>.
    QStringList lines() const
    {
        // Brings pending lines to the file before it is read.
        log->flush();
        QFile f(logFile);
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // Turns "session 1234-a1b2c3 prepare" into "session <ck> prepare", as the key differs from
        // run to run.
        static const QRegularExpression key(QStringLiteral("^session \\d+-[0-9a-f]{6} "));
        for (const QByteArray &raw : f.readAll().split('\n')) {
            // The stamp and its separator take the first 24 bytes. Lines that don't go on with
            // "session " are left out of the result.
            QString line = QString::fromUtf8(raw.mid(24));
            if (!line.startsWith(QLatin1String("session ")))
                continue;
            line.replace(key, QStringLiteral("session <ck> "));
            out << line;
        }
        return out;
    }
    /// Answers the oldest held focus read.
    void answerFocus(const FocusTarget &target)
    {
        // Fails when no read is held, which happens if holdFocus was still false when the read
        // began.
        ASSERT_FALSE(heldReads.isEmpty());
        heldReads.takeFirst()->yield(target);
        settle();
    }

    Testing::FixedWarmth warmth; // no request yet: every taken token warms
    QTemporaryDir dir;
    // Made in SetUp; declared before all that write it.
    std::unique_ptr<DictationLog> log;
    Standin::StandinServer server;
    std::shared_ptr<Standin::DictationService> service;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::FakeKeySource keys;
    Platform::Sim::SimAutostart autostart;
    Platform::Sim::SimCaptureBackend capture;
    Platform::Sim::SimInputReader reader;
    Platform::Sim::SimMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    Platform::Sim::SimScreenGrabber grabber;
    ScriptedTyping typing; // outlives the controller
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SessionStore> session;
    std::unique_ptr<DictationMic> mic;
    std::unique_ptr<Platform::Sim::ScriptedRecognizer> recognizer;
    std::unique_ptr<LocalDraft> draft;
    // Declared after the log, clock, settings, microphone and draft, so it would be destroyed
    // before them in any case; TearDown sees to the scripted parts that follow.
    std::unique_ptr<DictationController> controller;
    QString logFile;
    QString words;
    FocusTarget focus;
    // Looked at when a read begins. Reads already held stay held until they are answered, whatever
    // this says later.
    bool holdFocus = false;
    ScriptedFocus scriptedFocus;
    ScriptedLevels scriptedLevels;
    ScriptedCircles scriptedCircles;
    int focusReads = 0;
    QList<std::shared_ptr<StreamState<FocusTarget>>> heldReads;
    // Empty until listening starts the trail, and again once it stops.
    std::function<void(const Circle::CircleHit &, int)> trail;
    int trailStarts = 0;
    int trailStops = 0;
    QStringList shotFolders;
    // One gate per shot, in the order the shots began; yielding true writes the picture, false
    // makes it fail.
    QList<std::shared_ptr<StreamState<bool>>> shotGates;
    QStringList hud;
    // The zero of at(). A test that runs several dictations moves it to the current time before
    // the next press.
    qint64 t0 = 0;
};

} // namespace Velto::Testing
