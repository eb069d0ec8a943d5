#include "Features/Capture/CallSource.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace Velto {

CallSource::Index &CallSource::Index::shared()
{
    static Index index;
    return index;
}

QHash<QString, CallSource::Source> CallSource::scan(const QString &root)
{
    QHash<QString, Source> table;
    const QDir dir(root);
    const auto folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        QFile file(dir.filePath(folder + QStringLiteral("/meta.json")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject meta = QJsonDocument::fromJson(file.readAll()).object();
        const QString noteId = meta.value(QStringLiteral("upload")).toObject().value(QStringLiteral("noteId")).toString();
        if (noteId.isEmpty())
            continue;
        Source source;
        source.platform = meta.value(QStringLiteral("platform")).toString(QStringLiteral("mic"));
        const QJsonValue app = meta.value(QStringLiteral("appBundleID"));
        if (app.isString())
            source.appBundleID = app.toString();
        table.insert(noteId, source);
    }
    return table;
}

void CallSource::Index::load(const QString &root)
{
    {
        QMutexLocker lock(&m_lock);
        m_root = root;
    }
    QHash<QString, Source> table = scan(root);
    QMutexLocker lock(&m_lock);
    m_table = std::move(table);
    m_loaded = true;
}

void CallSource::Index::reload(const QString &root)
{
    {
        QMutexLocker lock(&m_lock);
        m_table.clear();
    }
    load(root);
}

bool CallSource::Index::isLoaded() const
{
    QMutexLocker lock(&m_lock);
    return m_loaded;
}

std::optional<CallSource::Source> CallSource::Index::source(const QString &noteId)
{
    QString root;
    {
        QMutexLocker lock(&m_lock);
        if (!m_loaded)
            root = m_root;
    }
    if (!root.isEmpty())
        load(root);
    QMutexLocker lock(&m_lock);
    const auto it = m_table.constFind(noteId);
    if (it == m_table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace Velto
