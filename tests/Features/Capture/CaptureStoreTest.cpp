#include "Features/Capture/CallSource.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/HandleController.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtCore/QTemporaryDir>

#include <thread>

using namespace Velto;

TEST(CaptureStore, TheHandleFollowsTheStoreItIsGiven)
{
    CaptureStore store;
    EXPECT_EQ(store.handle()->capture(), nullptr);
    store.handle()->setCapture(&store);
    EXPECT_EQ(store.handle()->capture(), &store);
}

TEST(CaptureStore, AStartThatCannotRecordStaysIdleAndSaysWhy)
{
    CaptureStore store;
    QSignalSpy state(&store, &CaptureStore::stateChanged);
    bool saved = false;
    store.onSaved = [&](const QString &) { saved = true; };

    Testing::runTask(store.start(QStringLiteral("Recording"), std::nullopt, std::nullopt));

    EXPECT_EQ(store.state(), CaptureStore::State::idle);
    EXPECT_FALSE(store.active());
    EXPECT_EQ(store.error(), CaptureStore::unavailableMessage());
    EXPECT_EQ(state.count(), 0);

    // Nothing runs, so stopping, pausing and quitting change nothing.
    Testing::runTask(store.stop(CaptureStore::StopReason::you));
    store.togglePause();
    store.stopForQuit();
    Testing::runTask(store.recoverAtLaunch());
    EXPECT_EQ(store.state(), CaptureStore::State::idle);
    EXPECT_EQ(state.count(), 0);
    EXPECT_FALSE(saved);
}

TEST(CaptureStore, StopReasonsHaveTheirNames)
{
    using R = CaptureStore::StopReason;
    const QList<std::pair<R, QString>> names{{R::you, "you"},   {R::silence, "silence"}, {R::cap, "cap"},
                                             {R::quit, "quit"}, {R::sleep, "sleep"},     {R::input, "input"},
                                             {R::callEnded, "callEnded"}};
    for (const auto &[reason, name] : names)
        EXPECT_EQ(rawValue(reason), name);
}

namespace {
void writeMeta(const QString &root, const QString &folder, const QByteArray &json)
{
    QDir().mkpath(root + "/" + folder);
    QFile file(root + "/" + folder + "/meta.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}
} // namespace

TEST(CallSourceIndex, ReadsUploadedRecordingsAndReloadsWithoutBlockingReaders)
{
    QTemporaryDir dir;
    writeMeta(dir.path(), "a", R"({"upload":{"noteId":"n1"},"platform":"zoom","appBundleID":"us.zoom.xos"})");
    writeMeta(dir.path(), "b", R"({"upload":{"noteId":"n2"}})");
    writeMeta(dir.path(), "c", R"({"platform":"teams"})");
    writeMeta(dir.path(), "d", "not json");

    const auto table = CallSource::scan(dir.path());
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.value("n1"), (CallSource::Source{"zoom", QString("us.zoom.xos")}));
    EXPECT_EQ(table.value("n2"), (CallSource::Source{"mic", std::nullopt}));

    CallSource::Index index;
    EXPECT_FALSE(index.isLoaded());
    // A reload on another thread while the main thread reads: no deadlock.
    std::thread loader([&] { index.load(dir.path()); });
    for (int i = 0; i < 1000; ++i)
        (void)index.isLoaded();
    loader.join();
    EXPECT_TRUE(index.isLoaded());
    EXPECT_EQ(index.source("n1")->platform, QStringLiteral("zoom"));
    EXPECT_FALSE(index.source("missing"));
}
