#pragma once

// The stand-in's sharing service on a loopback port, one note's model over
// the real client, and the fake clock that says what "now" is.

#include "Backend/APIClient.h"
#include "Features/Notes/Sharing/NoteShareModel.h"
#include "Models/User.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimClipboard.h"
#include "NotesService.h"
#include "SharingService.h"
#include "StandinServer.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

namespace Velto::Testing {

// The signed-in user of the sharing tests.
inline User ada()
{
    User u;
    u.id = QStringLiteral("usr_ada");
    u.email = QStringLiteral("ada@example.com");
    u.name = QStringLiteral("Ada Lovelace");
    return u;
}

class SharingTest : public ::testing::Test {
protected:
    using Route = Standin::SharingService::Route;
    using Fault = Standin::SharingService::Fault;

    static inline const QString kNote = QStringLiteral("note 1/a");
    static inline const QUrl kWeb = QUrl(QStringLiteral("https://app.velto.test/base"));

    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        sharing = Standin::installSharing(server, nullptr, Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        sharing->setNow([this] { return clock.now(); });
    }

    APIClient api()
    {
        return APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    }
    std::shared_ptr<NoteShareModel> makeModel(const QString &note = kNote)
    {
        return NoteShareModel::create(note, api(), kWeb, &clock);
    }
    /// The demo set on the note: two live links (the first without audio),
    /// an expired and a revoked one, and three people.
    void seed(const QString &note = kNote) { sharing->seedDemo(note, clock.now()); }
    QList<Standin::RecordedRequest> requests(const QByteArray &method) const
    {
        QList<Standin::RecordedRequest> out;
        for (const auto &r : server.requests())
            if (r.method == method)
                out << r;
        return out;
    }

    Standin::StandinServer server;
    Platform::QtHttpTransport transport;
    Platform::Sim::FakeClock clock;
    std::shared_ptr<Standin::SharingService> sharing;
};

} // namespace Velto::Testing
