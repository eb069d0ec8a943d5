/*
 * Loads the bundled notes from the program's resources into a map from note id to the whole answer
 * object. withDueDays() rewrites each answer on the way, turning relative due dates into real ones
 * counted from `today`, so the seeded tasks don't age.
 */
#include "NoteSeed.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace Velto::Standin {

namespace {

QJsonObject withDueDays(QJsonObject answer, QDate today)
{
    // The anchors demand that the placeholder is the entire value, so ordinary dates stay as they
    // are.
    static const QRegularExpression relative(QStringLiteral("^\\{\\{day\\+(\\d+)\\}\\}$"));
    QJsonObject note = answer.value(QStringLiteral("note")).toObject();
    const QJsonValue itemsValue = note.value(QStringLiteral("actionItems"));
    if (!itemsValue.isArray())
        return answer;
    QJsonArray items = itemsValue.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        const QRegularExpressionMatch m = relative.match(item.value(QStringLiteral("due_date")).toString());
        if (!m.hasMatch())
            continue;
        // "{{day+3}}" becomes the ISO date three days after `today`, with addDays() carrying over
        // month ends.
        item.insert(QStringLiteral("due_date"), today.addDays(m.captured(1).toInt()).toString(Qt::ISODate));
        items.replace(i, item);
    }
    // Qt's JSON values are copies, so the edited array must be put back at each level.
    note.insert(QStringLiteral("actionItems"), items);
    answer.insert(QStringLiteral("note"), note);
    return answer;
}

} // namespace

QMap<QString, QJsonObject> seededNoteDetails(QDate today)
{
    if (!today.isValid())
        today = QDate::currentDate();
    QMap<QString, QJsonObject> notes;
    const QDir folder(QStringLiteral(":/standin/notes"));
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject answer = withDueDays(QJsonDocument::fromJson(file.readAll()).object(), today);
        const QString id = answer.value(QStringLiteral("note")).toObject().value(QStringLiteral("id")).toString();
        // Malformed JSON parses to an empty object and is dropped here; for a repeated id the file
        // later in name order wins.
        if (!id.isEmpty())
            notes.insert(id, answer);
    }
    return notes;
}

} // namespace Velto::Standin
