#pragma once

// A notes store over the stand-in's notes service with the seeded notes,
// a page host with the summary shapes, and a note page on it.

#include "Features/Capture/RecordingMeta.h"
#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeMediaBackend.h"
#include "Platform/Sim/RecordingFileReveal.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimServices.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

namespace Velto::Testing {

/// The day the seeded due days count from, and the moment the tests read
/// due labels at.
inline QDate seedToday()
{
    return QDate(2026, 6, 1); // a Monday
}

inline DateLabels::Context seedContext()
{
    DateLabels::Context c;
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    c.zone = QTimeZone::utc();
    c.now = QDateTime(seedToday(), QTime(12, 0), QTimeZone::utc());
    return c;
}

/// A seeded note's answer as the stand-in serves it, due days counted
/// from `today`.
inline QJsonObject seededAnswer(const QString &id, QDate today = seedToday())
{
    return Standin::seededNoteDetails(today).value(id);
}

inline NoteDetail seededNote(const QString &id)
{
    return NoteDetailResponse::fromJson(seededAnswer(id)).note;
}

class NotesTabTest : public ::testing::Test {
protected:
    static inline const QString kOwner = QStringLiteral("usr_t");

    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        Backend::setBaseUrls(server.baseUrl(), server.baseUrl());
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", kOwner));
        QDir().mkpath(root());
        store = std::make_unique<NotesStore>(api(), &clock);
        shapes = std::make_unique<ShapesStore>(api());
        player = std::make_unique<AudioPlayer>(fakeMediaBackends(std::make_shared<FakeMediaBackend::Log>()));
        NotesPageHost::Deps d;
        d.notes = store.get();
        d.player = player.get();
        d.shapes = shapes.get();
        d.reveal = &reveal;
        d.clipboard = &clipboard;
        d.clock = &clock;
        d.recordingsRoot = root();
        host = std::make_unique<NotesPageHost>(std::move(d));
    }

    APIClient api()
    {
        return APIClient(&transport, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    QString root() const { return dir.path() + QStringLiteral("/Recordings"); }

    /// Puts the answer into the service's book and loads it into the store.
    void put(const QJsonObject &answer)
    {
        const QJsonObject note = answer.value("note").toObject();
        QJsonObject item{{"id", note.value("id")},
                         {"title", note.value("title")},
                         {"status", note.value("status")},
                         {"createdAt", qint64(1700000000000)}};
        book->put(kOwner, item, answer);
        runTask(store->loadDetail(note.value("id").toString(), true));
        ASSERT_TRUE(store->detail(note.value("id").toString())) << note.value("id").toString().toStdString();
    }
    void seed(const QString &id, QDate today = seedToday()) { put(seededAnswer(id, today)); }

    /// A recording folder on this computer that became the note.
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

    /// The item's status as the service holds it.
    QString serviceStatus(const QString &id, int index) const
    {
        const auto entry = book->find(kOwner, id);
        if (!entry)
            return {};
        return entry->detail.value("note").toObject().value("actionItems").toArray().at(index).toObject()
            .value("status").toString();
    }

    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    Platform::Sim::RecordingFileReveal reveal;
    Platform::Sim::SimClipboard clipboard;
    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<ShapesStore> shapes;
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<NotesPageHost> host;
};

} // namespace Velto::Testing
