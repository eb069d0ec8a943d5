/*
 * Records short pieces with the real encoder, damages or omits some, joins them with the Stitcher
 * and decodes the result. The two channels carry different tones, so a swapped or mixed channel
 * shows up as the wrong frequency. Lengths are compared with a tolerance, because the encoder
 * works in whole frames and pads the ends. Hand-made streams and a float WAV cover input that the
 * writer itself does not produce.
 */
#include "AudioCheck.h"
#include "BrokenPieces.h"
#include "RecordingTestSupport.h"

#include "Features/Capture/Stitcher.h"
#include "Platform/Audio/AudioFiles.h"
#include "Support/RunTask.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Pieces written by the writer with the real encoder at full speed: a
// 440 Hz tone as the microphone, 1 kHz as the system side.
class RealPieces : public ::testing::Test {
protected:
    QStringList record(int seconds, const QString &name = QStringLiteral("rec"))
    {
        RecordingWriter::Setup s;
        s.folder = dir.filePath(name);
        s.source = Platform::AudioFormat{rate, 1, Platform::SampleType::Float32};
        s.files = &files;
        s.clock = &clock;
        auto w = RecordingWriter::make(std::move(s));
        const int n = 2048;
        // Whole buffers are pushed, so a recording can run up to 2047 frames over. Passing the
        // position to the tone keeps its phase continuous from one buffer to the next.
        for (qint64 at = 0; at < qint64(seconds * rate); at += n) {
            // The system side goes in first, so that its samples are waiting when the microphone
            // buffer of the same moment is paired.
            w->pushOthers(tone(1000, rate, at, n), rate);
            const auto m = tone(440, rate, at, n);
            w->push(Platform::AudioBuffer{m.data(), n, s.source});
        }
        return w->finishBlocking();
    }
    QString folder(const QString &name = QStringLiteral("rec")) const { return dir.filePath(name); }

    static constexpr double rate = 48000;
    QTemporaryDir dir;
    Platform::Sim::FakeClock clock;
    Platform::FfmpegAudioFiles files;
};

