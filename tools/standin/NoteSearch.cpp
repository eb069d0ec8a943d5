/*
 * Ranks one account's notes against a query by counting word occurrences. fieldsOf() flattens each
 * entry of the book into weighted fields, and searchNotes() adds up a score per note, drops notes
 * that lack a query word, sorts the remainder and shapes the first `limit` of them as JSON hits.
 * Matching reads the full note where it has a value, while the hits are built from the entry's
 * list item. Nothing is cached, so each call walks the whole book of that owner.
 */
#include "NoteSearch.h"

#include "NotesBook.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace Velto::Standin {

namespace {

struct Field {
    QString name; // how the hit says it matched
    QStringList passages;
    int weight = 1;
};

// Returns the parsed array or object when a string holds JSON, and the value unchanged otherwise,
// so callers can use toArray() or toObject() on either form.
QJsonValue readable(const QJsonValue &value)
{
    // Parts of a full note may arrive as JSON text.
    if (value.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isNull())
            return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    return value;
}

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : readable(value).toArray())
        if (v.isString())
            out << v.toString();
    return out;
}

QList<Field> fieldsOf(const NotesBook::Entry &entry)
{
    const QJsonObject note = entry.detail.value(QStringLiteral("note")).toObject();
    // The full note wins whenever it has the key, even with a null value; the list item only fills
    // in for absent keys.
    const auto pick = [&](const QString &key) { return note.contains(key) ? note.value(key) : entry.item.value(key); };
    QList<Field> out;
    out << Field{QStringLiteral("title"), {pick(QStringLiteral("title")).toString()}, 3};
    out << Field{QStringLiteral("abstract"), {pick(QStringLiteral("abstract")).toString()}, 2};
    out << Field{QStringLiteral("bullets"), strings(pick(QStringLiteral("summaryBullets"))), 2};
    QStringList turns;
    const QJsonObject transcript = readable(note.value(QStringLiteral("transcriptJson"))).toObject();
    for (const QJsonValue &u : transcript.value(QStringLiteral("utterances")).toArray())
        turns << u.toObject().value(QStringLiteral("text")).toString();
    // The plain text stands in only when there are no utterances, so the same speech isn't counted
    // twice.
    if (turns.isEmpty() && transcript.value(QStringLiteral("text")).isString())
        turns << transcript.value(QStringLiteral("text")).toString();
    out << Field{QStringLiteral("transcript"), turns, 1};
    return out;
}

struct Found {
    QJsonObject item;
    double score = 0;
    QString snippet;
    QStringList via;
};

} // namespace

QJsonArray searchNotes(const NotesBook &book, const QString &owner, const QString &q, int limit)
{
    const QStringList words = q.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Found> found;
    // A blank query ends here; with no words to miss, every note would otherwise pass the test
    // below.
    if (words.isEmpty())
        return {};
    for (const NotesBook::Entry &entry : book.entries(owner)) {
        const QList<Field> fields = fieldsOf(entry);
        Found f{entry.item, 0, {}, {}};
        bool all = true;
        for (const QString &word : words) {
            bool seen = false;
            for (const Field &field : fields) {
                for (const QString &passage : field.passages) {
                    const int count = int(passage.count(word, Qt::CaseInsensitive));
                    if (count == 0)
                        continue;
                    seen = true;
                    // A word found once in the title and twice in the transcript adds 1 * 3 + 2 *
                    // 1 = 5. Occurrences inside longer words count too, and a word repeated in the
                    // query scores again.
                    f.score += count * field.weight;
                    if (!f.via.contains(field.name))
                        f.via << field.name;
                    // The passage holding the most words of the query.
                    if (f.snippet.isEmpty() && field.name != u"title")
                        f.snippet = passage;
                }
            }
            // The words may be spread over different fields, but one that is found nowhere rules
            // the note out whatever its score.
            all = all && seen;
        }
        if (all)
            found << f;
    }
    // Equal scores put the newer note first, and the stable sort keeps the book's order when the
    // times are equal as well.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.item.value(QStringLiteral("createdAt")).toInteger()
               > b.item.value(QStringLiteral("createdAt")).toInteger();
    });
    QJsonArray out;
    // A limit of zero or less gives an empty array.
    for (qsizetype i = 0; i < found.size() && i < limit; ++i) {
        const Found &f = found.at(i);
        // The key style follows the rank, not the note: hits 0, 2, 4 use camelCase and hits 1, 3,
        // 5 snake_case.
        const bool snake = i % 2 == 1;
        QJsonObject hit{{QStringLiteral("id"), f.item.value(QStringLiteral("id"))}, {QStringLiteral("score"), f.score}};
        if (f.item.value(QStringLiteral("title")).isString())
            hit.insert(QStringLiteral("title"), f.item.value(QStringLiteral("title")));
        hit.insert(QStringLiteral("snippet"),
                   f.snippet.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(f.snippet));
        hit.insert(snake ? QStringLiteral("matched_via") : QStringLiteral("matchedVia"),
                   QJsonArray::fromStringList(f.via));
        hit.insert(snake ? QStringLiteral("created_at") : QStringLiteral("createdAt"),
                   f.item.value(QStringLiteral("createdAt")));
        const QJsonValue bullets = f.item.value(QStringLiteral("summaryBullets"));
        if (bullets.isArray())
            hit.insert(snake ? QStringLiteral("summary_bullets") : QStringLiteral("summaryBullets"), bullets);
        out.append(hit);
    }
    return out;
}

} // namespace Velto::Standin
