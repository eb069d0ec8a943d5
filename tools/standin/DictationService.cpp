/*
 * Keeps dictation sessions, a personal dictionary and settings in memory and serves them over
 * HTTP, together with transcription and polishing. The constructor sets the defaults and installs
 * the routes, whose handlers run after an authorization check and work on the service's own JSON
 * arrays. Sessions posted by a client go through addSession, which keeps them newest first; the
 * listing depends on that order, while stats computes its figures afresh from the same array.
 * Scripts and queued faults can take the place of the normal answers. installDictation ties the
 * service's life to the server's.
 */
#include "DictationService.h"

#include "HeardAgain.h"
#include "SelfTestSeed.h"

#include "Auth.h"
#include "StandinServer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velto::Standin {

namespace {

// The ids end up in the paths of the DELETE routes, so the braces are left off.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Compares the whole header value exactly, so the "Bearer " prefix with its capital and single
// space is part of the match.
DictationService::Authorize bearerToken(const QByteArray &token)
{
    return [token](const RecordedRequest &request) { return request.header("Authorization") == "Bearer " + token; };
}

// Looks the user up anew at each request instead of settling on one token at the start. The shared
// pointer keeps the accounts alive as long as the check exists.
DictationService::Authorize liveAccount(std::shared_ptr<const Accounts> accounts)
{
    return [accounts](const RecordedRequest &request) { return accounts->userFor(request).has_value(); };
}

// The default learning rule returns a reason to reject, or nothing to accept. It rejects an item
// whose typed and kept texts are equal; two missing fields both read as empty strings, so such an
// item counts as unchanged too. The time is read through m_now, on which the stats and the token
// expiry depend.
DictationService::DictationService(StandinServer &server, Authorize authorize)
    : m_authorize(std::move(authorize)), m_learnRule([](const QJsonObject &item) -> std::optional<QString> {
          if (item.value(QStringLiteral("typed")).toString() == item.value(QStringLiteral("kept")).toString())
              return QStringLiteral("unchanged");
          return std::nullopt;
      }),
      m_now([] { return QDateTime::currentDateTimeUtc(); }), m_settings{{QStringLiteral("enabled"), true},
                                                                        {QStringLiteral("keepText"), true},
                                                                        {QStringLiteral("onDeviceOnly"), false},
                                                                        {QStringLiteral("retentionDays"), 30},
                                                                        {QStringLiteral("autoLearn"), true}}
{
    // Comes last, when the rule, the clock and the settings that the handlers read are in place.
    install(server);
}

// Stores one session and returns its new id. Empty text or app is left out of the object instead
// of written as "", so a reader can tell by the missing key that none was kept.
QString DictationService::addSession(qint64 startedAt, const QString &kind, qint64 words, const QString &text,
                                     const QString &app, qint64 durationMs)
{
    QJsonObject s{{QStringLiteral("id"), uuid()},
                  {QStringLiteral("startedAt"), startedAt},
                  {QStringLiteral("kind"), kind},
                  {QStringLiteral("words"), words},
                  {QStringLiteral("durationMs"), durationMs}};
    if (!text.isEmpty())
        s.insert(QStringLiteral("text"), text);
    if (!app.isEmpty())
        s.insert(QStringLiteral("app"), app);
    // Newest first.
    qsizetype at = 0;
    // With sessions at 300, 200 and 100, a new one at 200 goes to index 1, ahead of its equal. An
    // old session that arrives late therefore still lands in its place, which the listing route
    // needs to cut its pages.
    while (at < m_sessions.size()
           && m_sessions.at(at).toObject().value(QStringLiteral("startedAt")).toInteger() > startedAt)
        ++at;
    m_sessions.insert(at, s);
    return s.value(QStringLiteral("id")).toString();
}

// The two times are independent: delayMs holds the reply back, while ms is merely the duration it
// reports.
Reply DictationService::transcript(const QString &text, int delayMs, int ms)
{
    Reply reply = Reply::json(QJsonObject{{QStringLiteral("text"), text},
                                          {QStringLiteral("provider"), QStringLiteral("standin")},
                                          {QStringLiteral("model"), QStringLiteral("standin-1")},
                                          {QStringLiteral("ms"), ms}});
    reply.delayMs = delayMs;
    return reply;
}

// The body only gives the reply something to cut. With the limit at one byte the client should
// meet a broken connection, not the detail.
Reply DictationService::cutConnection()
{
    Reply reply = Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("cut")}});
    reply.cutAfterBytes = 1;
    return reply;
}

