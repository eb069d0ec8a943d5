#include "NoteSeed.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

namespace Velto::Standin {

QMap<QString, QJsonObject> seededNoteDetails()
{
    QMap<QString, QJsonObject> notes;
    const QDir folder(QStringLiteral(":/standin/notes"));
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject answer = QJsonDocument::fromJson(file.readAll()).object();
        const QString id = answer.value(QStringLiteral("note")).toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            notes.insert(id, answer);
    }
    return notes;
}

} // namespace Velto::Standin
