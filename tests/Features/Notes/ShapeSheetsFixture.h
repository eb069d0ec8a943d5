#pragma once

// The notes tab's fixture with the stand-in's shapes service beside the
// notes service, the shapes store linked to the notes store, and the shaped
// note loaded.

#include "NotesTabFixture.h"
#include "ShapesService.h"

#include <QtCore/QJsonDocument>

namespace Velto::Testing {

using Failure = Velto::Standin::ShapesService::Failure;
using Route = Velto::Standin::ShapesService::Route;

class ShapesOnStandin : public NotesTabTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NotesTabTest::SetUp());
        shapesService = Standin::installShapes(server, book, Standin::bearerOwner("t", kOwner));
        shapesService->setPauseMs(1);
        shapes->setNotes(store.get());
        ASSERT_NO_FATAL_FAILURE(seed("note_shaped"));
    }
    void TearDown() override
    {
        // A summary still being written (a held stream) ends before the
        // stores and the stand-in go.
        shapes->reset();
        NotesTabTest::TearDown();
    }
    int requests(const QByteArray &method, const QString &path) const
    {
        return int(server.requests(method, path).size());
    }
    QString summaries(const QString &note = QStringLiteral("note_shaped")) const
    {
        return "/v1/notes/" + note + "/summaries";
    }
    bool idle(const QString &note = QStringLiteral("note_shaped")) const
    {
        return !shapes->isWriting(note) && !shapes->versionsLoading().contains(note);
    }

    std::shared_ptr<Standin::ShapesService> shapesService;
};

} // namespace Velto::Testing
