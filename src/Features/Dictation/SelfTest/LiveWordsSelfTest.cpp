/*
 * Tests the live-words stream from end to end by playing synthesized speech into it at the pace of
 * a microphone. run() waits for the sign-in, takes the cases one after another through runCase(),
 * then writes the result line and may quit the app. Each case renders its phrase to audio chunks,
 * feeds them to a new LiveWords, and compares the turns seen before the feed is closed with those
 * left after the stop. Verdicts go through check() to the log handed in with the Deps, which also
 * supply the clock behind every wait.
 */
#include "Features/Dictation/SelfTest/LiveWordsSelfTest.h"

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/SelfTest/DictationSelfTest.h"
#include "Features/Dictation/SelfTest/SelfTestLog.h"
#include "Platform/Clock.h"
#include "Platform/Speech/SpeechSynth.h"

#include <QtCore/QFileInfo>

#include <limits>
#include <memory>

namespace Velto {

namespace {

// Turns are joined by one space; no turns give an empty string, which runCase() reads as nothing
// committed.
QString joinedTexts(const QList<Turn> &turns)
{
    QStringList texts;
    for (const Turn &turn : turns)
        texts << turn.text;
    return texts.join(u' ');
}

} // namespace

const QList<LiveWordsSelfTest::Case> &LiveWordsSelfTest::cases()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid across the suspensions of run(). The Hindi case lists its words in Devanagari
    // and in Latin letters, so a transcript in either script can pass.
    static const QList<Case> table{
        {QStringLiteral("Hindi"),
         QStringLiteral("Lekha"),
         QStringLiteral("नमस्ते, आज की मीटिंग में हम कीमत के बारे में बात करेंगे। क्या आपको कोई दिक्कत है?"),
         {QStringLiteral("मीटिंग"), QStringLiteral("कीमत"), QStringLiteral("दिक्कत"), QStringLiteral("नमस्ते"),
          QStringLiteral("meeting"), QStringLiteral("dikkat"), QStringLiteral("namaste"), QStringLiteral("kimat"),
          QStringLiteral("keemat")}},
        {QStringLiteral("Hinglish"),
         QStringLiteral("Rishi"),
         QStringLiteral("Kya dikkat hai yaar, let's discuss the pricing tomorrow morning."),
         {QStringLiteral("pricing"), QStringLiteral("tomorrow"), QStringLiteral("dikkat")}},
        {QStringLiteral("English"),
         QStringLiteral("Rishi"),
         QStringLiteral("Send me the notes after the call and book the demo for Friday."),
         {QStringLiteral("notes"), QStringLiteral("friday"), QStringLiteral("demo")}},
    };
    return table;
}

QString LiveWordsSelfTest::logFile(const DictationFiles &files)
{
    // Only the folder is taken from the dictation log's path: "/a/b.log" gives
    // "/a/live-words-selftest.log".
    return QFileInfo(files.log()).absolutePath() + QStringLiteral("/live-words-selftest.log");
}

QString LiveWordsSelfTest::copyPrefix()
{
    return QStringLiteral("live selftest: ");
}

LiveWordsSelfTest::LiveWordsSelfTest(Deps deps) : m_deps(std::move(deps)) {}

QCoro::Task<> LiveWordsSelfTest::sleep(qint64 ms)
{
    co_await m_deps.clock->sleep(std::chrono::milliseconds(ms));
}

void LiveWordsSelfTest::log(const QString &text)
{
    m_deps.log->log(text);
}

void LiveWordsSelfTest::check(const QString &name, bool passed, const QString &detail)
{
    m_deps.log->check(name, passed, passed ? QString() : detail);
}

QString LiveWordsSelfTest::stateDetail(const LiveWords::State &state)
{
    QString text = state.text();
    if (state.kind == LiveWords::State::Kind::off)
        text += QStringLiteral("(\"") + state.reason + QStringLiteral("\")");
    return QStringLiteral("state=") + text;
}

bool LiveWordsSelfTest::holdsOneOf(const QString &text, const QStringList &expect)
{
    // Both sides are lower-cased and matched as substrings, so "friday" is found in "for Friday."
    // and "demo" would also match "demos". An empty `expect` never matches.
    const QString lower = text.toLower();
    for (const QString &word : expect)
        if (lower.contains(word.toLower()))
            return true;
    return false;
}

