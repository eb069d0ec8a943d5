/*
 * The tests check how the origin of a call is worked out from a title, from a recording's
 * metadata, and from an index that maps note ids to recordings on disk. Expected values sit in
 * tables, and app and browser ids are looked up in the catalog, so the tables don't depend on its
 * exact entries. Recordings are left as real folders under a temporary root, which the index then
 * reads.
 */
#include "Features/Capture/CallSource.h"
#include "Features/Capture/RecordingFiles.h"
#include "Models/Meetings/MeetingCatalog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <thread>

using namespace Velto;
using CallSource::Source;
using P = NotePlatform;

namespace {

// The catalog must hold at least one browser, as the first entry is read unchecked. The id here
// and the name below come from that same entry, so they belong together.
QString aBrowser()
{
    return MeetingCatalog::browsers().constBegin().key();
}
QString aBrowserName()
{
    return MeetingCatalog::browsers().constBegin().value();
}

// Gives an empty string when no app has the platform, so callers check the result before they
// build cases on it.
QString aCallApp(MeetingPlatform platform)
{
    const auto &apps = MeetingCatalog::apps();
    for (auto it = apps.constBegin(); it != apps.constEnd(); ++it)
        if (it.value().platform == platform)
            return it.key();
    return {};
}

// Id and start time are the same for each recording made here, so only the arguments tell two of
// them apart. The note id goes into the upload record, which is where the index finds it.
RecordingMeta meta(const QString &title, std::optional<QString> platform, std::optional<QString> app,
                   std::optional<QString> note = std::nullopt)
{
    RecordingMeta m;
    m.id = QStringLiteral("r");
    m.title = title;
    m.startedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    m.sampleRate = 48000;
    m.platform = platform;
    m.appId = app;
    if (note)
        m.upload = QJsonObject{{"noteId", *note}};
    return m;
}

void leave(const QString &root, const QString &name, const RecordingMeta &m)
{
    QDir().mkpath(root + "/" + name);
    RecordingFiles::writeMeta(m, root + "/" + name);
}

} // namespace

