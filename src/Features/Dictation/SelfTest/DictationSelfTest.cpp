/*
 * Plays one dictation end to end without a person: a sentence is synthesised, cut into chunks and
 * fed to the rig through a stream in place of the microphone, while key edges are posted to the
 * desktop or handed to the rig. The order in a dictation matters: the stream is attached before
 * the key goes down, the words are paced by the clock, the key is let go, and the stream is
 * detached once the phase has settled. Results are read back from the rig and the dictation
 * folder, not from what was sent. The services in the deps are shared by these steps, and optional
 * ones are checked before use.
 */
#include "Features/Dictation/SelfTest/DictationSelfTest.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/SelfTestInspect.h"
#include "Platform/Clock.h"
#include "Platform/Screen/Screens.h"
#include "Platform/Speech/SpeechSynth.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace Velto {

using Platform::Keys::PostKey;
namespace Keysym = Platform::Keys::Keysym;

namespace {

// Phases in which no dictation is under way. keyEdge takes leaving them as proof that a press
// arrived.
bool restingPhase(const QString &phase)
{
    return phase == QStringLiteral("idle") || phase == QStringLiteral("done");
}

// Phases that dictate waits out after the key is let go. Listening is among them because the
// release may not have taken effect yet when that wait begins.
bool settlingPhase(const QString &phase)
{
    return phase == QStringLiteral("listening") || phase == QStringLiteral("finishing")
           || phase == QStringLiteral("drafted") || phase == QStringLiteral("correcting")
           || phase == QStringLiteral("awaitingCloud");
}

const QString listening = QStringLiteral("listening");

// Two items a and b give ["a", "b"], and an empty list gives []. Quotes inside an item are not
// escaped.
QString quotedList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << u'"' + item + u'"';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Posts the first of `alternatives` the keyboard has.
bool postFirst(Platform::Keys::KeyPoster &keys, std::initializer_list<quint32> alternatives, bool press)
{
    for (const quint32 keysym : alternatives)
        if (keys.postAsUser(PostKey::sym(keysym), press))
            return true;
    return false;
}

} // namespace

QString DictationSelfTest::Outcome::description() const
{
    return QStringLiteral("phase=%1 widget=%2 captures=%3").arg(phaseAtEnd, widget).arg(captures);
}

DictationSelfTest::DictationSelfTest(Deps deps) : m_deps(std::move(deps)) {}

// Pauses here go through the injected clock, so whoever supplies the clock decides how long they
// really take.
QCoro::Task<> DictationSelfTest::sleep(qint64 ms)
{
    co_await m_deps.clock->sleep(std::chrono::milliseconds(ms));
}

QCoro::Task<> DictationSelfTest::run()
{
    SelfTestLog &log = *m_deps.log;
    // Clearing first keeps lines of an earlier run from being read as this one's.
    log.clear();
    log.log(QStringLiteral("can't run: dictation has no desktop to type into"));
    if (m_deps.arguments.contains(QStringLiteral("--quit-after")) && m_deps.quit)
        m_deps.quit();
    co_return;
}

void DictationSelfTest::finish()
{
    // The result is logged before quitting, since the quit path may end the process.
    m_deps.log->result();
    if (m_deps.arguments.contains(QStringLiteral("--quit-after")) && m_deps.quit)
        m_deps.quit();
}

QCoro::Task<std::optional<qint64>> DictationSelfTest::waitFor(qint64 limitMs, qint64 stepMs,
                                                              std::function<QCoro::Task<bool>()> condition)
{
    if (limitMs < 0)
        co_return std::nullopt;
    // A step of zero or less would leave elapsed standing still and the loop without an end.
    const qint64 step = std::max<qint64>(stepMs, 1);
    qint64 elapsed = 0;
    for (;;) {
        // The condition is asked before the first sleep, so one that already holds answers 0. With
        // limit 100 and step 30 it is asked at 0, 30, 60 and 90, then 120 exceeds the limit and
        // the answer is none. Only the sleeps are counted, not the time the condition itself
        // takes.
        if (co_await condition())
            co_return elapsed;
        co_await sleep(step);
        elapsed += step;
        if (elapsed > limitMs)
            co_return std::nullopt;
    }
}