// Appends without looking for duplicates or at the size of the list; the route that adds a word by
// hand checks both before it calls. Without a replacement the key is absent, and the speech token
// route tells the two kinds of entry apart by that.
QString DictationService::addWord(const QString &term, const std::optional<QString> &replacement, bool starred)
{
    QJsonObject w{{QStringLiteral("id"), uuid()}, {QStringLiteral("term"), term}, {QStringLiteral("starred"), starred}};
    if (replacement)
        w.insert(QStringLiteral("replacement"), *replacement);
    m_dictionary.append(w);
    return w.value(QStringLiteral("id")).toString();
}

// Fills the service with a year of sessions and a small dictionary. Everything is derived from
// `now` and the loop counters, with no random numbers, so the same moment gives the same sessions
// apart from their ids. It adds to what is there, so a second call would double the entries.
void DictationService::seedDemo(const QDateTime &now)
{
    const qint64 day = 86'400'000;
    const qint64 end = now.toMSecsSinceEpoch();
    setTokenExtras({}, QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("command")},
                                              {QStringLiteral("phrase"), QStringLiteral("send it")},
                                              {QStringLiteral("action"), QStringLiteral("send")}},
                                  QJsonObject{{QStringLiteral("kind"), QStringLiteral("snippet")},
                                              {QStringLiteral("phrase"), QStringLiteral("my address")},
                                              {QStringLiteral("body"), QStringLiteral("12 Analytical Row, London")}}});
    const QStringList apps{QStringLiteral("Firefox"),  QStringLiteral("Thunderbird"),
                           QStringLiteral("Kate"),     QStringLiteral("Slack"),
                           QStringLiteral("Terminal"), QStringLiteral("LibreOffice Writer")};
    const QStringList texts{QStringLiteral("Let's move the review to Thursday afternoon."),
                            QStringLiteral("Thanks, the numbers look right to me."),
                            QStringLiteral("Remember to attach the punched card layouts."),
                            QStringLiteral("Can you send the Bernoulli table before lunch?")};
    // A year: a streak over the last ten days, then about three days in
    // five; the longer dictations make some days much heavier than others,
    // so every shade of the year's squares appears.
    const int repeats[] = {1, 1, 3, 8, 20};
    for (int d = 0; d < 365; ++d) {
        // Days 0 to 9 are always kept. After that the remainder decides: day 10 gives 0 and day 11
        // gives 2, so both stay, while day 12 gives 4 and is the first one left out. Of each five
        // days, two are skipped.
        if (d > 9 && (d * 7) % 5 >= 3)
            continue;
        for (int i = 0; i < 1 + d % 3; ++i) {
            // A day has at most three sessions, so d * 3 + i is different for each one and makes
            // the texts and apps rotate from session to session.
            const int n = d * 3 + i;
            QStringList sentences;
            // Day 4 has two sessions: the first picks index 4 and gets 20 sentences, the second
            // wraps round to index 0 and gets one.
            for (int r = 0; r < repeats[(d + i) % 5]; ++r)
                sentences << texts.at((n + r) % texts.size());
            const QString text = sentences.join(u' ');
            const qint64 words = text.split(u' ').size();
            // Sessions start one, two or three hours before the seeding time of their day, so none
            // lies in the future. The duration comes to 375 ms a word, a speaking rate of 160
            // words a minute.
            addSession(end - d * day - (i + 1) * 3'600'000, QStringLiteral("inserted"), words, text,
                       apps.at(n % apps.size()), 1500 * words / 4);
        }
    }
    // The list mixes a starred word, plain words and two entries with a replacement, so the token
    // route has something to send under both keyterms and replacements.
    addWord(QStringLiteral("Velto"), std::nullopt, true);
    addWord(QStringLiteral("Bernoulli"));
    addWord(QStringLiteral("Lovelace"), QStringLiteral("Lovelace"));
    addWord(QStringLiteral("analytical engine"), QStringLiteral("Analytical Engine"));
    for (const char *word : {"Babbage", "Menabrea", "Jacquard", "difference engine", "Somerville", "De Morgan",
                             "Hopper", "Turing", "Hollerith"})
        addWord(QString::fromUtf8(word));
}

