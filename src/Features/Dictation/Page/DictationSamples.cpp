/*
 * Turns a fixed table of texts into dictation sessions placed relative to a given instant.
 * sessions() walks the table once, works out each start in the given zone, counts the text's words
 * with wordCount() and returns the rows in table order. No state is kept between calls, so the
 * same instant and zone give the same list.
 */
#include "Features/Dictation/Page/DictationSamples.h"

#include <QtCore/QTimeZone>

#include <algorithm>

namespace Velto {

namespace {
// minutes is read two ways: back from now when daysBack is 0, otherwise forward from the start of
// that day. So {0, 48} is 48 minutes ago and {1, 980} is 16:20 yesterday, if no clock change falls
// between.
struct Sample {
    const char *app;
    int daysBack;
    int minutes;
    const char *text;
};

const Sample table[] = {
    {"Slack", 0, 6, "On my way, give me five minutes."},
    {"Mail", 0, 48,
     "Hi Priya, thanks for sending the contract so fast. I read it over and I am happy with all of the terms. Could "
     "we move the start date to the first day of the next quarter? Thank you!"},
    {"Xcode", 0, 185,
     "Fix the crash when the history file is empty, and add a test that reads a file with a half written last line."},
    {"Notes", 1, 980,
     "Planning call with Daniel. We agreed to ship the new onboarding flow before the end of the month, with the "
     "import step moved to the second screen so people see their notes soon. Daniel will own the rollout plan and "
     "check in with support on the questions they expect in week one. Design still needs a final pass on the empty "
     "states, and we want one more round of tests with the users who asked. Marketing can start on the post once the "
     "copy is set. Open question: do we keep the old flow behind a switch for a while, or drop it on the day we ship? "
     "We meet on Thursday at ten to decide, so bring a pen."},
    {"Chrome", 1, 665,
     "Looking for a quiet restaurant near the office for eight people on Thursday evening, somewhere with a good "
     "vegetarian menu."},
    {"Messages", 4, 580,
     "Happy birthday! Sorry I missed your call, I was in a meeting till late. Dinner on Saturday is on me."},
};
} // namespace

// Counts the steps from space into a word, so leading, trailing and doubled spaces add nothing: "
// two  words " gives 2 and an empty text 0.
qint64 DictationSamples::wordCount(const QString &text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

QList<DictationSession> DictationSamples::sessions(const QDateTime &now, const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime dayStart = today.startOfDay(zone);
    QList<DictationSession> out;
    int position = 0;
    for (const Sample &s : table) {
        ++position;
        QDateTime start;
        // At 00:30 a row 48 minutes back would land at 23:42 yesterday; the later of the two
        // instants, the day's start, is taken instead.
        if (s.daysBack == 0) {
            // Today's rows never fall onto the day before.
            start = std::max(now.addSecs(-qint64(s.minutes) * 60), dayStart);
        } else {
            // startOfDay() gives the first instant that exists, which matters in zones where a
            // clock change skips midnight. An invalid result falls back to today's start, so the
            // session still gets a usable time.
            const QDateTime day = today.addDays(-s.daysBack).startOfDay(zone);
            const QDateTime from = day.isValid() ? day : dayStart;
            const QDateTime moved = from.addSecs(qint64(s.minutes) * 60);
            start = moved.isValid() ? moved : from;
        }
        DictationSession session;
        // The id comes from the row's place in the table, counted from 1, so reordering the table
        // changes which text an id names.
        session.id = QStringLiteral("sample-%1").arg(position);
        session.startedAt = start.toMSecsSinceEpoch();
        session.kind = QStringLiteral("inserted");
        session.app = QString::fromUtf8(s.app);
        session.text = QString::fromUtf8(s.text);
        session.words = wordCount(session.text);
        out << session;
    }
    return out;
}

} // namespace Velto
