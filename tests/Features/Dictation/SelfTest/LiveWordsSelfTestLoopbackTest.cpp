// One case of the live-words self-test against the stand-in's token route
// and its speech peer's live-words seed over loopback, in each of the
// seed's ways to answer. Real time: about three seconds a row.

#include "Backend/APIClient.h"
#include "Backend/Backend.h"
#include "DictationService.h"
#include "Features/Dictation/SelfTest/LiveWordsSelfTest.h"
#include "Features/Dictation/SelfTest/SelfTestLog.h"
#include "LiveWordsSeed.h"
#include "Platform/Clock.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/ScriptedSpeechSynth.h"
#include "Platform/WebSocket/WebSocket.h"
#include "SpeechPeer.h"
#include "StandinServer.h"
#include "Support/FileLines.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Mode = Standin::LiveWordsSeed::Mode;

namespace {

// The log's lines without the fake clock's time of day.
QStringList unstampedLinesOf(const QString &path)
{
    const QString stamp = SelfTestLog::timeOfDay(QTime(8, 0, 0)) + u' ';
    QStringList out;
    // A line with another stamp is kept whole, so the mismatch shows in the comparison instead of
    // being cut away.
    for (const QString &line : Testing::linesOf(path))
        out << (line.startsWith(stamp) ? line.mid(stamp.size()) : line);
    return out;
}

} // namespace

TEST(LiveWordsSelfTestLoopback, EachWayOfTheSeedShowsInTheCasesLines)
{
    // Both are the seed's first case, once in each script. They must stay paired with the
    // self-test's first case, picked below, or the words would belong to another phrase.
    const Standin::LiveWordsSeed::Heard devanagari = Standin::LiveWordsSeed::cases(false)[0];
    const Standin::LiveWordsSeed::Heard latin = Standin::LiveWordsSeed::cases(true)[0];
    const auto said = [](const QString &committed, const QString &final) {
        // Both texts are filled in by one call, so a percent sign and digit inside the first could
        // not be taken for the second's place.
        return QStringLiteral("Hindi: committed=\"%1\" final=\"%2\"").arg(committed, final);
    };
    // The final text is the committed part, a space and the rest. In the late row nothing is
    // committed while talking, yet the final text is still this whole one.
    const QString both = devanagari.first + u' ' + devanagari.rest;
    // Each row lists the full log in order. With the settings off the case stops at its first
    // check and leaves one line. The other rows get past listening and go on to the words, whether
    // or not any arrive.
    const struct {
        Mode mode;
        QStringList lines;
    } table[] = {
        {Mode::words,
         {"PASS Hindi: socket listening", said(devanagari.first, both),
          "PASS Hindi: a line was committed while talking", "PASS Hindi: the words are right"}},
        {Mode::romanised,
         {"PASS Hindi: socket listening", said(latin.first, latin.first + u' ' + latin.rest),
          "PASS Hindi: a line was committed while talking", "PASS Hindi: the words are right"}},
        {Mode::lateCommit,
         {"PASS Hindi: socket listening", said({}, both), "FAIL Hindi: a line was committed while talking",
          "PASS Hindi: the words are right"}},
        {Mode::settingsOff,
         {"FAIL Hindi: socket listening  [state=off(\"Live words are off in your dictation settings. The note still "
          "gets everything.\")]"}},
        // The socket opens only after the state turned to listening: a
        // refused handshake, a drop and silence all end with no words.
        {Mode::refusedToken,
         {"PASS Hindi: socket listening", said({}, {}), "FAIL Hindi: a line was committed while talking",
          "FAIL Hindi: the words are right  [expected one of [\"मीटिंग\", \"कीमत\", \"दिक्कत\", \"नमस्ते\", "
          "\"meeting\", \"dikkat\", \"namaste\", \"kimat\", \"keemat\"]]"}},
        {Mode::dropped,
         {"PASS Hindi: socket listening", said({}, {}), "FAIL Hindi: a line was committed while talking",
          "FAIL Hindi: the words are right  [expected one of [\"मीटिंग\", \"कीमत\", \"दिक्कत\", \"नमस्ते\", "
          "\"meeting\", \"dikkat\", \"namaste\", \"kimat\", \"keemat\"]]"}},
        {Mode::silent,
         {"PASS Hindi: socket listening", said({}, {}), "FAIL Hindi: a line was committed while talking",
          "FAIL Hindi: the words are right  [expected one of [\"मीटिंग\", \"कीमत\", \"दिक्कत\", \"नमस्ते\", "
          "\"meeting\", \"dikkat\", \"namaste\", \"kimat\", \"keemat\"]]"}},
    };

    const LiveWordsSelfTest::Case hindi = LiveWordsSelfTest::cases()[0];
    Platform::Sim::ScriptedSpeechSynth speech;
    // The sound is stored under the phrase the case will ask for. 3200 bytes stand for a tenth of
    // a second, so five of them make 16000 bytes.
    speech.pcm.insert(hindi.phrase, QByteArray(5 * 3200, '\x11')); // half a second of words
    Platform::QtHttpTransport transport;
    Platform::SystemWebSockets sockets;
    Platform::SystemClock clock;
    for (const auto &row : table) {
        // The name is used just in the failure message. It is looked up by the mode's number, so
        // the list of names must keep the order of the modes.
        const QString name = Standin::LiveWordsSeed::modeNames()[int(row.mode)];
        // Servers, folder and log are made anew for each row, so no token, connection or line
        // carries over from the mode before.
        Standin::StandinServer http;
        ASSERT_NE(http.start(), 0);
        const auto dictation = Standin::installDictation(http, Standin::bearerToken("session"));
        // The peer asks the token route's object whether a token is known, through a reference.
        // That object must therefore be declared before the peer, so that it is destroyed after
        // it.
        Standin::SpeechPeer peer([&](const QString &t) { return dictation->isSpeechToken(t); });
        ASSERT_NE(peer.start(), 0);
        Standin::LiveWordsSeed::install(peer, dictation.get(), row.mode);

        QTemporaryDir dir;
        SelfTestLog log(dir.filePath("live-words-selftest.log"), nullptr, LiveWordsSelfTest::copyPrefix(),
                        [] { return QTime(8, 0, 0); });
        LiveWordsSelfTest::Deps deps;
        deps.log = &log;
        deps.clock = &clock;
        deps.speech = &speech;
        // The client signs in with the same word the route was installed with above. If the two
        // differed, the token request would not match the sign-in and the rows would not reach
        // their own way of answering.
        deps.words.token = LiveWords::tokenFrom(
            APIClient(Backend::BaseUrls::at(http.baseUrl()), &transport, nullptr).withToken(QStringLiteral("session")));
        deps.words.sockets = &sockets;
        deps.words.clock = &clock;
        deps.words.speechBase = peer.url();
        // The dependencies are moved in but point at locals of this row and of the test, which are
        // declared earlier and so outlive the self-test.
        LiveWordsSelfTest test(std::move(deps));
        // This runs in real time. The 20 seconds are a ceiling well above the usual three, there
        // to end a row that hangs.
        Testing::runTask(test.runCase(hindi), std::chrono::seconds(20));

        // Comparing whole lists also catches an extra, lost or reordered line, and the mode's name
        // tells which row it was.
        EXPECT_EQ(unstampedLinesOf(log.file()), row.lines) << name.toStdString();
    }
}