// Works out totals, daily figures and streaks for a range ending today, with days taken in UTC. A
// range other than "year" is treated as seven days; the route lets only "7d" and "year" through.
QJsonObject DictationService::stats(const QString &range) const
{
    const QDateTime now = m_now().toUTC();
    const int span = range == QLatin1String("year") ? 365 : 7;
    const QDate today = now.date();
    // Today is one of the days counted, hence span - 1: on the 10th, seven days begin on the 4th.
    const QDate first = today.addDays(-(span - 1));
    // The keys are ISO dates, whose text order is also their date order, so the map yields the
    // days oldest first. Days without a session get no entry.
    QMap<QString, QPair<qint64, qint64>> byDay; // sessions, words
    qint64 sessions = 0, words = 0, duration = 0;
    QList<double> wpms;
    QSet<QDate> active;
    for (const QJsonValue &v : m_sessions) {
        const QJsonObject s = v.toObject();
        const QDate date =
            QDateTime::fromMSecsSinceEpoch(s.value(QStringLiteral("startedAt")).toInteger(), Qt::UTC).date();
        // Noted before the range test, because the streaks look at the whole history: a run longer
        // than seven days is reported in full even for "7d".
        active.insert(date);
        if (date < first || date > today)
            continue;
        const qint64 w = s.value(QStringLiteral("words")).toInteger();
        const qint64 ms = s.value(QStringLiteral("durationMs")).toInteger();
        auto &entry = byDay[date.toString(Qt::ISODate)];
        entry.first += 1;
        entry.second += w;
        ++sessions;
        words += w;
        duration += ms;
        // A session without a duration has no speed and would divide by zero. It still counts
        // towards the totals.
        if (ms > 0)
            wpms.append(double(w) * 60000.0 / double(ms));
    }
    QJsonArray days;
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        days.append(QJsonObject{{QStringLiteral("date"), it.key()},
                                {QStringLiteral("sessions"), it.value().first},
                                {QStringLiteral("words"), it.value().second}});
    std::sort(wpms.begin(), wpms.end());
    // With an even count this takes the upper of the two middle values, not their mean: 100, 120,
    // 140 and 160 give 140.
    const qint64 median = wpms.isEmpty() ? 0 : qRound64(wpms.at(wpms.size() / 2));
    // Typing at 40 words a minute against speaking them.
    const double saved = std::max(0.0, double(words) / 40.0 - double(duration) / 60000.0);
    qint64 current = 0;
    // With nothing dictated today, counting starts from yesterday, so a streak is not lost before
    // the day's first dictation. If yesterday is empty too, the result is 0.
    for (QDate d = active.contains(today) ? today : today.addDays(-1); active.contains(d); d = d.addDays(-1))
        ++current;
    qint64 longest = 0;
    for (const QDate &d : active) {
        // Only a day without an active day before it starts a run, so each run is walked once.
        // Activity on the 1st, 2nd, 3rd and 7th is measured from the 1st, giving 3, and from the
        // 7th, giving 1.
        if (active.contains(d.addDays(-1)))
            continue;
        qint64 run = 0;
        for (QDate x = d; active.contains(x); x = x.addDays(1))
            ++run;
        longest = std::max(longest, run);
    }
    // Saved time is in minutes with one decimal and never below zero: 400 words spoken in 150,000
    // ms are 10 minutes of typing less 2.5 of speaking, so 7.5.
    return {{QStringLiteral("range"), range},
            {QStringLiteral("totals"), QJsonObject{{QStringLiteral("sessions"), sessions},
                                                   {QStringLiteral("words"), words},
                                                   {QStringLiteral("durationMs"), duration},
                                                   {QStringLiteral("savedMinutes"), std::round(saved * 10.0) / 10.0},
                                                   {QStringLiteral("medianWpm"), median}}},
            {QStringLiteral("days"), days},
            {QStringLiteral("streak"),
             QJsonObject{{QStringLiteral("current"), current}, {QStringLiteral("longest"), longest}}}};
}