QList<QByteArray> DictationSelfTest::chunks(const QByteArray &pcm)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < pcm.size(); at += chunkBytes) {
        QByteArray chunk = pcm.mid(at, chunkBytes);
        // 7000 bytes make chunks of 3200, 3200 and 600, the last filled with 2600 zero bytes. A
        // full chunk gets nothing appended, and empty input gives no chunks.
        chunk.append(chunkBytes - chunk.size(), '\0');
        out << chunk;
    }
    return out;
}

QCoro::Task<std::optional<QList<QByteArray>>> DictationSelfTest::render(QString sentence, QString voice)
{
    return render(m_deps.speech, std::move(sentence), std::move(voice));
}

QCoro::Task<std::optional<QList<QByteArray>>> DictationSelfTest::render(Platform::SpeechSynth *speech, QString sentence,
                                                                        QString voice)
{
    if (!speech)
        co_return std::nullopt;
    const std::optional<QByteArray> pcm = co_await speech->speak(sentence, voice);
    // None means that speaking failed; empty audio would still answer, with an empty list.
    if (!pcm)
        co_return std::nullopt;
    co_return chunks(*pcm);
}

bool DictationSelfTest::postDictationKey(DictationKey key, bool down)
{
    if (!m_deps.keys)
        return false;
    Platform::Keys::KeyPoster &keys = *m_deps.keys;
    switch (key) {
    // On layouts where the right Alt key acts as AltGr, it carries the level-3 shift keysym
    // instead of Alt_R, so that one is tried second.
    case DictationKey::rightAlt: return postFirst(keys, {Keysym::altR, Keysym::isoLevel3Shift}, down);
    case DictationKey::rightSuper: return postFirst(keys, {Keysym::superR}, down);
    case DictationKey::leftAlt: return postFirst(keys, {Keysym::altL}, down);
    case DictationKey::leftSuper: return postFirst(keys, {Keysym::superL}, down);
    case DictationKey::rightControl: return postFirst(keys, {Keysym::controlR}, down);
    case DictationKey::altSpace:
        // Alt held around Space, so both edges of Space carry it.
        if (down)
            return postFirst(keys, {Keysym::altL}, true) && postFirst(keys, {Keysym::space}, true);
        return postFirst(keys, {Keysym::space}, false) && postFirst(keys, {Keysym::altL}, false);
    }
    return false;
}

bool DictationSelfTest::postEscape()
{
    // The release is posted only if the press went through.
    return m_deps.keys && m_deps.keys->postAsUser(PostKey::sym(Keysym::escape), true)
           && m_deps.keys->postAsUser(PostKey::sym(Keysym::escape), false);
}

QCoro::Task<> DictationSelfTest::keyEdge(SelfTestRig &rig, bool down)
{
    const SensorSignal signal = SensorSignal::key(down ? KeyEdge::down : KeyEdge::up);
    const std::optional<DictationKey> key = rig.key();
    // Without hold mode or a known key there is nothing to post, so the edge goes straight to the
    // rig.
    if (!rig.holdMode() || !key) {
        rig.handle(signal);
        co_return;
    }
    // The returned success is ignored: what counts is whether the rig shows the edge, which is
    // checked below.
    postDictationKey(*key, down);
    co_await sleep(30);
    // A reported press shows in the sensor at once, long before the phase
    // moves (that waits for the hold to prepare), so a tap is let go after
    // its own hold time and not kept down through the wait below.
    if (down && !rig.keyHeld() && restingPhase(rig.phase())) {
        // Up to 200 ms more in steps of 10, left as soon as the key shows as held or the phase
        // moves. The same test is repeated after the loop so that a press reported late is not
        // delivered twice.
        for (int waited = 0; waited < 200 && !rig.keyHeld() && restingPhase(rig.phase()); waited += 10)
            co_await sleep(10);
        if (!rig.keyHeld() && restingPhase(rig.phase())) {
            // The same words whatever the key: the log is read by scripts.
            m_deps.log->log(QStringLiteral("tap did not report the fn edge; driving the controller directly"));
            rig.handle(signal);
        }
    } else if (!down && rig.phase() == listening) {
        // A posted release gets 200 ms to end the listening; only if it has not is the edge handed
        // over directly.
        co_await sleep(200);
        if (rig.phase() == listening)
            rig.handle(signal);
    }
}

