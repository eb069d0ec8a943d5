#pragma once

// A notes store over the stand-in's notes service with the seeded notes,
// a page host with the summary shapes, and a note page on it.

#include "Features/Notes/AudioPlayer.h"
#include "Features/Notes/NoteDetailPage.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Notes/ShapesStore.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesServerFixture.h"
#include "NotesService.h"
#include "Platform/Sim/FakeMediaBackend.h"
#include "Platform/Sim/SimServices.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>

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

class NotesTabTest : public NotesServerTest {
protected:
    static inline const QString kOwner = QStringLiteral("usr_t");

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NotesServerTest::SetUp());
        service = Standin::installNotes(server, book, Standin::bearerOwner("t", kOwner));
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

    /// The item's status as the service holds it.
    QString serviceStatus(const QString &id, int index) const
    {
        const auto entry = book->find(kOwner, id);
        if (!entry)
            return {};
        return entry->detail.value("note")
            .toObject()
            .value("actionItems")
            .toArray()
            .at(index)
            .toObject()
            .value("status")
            .toString();
    }

    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<ShapesStore> shapes;
    std::unique_ptr<AudioPlayer> player;
    std::unique_ptr<NotesPageHost> host;
};

} // namespace Velto::Testing
