// A history row's delete on the real history file in a temporary data
// folder: through the dictation page's history and the controller, the
// dictation leaves this computer's file and the stand-in, and its twin of
// the same words and time stays in both.

#include "SessionTestSupport.h"

#include "Features/Dictation/Page/DictationHistorySection.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Platform/Sim/SimClipboard.h"

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;

namespace {

// Checks that deleting one history row removes exactly one dictation when another has the same
// words. The test appends three lines through the controller's history, drains the sync so that
// the service double holds them too, and loads a separate store from the local history for the
// page section to show. The delete then goes in through the section, and its effect is read back
// from the file, the service's sessions and a fresh load of the store.
class DictationHistoryDeleteTest : public SessionFixture {
protected:
    QStringList keysInFile()
    {
        // Draining comes before the read, so that the keys come from the file after the history's
        // pending work and not from the middle of it.
        controller->history()->drain();
        QStringList keys;
        QFile f(controller->history()->path());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &raw : f.readAll().split('\n'))
                if (auto line = DictationHistory::decode(raw))
                    keys << line->clientKey;
        return keys;
    }
};

TEST_F(DictationHistoryDeleteTest, ARowsDeleteErasesItHereAndOnTheService)
{
    signIn();
    DictationController &c = make();
    // Two dictations of the same words, a second apart, and a third.
    const QStringList keys = {"1700000000000-aaaaaa", "1700000000001-bbbbbb", "1700000000002-cccccc"};
    const qint64 at = clock->now().toMSecsSinceEpoch();
    for (int i = 0; i < 3; ++i) {
        HistoryLine l;
        // The offsets give at, at + 1000 and at + 5000 ms: the first two lines share text, word
        // count and app, so only the key and one second tell them apart.
        l.ts = at + (i < 2 ? 0 : 5000) + (i == 1 ? 1000 : 0);
        l.kind = "inserted";
        l.clientKey = keys.at(i);
        l.text = i < 2 ? QStringLiteral("see you soon") : QStringLiteral("another one");
        l.words = i < 2 ? 3 : 2;
        l.app = QStringLiteral("Text Editor");
        runTask(c.history()->append(l));
    }
    runTask(c.sync()->drain());
    ASSERT_EQ(service->sessions().size(), 3);

    DictationStore store(std::nullopt,
                         DictationStore::Operations::fromApi(APIClient(Backend::BaseUrls::at(server.baseUrl()),
                                                                       services.http.get(), services.keychain.get())));
    store.setForgetting(c.forgetStage()->forgetting());
    Platform::Sim::SimClipboard clipboard;
    DictationHistorySection section({&store, settings.get(), &clipboard, [this] { return clock->now(); },
                                     QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()});
    runTask(store.loadLocal(*c.history()));
    QStringList rows;
    for (const auto &e : section.rows()->current())
        if (!e.day)
            rows << e.session.id;
    ASSERT_EQ(rows, (QStringList{keys.at(2), keys.at(1), keys.at(0)})) << "newest first, keyed by the history's keys";

    // The spy has to exist before the delete starts, or an early change of loading would go
    // uncounted. The second change is what the test waits for before it looks at the results.
    QSignalSpy refreshed(&store, &DictationStore::loadingChanged);
    section.deleteRow(keys.at(1));
    ASSERT_TRUE(waitUntil([&] { return refreshed.size() >= 2; }));
    EXPECT_EQ(section.deleteError(), "");
    EXPECT_EQ(keysInFile(), (QStringList{keys.at(0), keys.at(2)}));
    ASSERT_EQ(service->sessions().size(), 2);
    QStringList left;
    for (const QJsonValue &v : service->sessions())
        left << v.toObject().value("clientKey").toString();
    EXPECT_TRUE(left.contains(keys.at(0)) && left.contains(keys.at(2)) && !left.contains(keys.at(1)))
        << left.join(", ").toStdString();

    // Loading again from the history shows that the row is gone from what is stored, not just from
    // the rows held in memory.
    runTask(store.loadLocal(*c.history()));
    rows.clear();
    for (const auto &e : section.rows()->current())
        if (!e.day)
            rows << e.session.id;
    EXPECT_EQ(rows, (QStringList{keys.at(2), keys.at(0)}));
}

} // namespace