QCoro::Task<> DictationSelfTest::press(SelfTestRig &rig, qint64 holdMs)
{
    co_await keyEdge(rig, true);
    // The hold is counted from the end of the down edge, which has its own waits. When the key is
    // posted, an 80 ms press therefore lasts at least 110 ms.
    co_await sleep(holdMs);
    co_await keyEdge(rig, false);
}

QCoro::Task<DictationSelfTest::Outcome> DictationSelfTest::dictate(SelfTestRig &rig, QString sentence, QString label,
                                                                   std::optional<qint64> escapeAfterMs, bool handsFree,
                                                                   int circles)
{
    SelfTestLog &log = *m_deps.log;
    const QString root = m_deps.dictationRoot;
    log.log(QStringLiteral("--- ") + label + QStringLiteral(": \"") + sentence + u'"');
    const std::optional<QList<QByteArray>> speech = co_await render(sentence);
    if (!speech) {
        log.log(QStringLiteral("could not render speech for \"") + sentence + u'"');
        // Nothing is attached yet at this point, so this exit has nothing to detach.
        co_return Outcome{{}, rig.phase(), SelfTestInspect::widgetName(rig.widget()), 0};
    }

    auto feed = std::make_shared<StreamState<QByteArray>>(std::numeric_limits<int>::max());
    rig.attach(Stream<QByteArray>(feed));
    const QByteArray silence(chunkBytes, '\0');
    const auto speak = [&](const QByteArray &chunk) { feed->yield(chunk); };
    try {
        // Taken before the key goes down, to tell at the end whether this dictation added a record
        // to the history.
        const QString before = SelfTestInspect::lastClientKey(root);
        if (handsFree) {
            co_await press(rig, 80);
            co_await sleep(120);
            co_await press(rig, 80);
        } else {
            co_await keyEdge(rig, true);
        }

        qint64 waited = 0;
        // Waits at most 40 × 50 = 2000 ms, then goes on whatever the phase is; the log line tells
        // which it was.
        for (int poll = 0; poll < 40 && rig.phase() != listening; ++poll) {
            co_await sleep(50);
            waited += 50;
        }
        log.log(QStringLiteral("listening after %1 ms, phase=%2").arg(waited).arg(rig.phase()));

        for (int i = 0; i < 3; ++i) {
            speak(silence);
            co_await sleep(100);
        }
        qint64 fedMs = 0;
        bool circlesStarted = false;
        for (const QByteArray &chunk : *speech) {
            speak(chunk);
            // A chunk holds 100 ms of sound, so fedMs is the position in the words. An Escape
            // asked for at 250 is pressed once the third chunk is fed, at 300.
            fedMs += 100;
            if (escapeAfterMs && fedMs >= *escapeAfterMs) {
                postEscape();
                // Outside hold mode the rig is told of Escape directly as well, as keyEdge does
                // for the dictation key.
                if (!rig.holdMode())
                    rig.handle(SensorSignal::escape());
                // The remaining words are dropped, but the closing silence and the end of the
                // dictation below still run.
                break;
            }
            if (circles > 0 && !circlesStarted && fedMs >= 400) {
                circlesStarted = true;
                // Spawned and not awaited, so the circles are drawn while the words keep their
                // pace. Speech shorter than 400 ms draws none.
                spawn(drawCircles(m_deps.keys, m_deps.clock, m_deps.screens, circles));
            }
            co_await sleep(100);
        }
        for (int i = 0; i < 4; ++i) {
            speak(silence);
            co_await sleep(100);
        }

        if (handsFree) {
            qint64 silentMs = 0;
            // Both taps were already released, so no key is let go here: silence is fed for up to
            // 4 s more, until the phase leaves listening by itself.
            for (int i = 0; i < 40 && rig.phase() == listening; ++i) {
                speak(silence);
                co_await sleep(100);
                silentMs += 100;
            }
            log.log(QStringLiteral("hands-free ended after %1 ms of silence, phase=%2").arg(silentMs).arg(rig.phase()));
        } else {
            co_await keyEdge(rig, false);
        }

        // Bounded at 300 × 50 ms = 15 s, so a phase that stays stuck ends up in the outcome
        // instead of hanging the run.
        for (int i = 0; i < 300 && settlingPhase(rig.phase()); ++i)
            co_await sleep(50);

        feed->finish();
        rig.detach();
        co_await sleep(400);

        const QString newest = SelfTestInspect::lastClientKey(root);
        const WidgetState widget = rig.widget();
        // An unchanged newest key becomes an empty one, so an older record is not credited to this
        // dictation.
        Outcome outcome{newest != before ? newest : QString(), rig.phase(), SelfTestInspect::widgetName(widget),
                        SelfTestInspect::captureCount(widget)};
        log.log(QStringLiteral("ended: ") + outcome.description() + QStringLiteral(" history=")
                + quotedList(SelfTestInspect::historyKinds(root, outcome.clientKey)));
        co_return outcome;
    } catch (...) {
        // The hardware input comes back whatever happened.
        feed->finish();
        rig.detach();
        throw;
    }
}

