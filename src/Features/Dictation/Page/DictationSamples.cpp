#include "Features/Dictation/Page/DictationSamples.h"

#include <QtCore/QTimeZone>

namespace Velto {

namespace {
struct Sample {
    const char *app;
    int daysBack;
    int minutes;
    const char *text;
};

const Sample table[] = {
    {"Slack", 0, 6, "On my way, give me five minutes."},
    {"Mail", 0, 48,
     "Hi Priya, thanks for sending the contract over so quickly. I went through it and I am happy with the terms. "
     "Could we move the start date to the first day of next quarter?"},
    {"Xcode", 0, 185,
     "Fix the crash when the history file is empty, and add a test that reads a file with a half written last line."},
    {"Notes", 1, 980,
     "Planning call. We agreed to ship the new onboarding flow before the end of the month, with the import step "
     "moved to the second screen so people see their notes sooner. Daniel will own the rollout plan and check in "
     "with support about the questions they expect in the first week. Design still needs a final pass on the empty "
     "states, and we want one more round of testing with the five customers who asked for it. Marketing can start "
     "on the announcement once the copy is settled. Open question: do we keep the old flow behind a switch for a "
     "while, or remove it on launch day? We meet again on Thursday."},
    {"Chrome", 1, 665,
     "Looking for a quiet restaurant near the office for eight people on Thursday evening, somewhere with a good "
     "vegetarian menu."},
    {"Messages", 4, 580,
     "Happy birthday! Sorry I missed your call, I was in a meeting till late. Dinner on Saturday is on me."},
};
} // namespace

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

QList<DictationSession> DictationSamples::sessions(const QDateTime &now)
{
    QList<DictationSession> out;
    int position = 0;
    for (const Sample &s : table) {
        ++position;
        QDateTime start;
        if (s.daysBack == 0)
            start = now.addSecs(-qint64(s.minutes) * 60);
        else
            start = now.date().addDays(-s.daysBack).startOfDay(now.timeZone()).addSecs(qint64(s.minutes) * 60);
        DictationSession session;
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
