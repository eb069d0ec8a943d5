// The live-words self-test on the fake clock, the socket double and
// scripted speech: the test plays the speech service on each case's socket.

#include "Backend/APIError.h"
#include "Core/Async/Tasks.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/LiveWordsSelfTest.h"
#include "Features/Dictation/SelfTest/SelfTestLog.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/ScriptedSpeechSynth.h"
#include "Platform/Sim/SimWebSocket.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <limits>
#include <map>

using namespace Velto;
using namespace std::chrono_literals;
using Platform::Sim::SimWebSocket;

namespace {

// Builds one message of the speech service. `end` sets both end_of_turn and turn_is_formatted, so
// a turn is either partial and unformatted or closed and formatted.
QString turnJson(int order, const QString &text, bool end)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "Turn"},
                                                       {"turn_order", order},
                                                       {"transcript", text},
                                                       {"end_of_turn", end},
                                                       {"turn_is_formatted", end}})
                                 .toJson(QJsonDocument::Compact));
}

// One byte other than zero makes a chunk speech. An empty chunk counts as silence, since 0 zero
// bytes equal a size of 0.
bool hasSpeech(const QByteArray &chunk)
{
    return chunk.count('\0') != chunk.size();
}

/// What the service says on one case's socket.
struct Answer {
    QString committed;       ///< the line committed once words arrive
    QString final;           ///< the line sent on Terminate
    bool commitLate = false; ///< the first line only commits on Terminate
};

// Wires the self-test to doubles and plays the speech service for it. A test sets signedInAt,
// answers, speech and the two token lists before run(); afterwards it reads lines(), sentFrames,
// tokens and quits.
class LiveWordsSelfTestTest : public ::testing::Test {
protected:
    LiveWordsSelfTestTest()
    {
        // A fresh profile: the logs' folder does not exist yet.
        const DictationFiles files(Platform::Paths::under(dir.filePath("profile")));
        logPath = LiveWordsSelfTest::logFile(files);
        // Must exist before the self-test log, which is given a plain pointer to it. The member
        // order matches: the self-test log is destroyed first.
        dictationLog = std::make_unique<DictationLog>(files.log());
        // The time of day is fixed at 9:41:07, so lines() knows the exact stamp to strip.
        log = std::make_unique<SelfTestLog>(logPath, dictationLog.get(), LiveWordsSelfTest::copyPrefix(),
                                            [] { return QTime(9, 41, 7); });
    }

    // The result holds pointers to the fixture's members and callbacks that capture the fixture,
    // so it must not outlive the fixture.
    std::unique_ptr<LiveWordsSelfTest> make(QStringList arguments = {})
    {
        LiveWordsSelfTest::Deps deps;
        deps.log = log.get();
        deps.clock = &clock;
        // Asked anew at each call, so a sign-in can come while the self-test waits. The default of
        // 0 means signed in from the start, the largest qint64 means never.
        deps.signedIn = [this] { return clock.uptimeMs() >= signedInAt; };
        deps.speech = &speech;
        // Requests are numbered from 0 as they come, refused ones included, and the two lists name
        // these numbers, not cases. If the first case fails before it asks for a token, number 0
        // belongs to the second case.
        deps.words.token = [this]() -> QCoro::Task<SttToken> {
            const int n = tokens++;
            // The exception is stored in the task and comes out where the self-test awaits it.
            if (refusedTokens.contains(n))
                throw APIError::unauthorized();
            co_return SttToken{QStringLiteral("tok"), 60, offTokens.contains(n), {}, {}, {}, {}};
        };
        deps.words.sockets = &sockets;
        deps.words.clock = &clock;
        deps.words.speechBase = QUrl(QStringLiteral("ws://127.0.0.1:9"));
        deps.arguments = std::move(arguments);
        // Counts instead of setting a flag, so that quitting twice would show.
        deps.quit = [this] { ++quits; };
        return std::make_unique<LiveWordsSelfTest>(std::move(deps));
    }