QByteArray bytes(const QString &path)
{
    QFile f(path);
    // An unreadable file gives the same empty array as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

TEST_F(RealPieces, JoinIntoOneTwoChannelFileOfTheirSummedLength)
{
    const QStringList pieces = record(35);
    // A piece turns over at 30 s, so 35 s make one full piece and one of about 5 s.
    ASSERT_EQ(pieces.size(), 2);
    qint64 sum = 0;
    for (const QString &p : pieces) {
        const Decoded d = decodeAll(files, p);
        EXPECT_EQ(d.planes.size(), 2u);
        EXPECT_EQ(d.rate, rate);
        sum += d.frames();
    }
    // The margin is one pushed buffer for the overrun plus one encoder frame of 1024 for each of
    // the two pieces.
    EXPECT_NEAR(double(sum), 35 * rate, 2048 + 2 * 1024)
        << "pieces hold what was written, give or take a frame of padding";

    // A file already stands under the final name, and the join has to replace it.
    writeBytes(folder() + QStringLiteral("/recording.m4a"), "an older join");
    const QString joined = runTask(Stitcher::stitch(pieces, folder(), files));
    EXPECT_EQ(joined, folder() + QStringLiteral("/recording.m4a"));
    const Decoded d = decodeAll(files, joined);
    ASSERT_EQ(d.planes.size(), 2u);
    EXPECT_EQ(d.rate, rate);
    EXPECT_NEAR(double(d.frames()), double(sum), 1024);
    EXPECT_TRUE(carries(d.planes[0], 0, 440, 1000, rate));
    // The system side starts with silence while pairing primes: 2048 + 5760 = 7808 samples are
    // needed, which the fourth buffer reaches. Checking from one second on stays clear of that.
    EXPECT_TRUE(carries(d.planes[1], qsizetype(rate), 1000, 440, rate));
    // Pieces are written in fragments, each marked by a moof box; the joined file must have none.
    EXPECT_TRUE(bytes(joined).indexOf("moof") < 0) << "the joined file is a plain MPEG-4 file";
}

TEST_F(RealPieces, NothingToJoinAndAMissingPieceFail)
{
    try {
        runTask(Stitcher::stitch({}, folder(), files));
        ADD_FAILURE() << "joined nothing";
    } catch (const Stitcher::StitchError &e) {
        EXPECT_EQ(e.kind, Stitcher::StitchError::Kind::nothingToStitch);
        EXPECT_EQ(e.text(), QStringLiteral("Nothing was recorded."));
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/recording.m4a")));
    EXPECT_EQ(Stitcher::StitchError(Stitcher::StitchError::Kind::failed).text(),
              QStringLiteral("The recording could not be put together."));

    const QStringList pieces = record(2);
    const QByteArray before = bytes(pieces[0]);
    try {
        // The second path was not written, so opening it fails. The existing piece must come
        // through the failed join unchanged.
        runTask(Stitcher::stitch({pieces[0], folder() + QStringLiteral("/seg-0002.m4a")}, folder(), files));
        ADD_FAILURE() << "joined without a piece";
    } catch (const Platform::AudioFileError &e) {
        EXPECT_EQ(e.kind, Platform::AudioFileError::Kind::missing);
    }
    EXPECT_EQ(bytes(pieces[0]), before);
}

TEST_F(RealPieces, APieceCutByACrashCountsUpToItsLastWholeFragment)
{
    const QStringList first = record(3, QStringLiteral("a"));
    const QStringList second = record(5, QStringLiteral("b"));
    const QByteArray whole = bytes(second[0]);
    // A box starts with a four-byte size before its name, so the fragment begins four bytes ahead
    // of the match.
    const qsizetype lastFragment = whole.lastIndexOf("moof") - 4;
    const qsizetype firstFragment = whole.indexOf("moof") - 4;
    // At least two fragments are needed, or cutting the last one would leave no sound to recover.
    ASSERT_GT(lastFragment, firstFragment);

    const QString cut = folder(QStringLiteral("a")) + QStringLiteral("/seg-0002.m4a");
    const qint64 firstFrames = decodeAll(files, first[0]).frames();
    struct Case {
        const char *name;
        QByteArray content;
        double minSeconds, maxSeconds;
    };
    // The first cut goes 300 bytes into the last fragment of a 5 s piece, so at least 4 s must
    // survive. The others hold no whole fragment: they add nothing, but the join must still
    // succeed with the first piece.
    const Case cases[] = {
        {"cut inside its last fragment", whole.left(lastFragment + 300), 4.0, 5.0},
        {"cut before its first fragment", whole.left(firstFragment), 0, 0},
        {"cut inside its header", whole.left(20), 0, 0},
        {"empty", QByteArray(), 0, 0},
    };
    for (const Case &c : cases) {
        writeBytes(cut, c.content);
        const QString joined = runTask(Stitcher::stitch({first[0], cut}, folder(QStringLiteral("a")), files));
        const Decoded d = decodeAll(files, joined);
        // Subtracting the intact piece leaves what the damaged one added. Every turn also
        // overwrites the join made by the turn before.
        const double extra = double(d.frames() - firstFrames) / rate;
        EXPECT_GE(extra, c.minSeconds - 0.05) << c.name;
        EXPECT_LE(extra, c.maxSeconds + 0.05) << c.name;
        EXPECT_TRUE(carries(d.planes[0], 0, 440, 1000, rate)) << c.name;
    }
}

TEST_F(RealPieces, ABrokenPieceIsReadUpToItsFaultAndTheRestIsJoined)
{
    // Two seconds of two channels, then one second of one.
    const QString broken = folder() + QStringLiteral("/seg-0002.m4a");
    QDir().mkpath(folder());
    // Each ADTS frame has its own header, so two streams can simply be put end to end, and the
    // channel count changes partway through the file.
    writeBytes(broken, adtsTone(2, 2.0) + adtsTone(1, 1.0));
    {
        auto reader = files.open(broken);
        ASSERT_EQ(reader->channels(), 2);
        std::vector<std::vector<float>> buf(2, std::vector<float>(4096));
        float *planes[] = {buf[0].data(), buf[1].data()};
        qint64 frames = 0;
        try {
            // Reading may end with 0 or with an error at the change; the frames counted so far
            // stand in both cases.
            for (int n; (n = reader->read(planes, 4096)) > 0;)
                frames += n;
        } catch (const Platform::AudioFileError &e) {
            EXPECT_EQ(e.kind, Platform::AudioFileError::Kind::failed);
        }
        EXPECT_NEAR(double(frames) / rate, 2.0, 0.1) << "read up to the change, never past it";
    }

    // Between two good pieces, and a one-channel piece after them: the
    // good ones and the broken one's first part make the recording.
    const QStringList good = record(3);
    // More than one piece here would have overwritten the broken seg-0002 in the same folder.
    ASSERT_EQ(good.size(), 1);
    const QString mono = folder() + QStringLiteral("/seg-0003.m4a");
    writeBytes(mono, adtsTone(1, 1.0));
    const qint64 goodFrames = decodeAll(files, good[0]).frames();
    const QString joined = runTask(Stitcher::stitch({good[0], broken, mono}, folder(), files));
    const Decoded d = decodeAll(files, joined);
    ASSERT_EQ(d.planes.size(), 2u);
    // The broken piece adds its 2 s of two channels. Had its last second or the one-channel piece
    // been let in, the difference would be 3 s or more.
    EXPECT_NEAR(double(d.frames() - goodFrames) / rate, 2.0, 0.1);
}

TEST_F(RealPieces, NotANumberAndInfinityReadAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const QString path = folder() + QStringLiteral("/odd.wav");
    QDir().mkpath(folder());
    writeBytes(path, floatWav({0.25f, nan, inf, -inf, -0.5f}));
    const Decoded d = decodeAll(files, path);
    ASSERT_EQ(d.planes.size(), 1u);
    // NaN is unequal even to itself, so one that slipped through would fail this comparison. The
    // ordinary samples at both ends show that the rest keep their value and place.
    EXPECT_EQ(d.planes[0], (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f, -0.5f}));
}