QString LiveWordsSelfTest::expectedDetail(const QStringList &expect)
{
    QStringList quoted;
    for (const QString &word : expect)
        quoted << u'"' + word + u'"';
    return QStringLiteral("expected one of [") + quoted.join(QStringLiteral(", ")) + u']';
}

QCoro::Task<std::optional<QList<QByteArray>>> LiveWordsSelfTest::render(QString phrase, QString voice)
{
    return DictationSelfTest::render(m_deps.speech, std::move(phrase), std::move(voice));
}

QCoro::Task<> LiveWordsSelfTest::run()
{
    // A fresh log, in a folder made first: on a new profile the folder of
    // the logs may not exist yet, and every line would be lost.
    m_deps.log->clear();
    log(QStringLiteral("start: model=universal-3-5-pro"));

    const auto signedIn = [this] { return m_deps.signedIn && m_deps.signedIn(); };
    // The session is asked before each sleep, so one already signed in costs no wait. Otherwise
    // this takes up to 30 sleeps of one second, and the read after the loop still catches a
    // sign-in during the last of them. An unset `signedIn` counts as signed out.
    for (int waited = 0; waited < signInWaits && !signedIn(); ++waited)
        co_await sleep(1000);
    const bool in = signedIn();
    check(QStringLiteral("signed in"), in);
    if (in) {
        for (const Case &c : cases())
            co_await runCase(c);
    }

    // Written on the signed-out path too, and before the quit, so the log has its result line by
    // the time the app is told to close.
    m_deps.log->result();
    if (m_deps.arguments.contains(QStringLiteral("--quit-after")) && m_deps.quit)
        m_deps.quit();
}

// The case is taken by value: the coroutine keeps its own copy across every suspension.
QCoro::Task<> LiveWordsSelfTest::runCase(Case c)
{
    const std::optional<QList<QByteArray>> speech = co_await render(c.phrase, c.voice);
    if (!speech) {
        check(c.label + QStringLiteral(": speech rendered"), false,
              QStringLiteral("say -v ") + c.voice + QStringLiteral(" failed"));
        co_return;
    }
    // Leading silence of 20 zero-filled chunks, which at one chunk per 100 ms takes about 2 s to
    // play before the first word.
    QList<QByteArray> audio(silenceChunks, QByteArray(DictationSelfTest::chunkBytes, '\0'));
    audio += *speech;

    auto words = std::make_unique<LiveWords>(Turn::Who::you, QString(), Cloud::TurnProfile::Dictation);
    words->setDeps(m_deps.words);
    auto feed = std::make_shared<StreamState<QByteArray>>(std::numeric_limits<int>::max());
    Platform::Clock *clock = m_deps.clock;
    const qint64 start = clock->uptimeMs();
    // Time counts from just before the stream starts, so opening the socket is included. The clock
    // pointer is captured by itself, leaving the function independent of this frame.
    std::function<qint64()> elapsed = [clock, start] { return clock->uptimeMs() - start; };
    co_await words->start(Stream<QByteArray>(feed), std::move(elapsed));

    const bool listening = words->state().kind == LiveWords::State::Kind::listening;
    check(c.label + QStringLiteral(": socket listening"), listening, stateDetail(words->state()));
    if (!listening) {
        feed->finish();
        co_return;
    }

    // One chunk per 100 ms imitates live capture; without the sleeps the whole phrase would be
    // handed over at once.
    for (const QByteArray &chunk : audio) {
        feed->yield(chunk);
        co_await sleep(100);
    }
    // Gives a late commit up to 30 × 100 ms = 3 s after the last chunk. It ends early once a turn
    // exists or the stream no longer listens.
    for (int i = 0; i < commitWaits && words->turns().isEmpty() && words->listening(); ++i)
        co_await sleep(100);
    // Must be read before the feed is finished and the stream stopped: turns that appear only on
    // closing would otherwise pass as committed while talking.
    const QString committed = joinedTexts(words->turns());

    feed->finish();
    co_await words->stop();
    const QString final = joinedTexts(words->turns());

    log(c.label + QStringLiteral(": committed=\"") + committed + QStringLiteral("\" final=\"") + final + u'"');
    check(c.label + QStringLiteral(": a line was committed while talking"), !committed.isEmpty());
    check(c.label + QStringLiteral(": the words are right"), holdsOneOf(final, c.expect), expectedDetail(c.expect));
}

} // namespace Velto