    /// Runs the whole test, answering on each socket as `answers` say, 100 ms
    /// of the fake clock a turn.
    void run(QStringList arguments = {})
    {
        // Owned here until the loop is over, because the spawned coroutine holds only a plain
        // pointer to it.
        auto test = make(std::move(arguments));
        bool done = false;
        // The lambda is a temporary, so it captures nothing: a coroutine keeps its arguments in
        // its own frame, but captures would be gone after the first suspension.
        spawn([](LiveWordsSelfTest *t, bool *done) -> QCoro::Task<> {
            co_await t->run();
            *done = true;
        }(test.get(), &done));
        // At 100 ms a turn, 10000 turns are 1000 seconds of fake time. The bound makes a stuck run
        // fail at the check below instead of hanging.
        for (int tick = 0; tick < 10000 && !done; ++tick) {
            // Queued work runs before the answers, so they see what has been sent by now, and
            // again after them, so the self-test takes them in before time moves on.
            QCoreApplication::processEvents();
            // A socket's place in this list is its index for `answers`. A QPointer turns null when
            // its socket is deleted, so such an entry is skipped while the later ones keep their
            // index.
            const QList<QPointer<SimWebSocket>> all = sockets.sockets();
            for (int i = 0; i < all.size(); ++i)
                if (all[i])
                    answer(*all[i], i);
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        ASSERT_TRUE(done);
        // Flushed so that a test can read the dictation log's file as soon as run() returns.
        dictationLog->flush();
    }

    // Called on each turn for each living socket, so it has to remember how far it got: the first
    // line goes out once speech is seen, the last once Terminate is seen, each a single time. Both
    // can go out in one call.
    void answer(SimWebSocket &socket, int index)
    {
        // A socket beyond the end of the list gets a blank Answer and stays silent.
        const Answer a = answers.value(index);
        const QList<QByteArray> frames = socket.sentBinary();
        // Copied on each turn, before the early return, because the socket may be deleted by the
        // time a test looks at its frames.
        sentFrames[index] = frames;
        if (a.committed.isEmpty() && a.final.isEmpty())
            return;
        const bool terminated = socket.sentTexts().contains(QStringLiteral("{\"type\":\"Terminate\"}"));
        // operator[] starts a new socket at 0, and the reference writes the progress back into the
        // map.
        int &said = answered[index];
        if (said == 0 && std::any_of(frames.cbegin(), frames.cend(), hasSpeech)) {
            // With commitLate the text goes out as an open turn, so the words are heard but
            // nothing is committed yet.
            socket.receiveText(turnJson(0, a.committed, !a.commitLate));
            said = 1;
        }
        // With commitLate, turn 0 is sent again, now closed and with both parts joined by a space.
        // Otherwise the first line already closed turn 0, and the last line is a turn 1 of its
        // own.
        if (said == 1 && terminated) {
            // One message: the stream reads no more after its stop.
            socket.receiveText(a.commitLate ? turnJson(0, a.committed + u' ' + a.final, true)
                                            : turnJson(1, a.final, true));
            said = 2;
        }
    }

    /// The log's lines without their time of day.
    QStringList lines() const
    {
        // A log that cannot be opened gives an empty list, which the comparisons in the tests then
        // report.
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // A line without the expected stamp is marked instead of dropped, so a missing or wrong
        // time fails the comparison and can be seen in its output.
        const QString stamp = SelfTestLog::timeOfDay(QTime(9, 41, 7)) + u' ';
        QStringList out;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            out << (line.startsWith(stamp) ? line.mid(stamp.size()) : QStringLiteral("<no time> ") + line);
        return out;
    }

    // Declared first and so destroyed last, after the logs that write inside it.
    QTemporaryDir dir;
    QString logPath;
    std::unique_ptr<DictationLog> dictationLog;
    std::unique_ptr<SelfTestLog> log;
    Platform::Sim::FakeClock clock;
    Platform::Sim::SimWebSockets sockets;
    Platform::Sim::ScriptedSpeechSynth speech;
    qint64 signedInAt = 0;
    QList<int> refusedTokens, offTokens;
    int tokens = 0;
    int quits = 0;
    // In the order the sockets open, which is the order of the cases when each case gets one.
    // These defaults pass the word check of their cases.
    QList<Answer> answers{
        {QStringLiteral("नमस्ते, आज की मीटिंग"), QStringLiteral("क्या आपको कोई दिक्कत है?")},
        {QStringLiteral("Kya dikkat hai yaar,"), QStringLiteral("let's discuss the pricing tomorrow morning.")},
        {QStringLiteral("Send me the notes"), QStringLiteral("and book the demo for Friday.")},
    };
    std::map<int, QList<QByteArray>> sentFrames; ///< by socket
    std::map<int, int> answered;                 ///< by socket: 1 once the first line went, 2 the last
};

TEST_F(LiveWordsSelfTestTest, ThreeGoodCasesPassAfterTheSignInAndEachStreamsSilenceThenItsWords)
{
    // An earlier run's log goes; the session signs in three seconds in.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath).absolutePath()));
    QFile old(logPath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier run\n");
    old.close();
    signedInAt = clock.uptimeMs() + 3000;
    // 9610 bytes: three whole chunks of 3200 and 10 bytes over, which need a fourth, padded chunk.
    speech.pcm.insert(LiveWordsSelfTest::cases()[2].phrase, QByteArray(3 * 3200 + 10, '\x22'));

    run();

    // The whole log is compared, so a leftover line of the earlier run would show up here marked
    // as having no time.
    EXPECT_EQ(lines(),
              (QStringList{
                  "start: model=universal-3-5-pro",
                  "PASS signed in",
                  "PASS Hindi: socket listening",
                  "Hindi: committed=\"नमस्ते, आज की मीटिंग\" final=\"नमस्ते, आज की मीटिंग क्या आपको कोई दिक्कत है?\"",
                  "PASS Hindi: a line was committed while talking",
                  "PASS Hindi: the words are right",
                  "PASS Hinglish: socket listening",
                  "Hinglish: committed=\"Kya dikkat hai yaar,\" final=\"Kya dikkat hai yaar, let's discuss the "
                  "pricing tomorrow morning.\"",
                  "PASS Hinglish: a line was committed while talking",
                  "PASS Hinglish: the words are right",
                  "PASS English: socket listening",
                  "English: committed=\"Send me the notes\" final=\"Send me the notes and book the demo for "
                  "Friday.\"",
                  "PASS English: a line was committed while talking",
                  "PASS English: the words are right",
                  "RESULT PASS: 10 passed, 0 failed",
              }));
    // Each line is copied into the dictation log after its own prefix.
    QFile copies(dictationLog->file());
    ASSERT_TRUE(copies.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(copies.readAll());
    EXPECT_TRUE(all.contains("live selftest: start: model=universal-3-5-pro"));
    EXPECT_TRUE(all.contains("live selftest: RESULT PASS: 10 passed, 0 failed"));

    // Each case spoke in its voice and went out on its own socket: two
    // seconds of silence, then the words, padded to whole chunks.
    QStringList voices;
    for (const auto &[phrase, voice] : speech.asked)
        voices << voice;
    EXPECT_EQ(voices, (QStringList{"Lekha", "Rishi", "Rishi"}));
    ASSERT_EQ(sockets.count(), 3);
    const QList<QByteArray> english = sentFrames[2];
    // Two seconds of silence make 20 chunks, 100 ms each, and the 9610 bytes of speech make 4
    // more.
    ASSERT_EQ(english.size(), 24);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(hasSpeech(english[i])) << i;
    // The 10 bytes left over are filled up with 3190 zeros to a full 3200.
    EXPECT_EQ(english[23], QByteArray(10, '\x22') + QByteArray(3190, '\0'));
    EXPECT_EQ(quits, 0) << "without --quit-after the app keeps running";
}

TEST_F(LiveWordsSelfTestTest, NotSignedInAfterTheWaitFailsOnceRunsNoCaseAndQuitsWhenAsked)
{
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(logPath).absolutePath())) << "a fresh profile: no logs folder yet";
    // The fake clock never gets this far, so the sign-in stays out.
    signedInAt = std::numeric_limits<qint64>::max();
    const qint64 start = clock.uptimeMs();
    run({"velto", "--live-words-selftest", "--quit-after"});

    EXPECT_EQ(lines(),
              (QStringList{"start: model=universal-3-5-pro", "FAIL signed in", "RESULT FAIL: 0 passed, 1 failed"}));
    // Only run() moves the clock, 100 ms a turn, so this is 300 turns.
    EXPECT_EQ(clock.uptimeMs() - start, 30'000) << "thirty one-second waits";
    EXPECT_EQ(tokens, 0);
    EXPECT_EQ(sockets.count(), 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(LiveWordsSelfTestTest, SpeechThatCannotBeRenderedAndASocketThatDoesNotOpenFailOneCheckEachAndTheNextCaseRuns)
{
    speech.failing << LiveWordsSelfTest::cases()[0].phrase;
    offTokens << 0;     // Hinglish: live words off in the dictation settings
    refusedTokens << 1; // English: the token is refused

    run();

    // A case that cannot start logs one failed check and none of its others, so the total is four
    // checks here instead of ten.
    EXPECT_EQ(lines(),
              (QStringList{
                  "start: model=universal-3-5-pro",
                  "PASS signed in",
                  "FAIL Hindi: speech rendered  [say -v Lekha failed]",
                  "FAIL Hinglish: socket listening  [state=off(\"Live words are off in your dictation settings. The "
                  "note still gets everything.\")]",
                  "FAIL English: socket listening  [state=off(\"Live words could not start. The note still gets "
                  "everything.\")]",
                  "RESULT FAIL: 1 passed, 3 failed",
              }));
    // Neither an "off" token nor a refused one leads to a socket, and the Hindi case stopped
    // before that point.
    EXPECT_EQ(sockets.count(), 0);
}

TEST_F(LiveWordsSelfTestTest, AFirstLineCommittedOnlyAfterTheStopFailsThatCheckWhileTheWordsPass)
{
    // Hindi commits only after the stop, Hinglish gets no answer at all, and English commits in
    // time but with the wrong words, so each case fails in its own way.
    answers = {{QStringLiteral("Namaste, aaj ki meeting"), QStringLiteral("Koi dikkat?"), true},
               {}, // the service says nothing
               {QStringLiteral("Sent me the nodes"), QStringLiteral("and book it."), false}};

    run();

    const QStringList got = lines();
    const auto has = [&](const char *line) { return got.contains(QString::fromUtf8(line)); };
    // The committed part is what stood before the stop, so it is empty although the final text is
    // whole.
    EXPECT_TRUE(has("Hindi: committed=\"\" final=\"Namaste, aaj ki meeting Koi dikkat?\""));
    EXPECT_TRUE(has("FAIL Hindi: a line was committed while talking"));
    EXPECT_TRUE(has("PASS Hindi: the words are right"));
    EXPECT_TRUE(has("Hinglish: committed=\"\" final=\"\""));
    EXPECT_TRUE(has("FAIL Hinglish: the words are right  [expected one of [\"pricing\", \"tomorrow\", \"dikkat\"]]"));
    EXPECT_TRUE(has("PASS English: a line was committed while talking"));
    // "Sent me the nodes and book it." holds none of the three words: "nodes" is not "notes".
    EXPECT_TRUE(has("FAIL English: the words are right  [expected one of [\"notes\", \"friday\", \"demo\"]]"));
    // Passed: the sign-in, three sockets, the Hindi words and the English commit. Failed: the
    // Hindi and Hinglish commits and the Hinglish and English words.
    EXPECT_EQ(got.last(), "RESULT FAIL: 6 passed, 4 failed");
}

TEST(LiveWordsSelfTestWords, MatchAfterLowerCasingInEitherScript)
{
    const QStringList hindi = LiveWordsSelfTest::cases()[0].expect;
    // The first row needs lower-casing to match. Devanagari has no case, so the second matches as
    // it stands. The third holds words of the English case, which must not count for Hindi.
    const struct {
        const char *text;
        bool holds;
    } table[] = {
        {"Aaj KEEMAT ki baat", true},
        {"कीमत के बारे में", true},
        {"Friday, the DEMO", false},
        {"", false},
    };
    for (const auto &row : table)
        EXPECT_EQ(LiveWordsSelfTest::holdsOneOf(QString::fromUtf8(row.text), hindi), row.holds) << row.text;
    EXPECT_TRUE(LiveWordsSelfTest::holdsOneOf("Book it for FRIDAY.", LiveWordsSelfTest::cases()[2].expect));
}

} // namespace
