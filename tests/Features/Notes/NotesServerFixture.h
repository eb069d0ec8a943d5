#pragma once

// What the notes page and note page fixtures stand on: the stand-in on a
// loopback port as the backend, a recordings folder of this computer, and
// the platform doubles the pages' hosts take.

#include "Backend/APIClient.h"
#include "Features/Capture/RecordingMeta.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/RecordingFileReveal.h"
#include "Platform/Sim/SimClipboard.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace Velto::Testing {

class NotesServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        QDir().mkpath(root());
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    QString root() const { return dir.path() + QStringLiteral("/Recordings"); }

    /// A recording folder on this computer whose meta.json names the note.
    void recordingOf(const QString &folder, const QString &noteId)
    {
        QDir().mkpath(root() + "/" + folder);
        QFile f(root() + "/" + folder + "/meta.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        RecordingMeta meta;
        meta.id = folder;
        meta.title = QStringLiteral("Rec");
        meta.startedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc());
        meta.upload = QJsonObject{{"state", "uploaded"}, {"noteId", noteId}};
        f.write(meta.encode());
    }

    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Sim::RecordingFileReveal reveal;
    Platform::Sim::SimClipboard clipboard;
};

} // namespace Velto::Testing