QList<QPointF> DictationSelfTest::circlePoints(QPointF centre)
{
    constexpr qreal radius = 90;
    QList<QPointF> points;
    // Steps of 9 degrees: k = 10 is the point straight above the centre, k = 40 is back at the
    // start, and the last four run 36 degrees over it so that the circle closes.
    for (int k = 0; k <= 44; ++k) {
        const qreal theta = qreal(k) / 40 * 2 * std::numbers::pi;
        points << QPointF(centre.x() + radius * std::cos(theta), centre.y() + radius * std::sin(theta));
    }
    return points;
}

QCoro::Task<> DictationSelfTest::drawCircles(Platform::Keys::KeyPoster *keys, Platform::Clock *clock,
                                             Platform::ScreenSource *screens, int count)
{
    if (!keys || !clock || !screens)
        co_return;
    const std::optional<Platform::ScreenInfo> main = screens->mainScreen();
    if (!main)
        co_return;
    // Remembered before the first move; if the position can't be read, the pointer stays where the
    // last circle ended.
    const std::optional<QPoint> back = keys->pointerPosition();
    const qreal scale = main->scale > 0 ? main->scale : 1;
    // The one turn from points (y up) into the pointer's pixels (y down).
    const auto pixels = [&](QPointF p) {
        const QPoint at = screens->windowRect(QRectF(p, QSizeF(0, 0))).topLeft();
        // At scale 1.5 the point (101, 50) becomes the pixel (152, 75).
        return QPoint(qRound(at.x() * scale), qRound(at.y() * scale));
    };
    const QPointF mid = main->frame.center();
    for (int i = 0; i < count; ++i) {
        // Centres lie 260 apart and the row is centred on the screen: two circles sit at -130 and
        // +130, three at -260, 0 and +260. With radius 90 that leaves 80 between neighbours.
        const QPointF centre(mid.x() + 260.0 * i - 130.0 * (count - 1), mid.y());
        for (const QPointF &p : circlePoints(centre)) {
            keys->warpPointer(pixels(p));
            keys->postMotion(pixels(p));
            // 45 points at 18 ms make about 0.8 s a circle, followed by just over a second of
            // rest.
            co_await clock->sleep(std::chrono::milliseconds(18));
        }
        co_await clock->sleep(std::chrono::milliseconds(300));
        co_await clock->sleep(std::chrono::milliseconds(750));
    }
    if (back)
        keys->warpPointer(*back);
}

QString DictationSelfTest::windowLine(const Platform::WindowFacts &w)
{
    // The UTF-8 temporaries live until the call returns, and the casts match the variadic formats.
    // The title comes last, so spaces in it do not shift the other fields.
    return QString::asprintf(
        "window %s level=%d alpha=%.2f visible=%d ignoresMouse=%d frame=%.0f,%.0f %.0fx%.0f title=%s",
        w.className.toUtf8().constData(), w.level, double(w.alpha), int(w.visible), int(w.ignoresMouse), w.frame.x(),
        w.frame.y(), w.frame.width(), w.frame.height(), w.title.toUtf8().constData());
}

QCoro::Task<> DictationSelfTest::dumpWindows()
{
    for (int pass = 0; pass < 4; ++pass) {
        co_await sleep(3000);
        // Without a window source the list is empty, and the pass still closes with a count of 0.
        const QList<Platform::WindowFacts> windows = m_deps.windows ? m_deps.windows() : QList<Platform::WindowFacts>();
        if (!m_deps.dictationLog)
            continue;
        for (const Platform::WindowFacts &window : windows)
            m_deps.dictationLog->append(windowLine(window));
        m_deps.dictationLog->append(QStringLiteral("window dump done (%1)").arg(windows.size()));
    }
}

} // namespace Velto