TEST(CallSource, ReadsTheTitlesTheMeetingDetectorMakes)
{
    struct Case {
        QString title;
        std::optional<Source> source;
    };
    // Spaces and tabs around a title are ignored, but a trailing newline, a doubled inner space or
    // a different case is not. A browser call has no platform of its own, so it becomes the
    // microphone plus the browser's id.
    const Case cases[] = {
        {" \tZoom call\t ", Source{P::zoom, std::nullopt}},
        {"Google Meet call", Source{P::meet, std::nullopt}},
        {"FaceTime call", Source{P::facetime, std::nullopt}},
        {"WhatsApp call", Source{P::whatsapp, std::nullopt}},
        {"Slack huddle", Source{P::slack, std::nullopt}},
        {"Slack call", Source{P::slack, std::nullopt}},
        {"zoom call", std::nullopt},
        {"Zoom  call", std::nullopt},
        {"Zoom call\n", std::nullopt},
        {"Call in " + aBrowserName(), Source{P::mic, aBrowser()}},
        {"Call in Nowhere", std::nullopt},
        {"Recording", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CallSource::fromTitle(c.title), c.source) << c.title.toStdString();
}

TEST(CallSource, ReadsARecordingsMetadataBestFirst)
{
    const QString zoomApp = aCallApp(MeetingPlatform::zoom);
    ASSERT_FALSE(zoomApp.isEmpty());
    struct Case {
        RecordingMeta meta;
        std::optional<Source> source;
    };
    // A known platform wins and keeps the app id beside it. With an odd platform the app or the
    // title decides, and an app that the catalog lacks still counts, as the microphone with that
    // app's id.
    const Case cases[] = {
        {meta("x", "zoom", std::nullopt), Source{P::zoom, std::nullopt}},
        {meta("x", "teams", "org.example.app"), Source{P::teams, QString("org.example.app")}},
        {meta("Webex call", "odd", std::nullopt), Source{P::webex, std::nullopt}},
        {meta("x", "odd", zoomApp), Source{P::zoom, zoomApp}},
        {meta("x", std::nullopt, "org.example.app"), Source{P::mic, QString("org.example.app")}},
        {meta("Recording", std::nullopt, std::nullopt), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CallSource::source(c.meta), c.source) << c.meta.title.toStdString();
}

TEST(CallSource, ChoosesTheTileFromServiceThenDiskThenTitle)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Recordings");
    const QString zoomApp = aCallApp(MeetingPlatform::zoom);
    leave(root, "a", meta("x", std::nullopt, zoomApp, "known-app"));
    leave(root, "b", meta("x", std::nullopt, "org.example.app", "other-app"));
    leave(root, "c", meta("Recording", std::nullopt, std::nullopt, "plain"));

    CallSource::Index index;
    // Setting the root reads nothing yet; the first lookup that needs the disk does, as the isRead
    // check below shows.
    index.setRoot(root);
    EXPECT_EQ(CallSource::tile("n", "google_meet", std::nullopt, std::nullopt, &index), TileSource::of(P::meet));
    EXPECT_EQ(CallSource::tile("n", "ms_teams", std::nullopt, std::nullopt, &index), TileSource::of(P::teams));
    EXPECT_EQ(CallSource::tile("n", std::nullopt, "dictation", std::nullopt, &index), TileSource::of(P::dictation));
    EXPECT_FALSE(index.isRead()) << "a platform from the service needs no disk";

    struct Case {
        QString note;
        std::optional<QString> title;
        TileSource tile;
    };
    const Case cases[] = {
        {"known-app", std::nullopt, TileSource::of(P::zoom)},
        {"other-app", std::nullopt, TileSource::app("org.example.app")},
        {"plain", "Zoom call", TileSource::of(P::zoom)}, // a recording with no source is not indexed
        {"absent", "Zoom call", TileSource::of(P::zoom)},
        {"absent", "Call in " + aBrowserName(), TileSource::app(aBrowser())},
        {"absent", "Unnamed", TileSource::of(P::mic)},
        {"absent", std::nullopt, TileSource::of(P::mic)},
    };
    // The service's "unknown" names no platform, so each row falls through to the index and then
    // to the title, with the microphone as the last resort.
    for (const Case &c : cases)
        EXPECT_EQ(CallSource::tile(c.note, "unknown", std::nullopt, c.title, &index), c.tile) << c.note.toStdString();
    // Four of the rows miss the index, and a miss must not send it back to the disk.
    EXPECT_EQ(index.reads(), 1) << "the folder is read once";

    // The table takes a new recording in memory, with no second read. The lookup passes no title,
    // so Slack can only come from the index.
    index.remember(meta("x", "slack", std::nullopt), "plain");
    EXPECT_EQ(CallSource::tile("plain", std::nullopt, std::nullopt, std::nullopt, &index), TileSource::of(P::slack));
}

TEST(CallSource, TheIndexFillsUnderItsLockAndALaterRecordingWins)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Recordings");
    for (int i = 0; i < 200; ++i)
        leave(root, QString::number(i), meta("Zoom call", std::nullopt, std::nullopt, QString("n%1").arg(i)));

    CallSource::Index index;
    // A lookup during the fill waits for the whole index: it never sees a
    // half-filled one.
    std::thread filler([&] { index.reload(root); });
    while (!index.isRead())
        std::this_thread::yield();
    // This runs before the join so that it can overlap the fill. If isRead turned true early and
    // the lookup did not wait, the last notes could be missing.
    EXPECT_TRUE(index.known("n199").has_value());
    filler.join();
    EXPECT_EQ(index.reads(), 1);

    QTemporaryDir two;
    const QString other = two.filePath("Recordings");
    leave(other, "a", meta("x", "zoom", std::nullopt, "same"));
    leave(other, "b", meta("x", "teams", std::nullopt, "same"));
    index.reload(other);
    // Both recordings have the same start time, so the test takes the winner from the listing's
    // own order instead of assuming one.
    const P last = RecordingFiles::all(other).back().meta.platform == QStringLiteral("zoom") ? P::zoom : P::teams;
    EXPECT_EQ(index.known("same")->platform, last);
    EXPECT_FALSE(index.known("n1")) << "reload empties the table";
}