// Registers the routes through two wrappers, `route` for a fixed path and `prefix` for a path that
// ends in an id. A handler passed to either runs only for an authorized request, so it need not
// check again. Handlers read the members when a request comes in, so a changed setting, script or
// word takes effect with the next one.
void DictationService::install(StandinServer &server)
{
    // Every handler checks the token first; `this` outlives the server's
    // handlers because the shared owner keeps both for the test or the run.
    auto route = [this, &server](const QByteArray &method, const QString &path,
                                 std::function<Reply(const RecordedRequest &)> handler) {
        server.on(method, path, [this, handler](const RecordedRequest &request) {
            if (!m_authorize(request))
                return problem(401, QStringLiteral("Not authenticated"));
            return handler(request);
        });
    };
    // The id is what remains after the length of `path`, so the path given here has to end with
    // its slash.
    auto prefix = [this, &server](const QByteArray &method, const QString &path,
                                  std::function<Reply(const RecordedRequest &, const QString &)> handler) {
        server.onPrefix(method, path, [this, path, handler](const RecordedRequest &request) {
            if (!m_authorize(request))
                return problem(401, QStringLiteral("Not authenticated"));
            // One segment: the id is what follows, percent-decoded once.
            const QString rest = request.rawPath.mid(path.size());
            // Tested on the raw path, before decoding, so an encoded slash inside an id does not
            // split it. An empty rest is refused as well, which keeps a bare trailing slash from
            // reaching a handler with no id.
            if (rest.isEmpty() || rest.contains(u'/'))
                return problem(404, QStringLiteral("Not Found"));
            return handler(request, QUrl::fromPercentEncoding(rest.toUtf8()));
        });
    };

    route("GET", QStringLiteral("/v1/dictation/settings"),
          [this](const RecordedRequest &) { return Reply::json(m_settings); });
    // Sends the dictionary along with the token: each term goes into keyterms, and an entry with a
    // replacement is listed as a from/to pair besides.
    route("POST", QStringLiteral("/v1/operator/stt-token"), [this](const RecordedRequest &) {
        QJsonArray terms, replacements;
        for (const QJsonValue &v : m_dictionary) {
            const QJsonObject w = v.toObject();
            terms.append(w.value(QStringLiteral("term")));
            if (w.contains(QStringLiteral("replacement")))
                replacements.append(QJsonObject{{QStringLiteral("from"), w.value(QStringLiteral("term"))},
                                                {QStringLiteral("to"), w.value(QStringLiteral("replacement"))}});
        }
        const QString token = QStringLiteral("standin-stt-") + uuid();
        // The stored expiry and the expiresIn value below state the same 60 seconds and must be
        // changed together.
        m_speechTokens.insert(token, m_now().addSecs(60));
        return Reply::json(
            QJsonObject{{QStringLiteral("token"), token},
                        {QStringLiteral("expiresIn"), 60},
                        {QStringLiteral("onDeviceOnly"), m_settings.value(QStringLiteral("onDeviceOnly"))},
                        {QStringLiteral("keyterms"), terms},
                        {QStringLiteral("replacements"), replacements},
                        {QStringLiteral("modes"), m_tokenModes},
                        {QStringLiteral("commands"), m_tokenCommands}});
    });
    // The sources of a transcript are tried in a fixed order: the script, the self-test, an
    // immediate canned answer, and last the recogniser in m_hearing. The body is checked before
    // them, so even a scripted answer needs a well-formed request.
    route("POST", QStringLiteral("/v1/operator/dictation-transcribe"), [this](const RecordedRequest &request) {
        // Counts malformed requests as well, but not unauthorized ones, which the wrapper has
        // turned away.
        ++m_transcribeCalls;
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("audio")).isString())
            return problem(400, QStringLiteral("audio is required"));
        // The client always writes both lists, empty or not.
        if (!body->value(QStringLiteral("languages")).isArray() || !body->value(QStringLiteral("keyterms")).isArray())
            return problem(400, QStringLiteral("languages and keyterms are required"));
        const QString encoded = body->value(QStringLiteral("audio")).toString();
        const QByteArray audio = QByteArray::fromBase64(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Decoding gives an empty array for invalid base64, so nothing decoded from a non-empty
        // string means bad input, while an empty string is accepted as silence. An odd length
        // cannot hold 16-bit samples: "AAA=" is two bytes and passes, "AA==" is one and is
        // refused.
        if ((audio.isEmpty() && !encoded.isEmpty()) || audio.size() % 2 != 0)
            return problem(400, QStringLiteral("audio must be base64 of 16-bit samples"));
        // A script may decline by returning nothing, and the request then goes on to the normal
        // answers.
        if (m_transcribeScript)
            if (auto scripted = m_transcribeScript(*body))
                return *scripted;
        if (m_selfTest)
            return transcript(m_selfTest->secondHearing(audio));
        // Silence is answered with an empty text whether or not there is a recogniser; without
        // one, other audio gets the fixed sentence.
        if (audio.isEmpty() || !m_hearing)
            return transcript(audio.isEmpty() ? QString() : QStringLiteral("Heard again by the stand-in."));
        QElapsedTimer took;
        took.start();
        // The handler returns before the transcript exists, so the closure keeps its own copies of
        // the audio and the recogniser handle. The timer is copied while running, so the time
        // reported counts from the request, not from the callback.
        return Reply::deferred([hearing = m_hearing, audio, took](Reply::Answer answer) {
            hearAgain(hearing, audio, [answer, took](const QString &text, const QString &error) {
                if (!error.isEmpty()) {
                    answer(problem(500, QStringLiteral("transcription failed: ") + error));
                    return;
                }
                answer(transcript(text, 0, int(took.elapsed())));
            });
        });
    });
    // Offers the request to the script first; the self-test then gets its text back untouched, and
    // otherwise cleanUp does the work.
    route("POST", QStringLiteral("/v1/operator/dictation-polish"), [this](const RecordedRequest &request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("text")).isString())
            return problem(400, QStringLiteral("text is required"));
        if (m_polishScript)
            if (auto scripted = m_polishScript(*body))
                return *scripted;
        const QString sent = body->value(QStringLiteral("text")).toString();
        // The self-test's sentences come formatted already, spoken commands as said.
        if (m_selfTest)
            return Reply::json(QJsonObject{{QStringLiteral("text"), sent},
                                           {QStringLiteral("polished"), false},
                                           {QStringLiteral("model"), QStringLiteral("standin-polish")},
                                           {QStringLiteral("ms"), 5},
                                           {QStringLiteral("markup"), false},
                                           {QStringLiteral("reason"), QStringLiteral("unchanged")}});
        const QString text = cleanUp(sent);
        // "um hello there" becomes "Hello there." and is reported as polished with the reason
        // "ok". A text that cleanUp leaves alone is reported as unchanged.
        const bool changed = text != sent;
        return Reply::json(
            QJsonObject{{QStringLiteral("text"), changed ? text : sent},
                        {QStringLiteral("polished"), changed},
                        {QStringLiteral("model"), QStringLiteral("standin-polish")},
                        {QStringLiteral("ms"), 5},
                        {QStringLiteral("markup"), false},
                        {QStringLiteral("reason"), changed ? QStringLiteral("ok") : QStringLiteral("unchanged")}});
    });
    route("POST", QStringLiteral("/v1/dictation/devices"), [this](const RecordedRequest &request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("installId")).isString())
            return problem(400, QStringLiteral("installId is required"));
        // The device id is made from the first eight characters of the install id, so registering
        // again gives the same device although nothing is stored.
        const QString install = body->value(QStringLiteral("installId")).toString();
        return Reply::json(QJsonObject{{QStringLiteral("device"),
                                        QJsonObject{{QStringLiteral("id"), QStringLiteral("dev_") + install.left(8)},
                                                    {QStringLiteral("installId"), install}}},
                                       {QStringLiteral("keepText"), m_settings.value(QStringLiteral("keepText"))},
                                       {QStringLiteral("enabled"), m_settings.value(QStringLiteral("enabled"))}});
    });
    // Stores a batch that the client may send more than once. The received figure counts all
    // items, stored only the new ones: three new items of which two share a key give 3 and 2.
    route("POST", QStringLiteral("/v1/dictation/sessions"), [this](const RecordedRequest &request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("items")).isArray())
            return problem(400, QStringLiteral("items is required"));
        const QJsonArray items = body->value(QStringLiteral("items")).toArray();
        QSet<QString> known;
        for (const QJsonValue &v : m_sessions)
            known.insert(v.toObject().value(QStringLiteral("clientKey")).toString());
        // With keepText off, the session is stored with its words and duration but without its
        // text, so the stats stay right. A missing setting counts as on.
        const bool keep = m_settings.value(QStringLiteral("keepText")).toBool(true);
        qint64 stored = 0;
        for (const QJsonValue &v : items) {
            const QJsonObject item = v.toObject();
            const QString key = item.value(QStringLiteral("clientKey")).toString();
            // An item without a key could not be recognised when resent, so it is skipped. New
            // keys join the set at once, which also catches a repeat within the same batch.
            if (key.isEmpty() || known.contains(key))
                continue;
            known.insert(key);
            const QString id = addSession(item.value(QStringLiteral("startedAt")).toInteger(),
                                          item.value(QStringLiteral("kind")).toString(),
                                          item.value(QStringLiteral("words")).toInteger(),
                                          keep ? item.value(QStringLiteral("text")).toString() : QString(),
                                          item.value(QStringLiteral("app")).toString(),
                                          item.value(QStringLiteral("durationMs")).toInteger());
            // Remember the client key so a resent batch stores nothing twice.
            for (qsizetype i = 0; i < m_sessions.size(); ++i) {
                // The array hands out a copy, so the changed object has to be written back with
                // replace. The search goes by id because the position depends on the start time,
                // and addSession returns only the id.
                QJsonObject s = m_sessions.at(i).toObject();
                if (s.value(QStringLiteral("id")).toString() == id) {
                    s.insert(QStringLiteral("clientKey"), key);
                    m_sessions.replace(i, s);
                    break;
                }
            }
            ++stored;
        }
        return Reply::json(QJsonObject{{QStringLiteral("received"), items.size()},
                                       {QStringLiteral("stored"), stored},
                                       {QStringLiteral("keepText"), keep}});
    });
    // Notes the keys in the order they arrive, without checking that such sessions exist or
    // dropping repeats.
    route("POST", QStringLiteral("/v1/dictation/sessions/edits"), [this](const RecordedRequest &request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("clientKeys")).isArray())
            return problem(400, QStringLiteral("clientKeys is required"));
        for (const QJsonValue &v : body->value(QStringLiteral("clientKeys")).toArray())
            m_edited.append(v.toString());
        return Reply::json(QJsonObject{});
    });
    route("GET", QStringLiteral("/v1/dictation/sessions"), [this](const RecordedRequest &request) {
        bool ok = false;
        // A missing or unreadable limit parses as 0 and is clamped to 1, but `ok` is then false
        // and the loop uses 50 instead. A readable one is held within range: 0 becomes 1 and 500
        // becomes 200.
        const int limit = std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(&ok), 1, 200);
        const QString beforeText = request.query.queryItemValue(QStringLiteral("before"));
        const qint64 before = beforeText.isEmpty() ? std::numeric_limits<qint64>::max() : beforeText.toLongLong();
        QJsonArray items;
        for (const QJsonValue &v : m_sessions) {
            QJsonObject s = v.toObject();
            // Only sessions strictly older than `before` are listed, so a client can pass the
            // start time of its last item to get the next page. Stopping at the limit is right
            // only because the array is newest first.
            if (s.value(QStringLiteral("startedAt")).toInteger() >= before)
                continue;
            if (items.size() >= (ok ? limit : 50))
                break;
            // Both keys are dropped from the copy, not from the stored session, which still needs
            // them for spotting resent items and for the stats. The total below counts all
            // sessions, not just this page.
            s.remove(QStringLiteral("clientKey"));
            s.remove(QStringLiteral("durationMs"));
            items.append(s);
        }
        return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("total"), m_sessions.size()}});
    });
    prefix("DELETE", QStringLiteral("/v1/dictation/sessions/"), [this](const RecordedRequest &, const QString &id) {
        for (qsizetype i = 0; i < m_sessions.size(); ++i)
            if (m_sessions.at(i).toObject().value(QStringLiteral("id")).toString() == id) {
                // Removal shifts the later elements down, so the loop must not go on with its
                // index; the return sees to that.
                m_sessions.removeAt(i);
                return Reply::noContent();
            }
        return problem(404, QStringLiteral("No such dictation"));
    });
    route("DELETE", QStringLiteral("/v1/dictation/sessions"), [this](const RecordedRequest &) {
        // The client keys go with the sessions, so a batch resent after this is stored as new.
        m_sessions = QJsonArray{};
        return Reply::noContent();
    });
    route("GET", QStringLiteral("/v1/dictation/stats"), [this](const RecordedRequest &request) {
        const QString range = request.query.queryItemValue(QStringLiteral("range"));
        if (range != QLatin1String("7d") && range != QLatin1String("year"))
            return problem(400, QStringLiteral("range must be 7d or year"));
        // Each failure asked for is used up by one request with a valid range; a wrong range has
        // been refused before and leaves the count alone.
        if (m_statsFailures > 0) {
            --m_statsFailures;
            return problem(503, QStringLiteral("Dictation numbers are unavailable right now."));
        }
        return Reply::json(stats(range));
    });
    route("GET", QStringLiteral("/v1/dictation/dictionary"), [this](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("items"), m_dictionary}});
    });
    // Adds a word by hand. The term is trimmed before the checks, so blanks alone count as
    // missing; the replacement is kept as sent, and even an empty string is stored as one.
    route("POST", QStringLiteral("/v1/dictation/dictionary"), [this](const RecordedRequest &request) {
        const auto body = bodyObject(request);
        const QString term = body ? body->value(QStringLiteral("term")).toString().trimmed() : QString();
        if (term.isEmpty())
            return problem(400, QStringLiteral("term is required"));
        // Tested before the duplicates, so a full list gives this answer even for a word already
        // in it. The number in the message is written out and has to be kept in step with
        // maxWords.
        if (m_dictionary.size() >= maxWords)
            return problem(400, QStringLiteral("The list is full (200 words)."));
        for (const QJsonValue &v : m_dictionary)
            if (v.toObject().value(QStringLiteral("term")).toString().compare(term, Qt::CaseInsensitive) == 0)
                return problem(409, QStringLiteral("That word is already in your dictionary."));
        std::optional<QString> replacement;
        if (body->value(QStringLiteral("replacement")).isString())
            replacement = body->value(QStringLiteral("replacement")).toString();
        addWord(term, replacement, body->value(QStringLiteral("starred")).toBool());
        // addWord appends, so the last entry is the new one, with its id.
        return Reply::json(m_dictionary.last().toObject());
    });
    prefix("DELETE", QStringLiteral("/v1/dictation/dictionary/"), [this](const RecordedRequest &, const QString &id) {
        for (qsizetype i = 0; i < m_dictionary.size(); ++i)
            if (m_dictionary.at(i).toObject().value(QStringLiteral("id")).toString() == id) {
                m_dictionary.removeAt(i);
                return Reply::noContent();
            }
        return problem(404, QStringLiteral("No such word"));
    });
    // Both usage routes expect "terms", the one for commands included. They check its shape and
    // store nothing.
    for (const QString &path :
         {QStringLiteral("/v1/dictation/dictionary/usage"), QStringLiteral("/v1/dictation/commands/usage")}) {
        route("POST", path, [](const RecordedRequest &request) {
            const auto body = bodyObject(request);
            if (!body || !body->value(QStringLiteral("terms")).isArray())
                return problem(400, QStringLiteral("terms is required"));
            return Reply::json(QJsonObject{});
        });
    }
    // Learns words from the client's corrections and reports for each item whether it was accepted
    // or why not. Calls are counted first, then a queued fault is played, and only after that are
    // the items looked at.
    route("POST", QStringLiteral("/v1/dictation/dictionary/learn"), [this](const RecordedRequest &request) {
        const auto body = bodyObject(request);
        // Counted per install even when a fault or a bad request follows, so a test can see
        // retries. A body without an install id counts under the empty string; an unreadable body
        // is not counted.
        if (body)
            ++m_learnCalls[body->value(QStringLiteral("installId")).toString()];
        if (!m_learnFaults.isEmpty()) {
            // Faults are used up in the order they were queued, one for each request.
            const auto [fault, status] = m_learnFaults.takeFirst();
            switch (fault) {
            // An empty body, unlike the problem replies elsewhere, makes this look like a server
            // that does not have the route.
            case LearnFault::NotDeployed: return Reply::raw(404, QByteArray());
            case LearnFault::ServerError: return problem(status, QStringLiteral("Learning is unavailable right now."));
            case LearnFault::Cut: {
                Reply cut = Reply::json(QJsonObject{{QStringLiteral("accepted"), QJsonArray{}}});
                // Nothing of the reply is to go out, so the client cannot tell from it whether its
                // items were taken. None were: the fault returns before they are read.
                cut.cutAfterBytes = 0;
                return cut;
            }
            }
        }
        if (!body || !body->value(QStringLiteral("items")).isArray())
            return problem(400, QStringLiteral("items is required"));
        // Reads the dictionary as it stands at that moment, so a word accepted earlier in the
        // batch makes a second one like it fail, whatever its case.
        const auto known = [this](const QString &term) {
            for (const QJsonValue &w : std::as_const(m_dictionary))
                if (w.toObject().value(QStringLiteral("term")).toString().compare(term, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        QJsonArray accepted, rejected;
        for (const QJsonValue &v : body->value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = v.toObject();
            const QJsonValue typed = item.value(QStringLiteral("typed"));
            const QJsonValue kept = item.value(QStringLiteral("kept"));
            const bool pair = item.value(QStringLiteral("hint")).toString() == QLatin1String("pair");
            // A pair is listed under the text as recognised, a word as written.
            const QString term = pair ? typed.toString() : kept.toString();
            // The rule speaks first, so its reason is the one reported even when the word is
            // already listed. Only an item it lets pass is compared with the dictionary.
            std::optional<QString> reason = m_learnRule(item);
            if (!reason && known(term))
                reason = QStringLiteral("exists_manual");
            if (reason) {
                rejected.append(QJsonObject{{QStringLiteral("typed"), typed},
                                            {QStringLiteral("kept"), kept},
                                            {QStringLiteral("reason"), *reason}});
                continue;
            }
            // With typed "jon" and kept "John", the hint "pair" stores "jon" with "John" as its
            // replacement; without that hint, "John" is stored as a plain word.
            const QString id = pair ? addWord(term, kept.toString()) : addWord(term);
            accepted.append(
                QJsonObject{{QStringLiteral("typed"), typed},
                            {QStringLiteral("kept"), kept},
                            {QStringLiteral("action"), pair ? QStringLiteral("pair") : QStringLiteral("word")},
                            {QStringLiteral("id"), id}});
        }
        return Reply::json(QJsonObject{{QStringLiteral("accepted"), accepted}, {QStringLiteral("rejected"), rejected}});
    });
}

// Drops hesitations, capitalises the start of each sentence and closes the last one: "um so, uh,
// we ship friday" becomes "So, we ship friday." Splitting at blanks and joining with one also
// reduces repeated spaces, which alone is enough to count as a change.
QString DictationService::cleanUp(const QString &text)
{
    static const QStringList hesitations = {QStringLiteral("um"),  QStringLiteral("umm"), QStringLiteral("uh"),
                                            QStringLiteral("uhm"), QStringLiteral("er"),  QStringLiteral("erm"),
                                            QStringLiteral("ah"),  QStringLiteral("hmm")};
    QStringList kept;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        QString bare = word.toLower();
        // Strips trailing marks for the comparison only, so "Um..." and "uh," are recognised. A
        // kept word retains its punctuation; a dropped one takes it along.
        while (!bare.isEmpty() && QStringLiteral(",.!?").contains(bare.back()))
            bare.chop(1);
        if (!hesitations.contains(bare))
            kept.append(word.trimmed());
    }
    QString out = kept.join(u' ').trimmed();
    // True while the next letter would open a sentence. Another character that is not a space
    // clears it, so "3 people" keeps its small p, and in "3.5 is" the 5 cancels the sentence start
    // set by the dot.
    bool start = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (start && out.at(i).isLetter()) {
            out[i] = out.at(i).toUpper();
            start = false;
        } else if (out.at(i) == u'.' || out.at(i) == u'!' || out.at(i) == u'?') {
            start = true;
        } else if (!out.at(i).isSpace()) {
            start = false;
        }
    }
    // A text made up of hesitations alone ends up empty and stays so, without a lone full stop.
    if (!out.isEmpty() && !out.endsWith(u'.') && !out.endsWith(u'!') && !out.endsWith(u'?'))
        out += u'.';
    return out;
}

// Creates the service and keeps it alive with the server. The handlers hold only a plain `this`,
// so the closure connected to the server's destroyed signal owns a share of the service; it
// survives even if the caller drops the returned pointer.
std::shared_ptr<DictationService> installDictation(StandinServer &server, DictationService::Authorize authorize)
{
    auto service = std::make_shared<DictationService>(server, std::move(authorize));
    // The routes use the service for as long as the server answers.
    QObject::connect(&server, &QObject::destroyed, [service] {});
    return service;
}

} // namespace Velto::Standin
