/*
 * Checks how the record button looks in each recording state and how its view model passes that
 * on. The form is worked out from a state and a number of seconds alone, so the first tests are
 * plain tables. The model holds one such form, takes new input through show() or from a bound
 * CaptureStore, and signals when the form differs. Refused starts travel by a second path, from
 * the store's error to the model's notice, which has its own signal and stays until it is cleared.
 */
#include "Features/Shell/RecordButtonModel.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using S = CaptureStore::State;
using M = RecordButtonForm::Marker;

TEST(RecordButtonForm, FollowsTheRecordingState)
{
    // All rows use 192 seconds, which is 3 * 60 + 12 and so reads "03:12". The paused row shows a
    // word in place of the time, while the loop still expects the clock field to hold 03:12.
    const struct {
        S state;
        bool recording, paused, stopping;
        M marker;
        const char *text, *symbol, *tooltip;
    } rows[] = {
        {S::idle, false, false, false, M::none, "", "record.circle", "Record"},
        {S::starting, true, false, false, M::live, "03:12", "", "Stop recording"},
        {S::recording, true, false, false, M::live, "03:12", "", "Stop recording"},
        {S::paused, true, true, false, M::dim, "Paused", "", "Stop recording"},
        {S::stopping, true, false, true, M::live, "03:12", "", "Stop recording"},
    };
    for (const auto &r : rows) {
        const RecordButtonForm f = RecordButtonForm::of(r.state, 192);
        SCOPED_TRACE(int(r.state));
        EXPECT_EQ(f.recording, r.recording);
        EXPECT_EQ(f.paused, r.paused);
        EXPECT_EQ(f.stopping, r.stopping);
        EXPECT_EQ(f.marker, r.marker);
        EXPECT_EQ(f.text, QString::fromUtf8(r.text));
        EXPECT_EQ(f.symbol, QString::fromUtf8(r.symbol));
        EXPECT_EQ(f.tooltip, QString::fromUtf8(r.tooltip));
        EXPECT_EQ(f.clock, QStringLiteral("03:12"));
    }
}

TEST(RecordButtonForm, ClockTurnsToHoursAtOneHour)
{
    // Both sides of the hour are covered: 3599 is 59 * 60 + 59 and keeps two fields, 3600 adds an
    // hour field without a leading zero. 36000 + 61 is ten hours, one minute and one second.
    const struct {
        int seconds;
        const char *clock;
    } rows[] = {{0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {36000 + 61, "10:01:01"}};
    for (const auto &r : rows)
        EXPECT_EQ(RecordButtonForm::of(S::recording, r.seconds).text, QString::fromUtf8(r.clock)) << r.seconds;
}

TEST(RecordButtonModel, ShowsTheIdleFormWithoutAStoreAndFollowsOne)
{
    RecordButtonModel model;
    EXPECT_FALSE(model.recording());
    EXPECT_EQ(model.symbol(), QStringLiteral("record.circle"));

    QSignalSpy changed(&model, &RecordButtonModel::formChanged);
    model.show(int(S::paused), 5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.paused());
    EXPECT_EQ(model.text(), QStringLiteral("Paused"));
    model.show(int(S::paused), 5);
    EXPECT_EQ(changed.count(), 1) << "an equal form is not announced again";
    // 42 matches no state, so the paused form from before must survive.
    model.show(42, 5);
    EXPECT_TRUE(model.paused()) << "an unknown state is ignored";

    // Binding a store shows the store's state, idle here.
    CaptureStore store;
    model.setCapture(&store);
    EXPECT_FALSE(model.recording());
    EXPECT_EQ(model.capture(), &store);
}

// A refused start reaches the page's notice; every refused press shows it
// again, even with the same sentence, and a failure from before the view
// was bound is old news.
TEST(RecordButtonModel, ARefusedStartIsNoticedEachTime)
{
    CaptureStore store;
    Testing::runTask(store.start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
    // Without a stored error here, the empty notice below would prove nothing about old failures.
    ASSERT_FALSE(store.error().isEmpty());

    RecordButtonModel model;
    model.setCapture(&store);
    EXPECT_EQ(model.notice(), QString());

    QSignalSpy notices(&model, &RecordButtonModel::noticeChanged);
    for (int press = 1; press <= 2; ++press) {
        Testing::runTask(store.start(QStringLiteral("Recording"), std::nullopt, std::nullopt));
        EXPECT_EQ(model.notice(), CaptureStore::unavailableMessage()) << press;
        model.clearNotice();
        EXPECT_EQ(model.notice(), QString()) << press;
    }
    // Two presses, each setting the notice and clearing it, give at least four changes. Clearing
    // in between is what makes the same sentence count as a change the second time.
    EXPECT_GE(notices.count(), 4);
}
