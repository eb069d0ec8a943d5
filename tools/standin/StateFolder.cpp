#include "StateFolder.h"

#include "NotesBook.h"
#include "NotesService.h"
#include "Platform/Files/SaveFile.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTextStream>

namespace Velto::Standin {

QString defaultStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/velto-standin");
}

StateFolder::StateFolder(QString folder, std::shared_ptr<NotesBook> book, std::shared_ptr<NotesService> notes)
    : m_folder(std::move(folder)), m_book(std::move(book)), m_notes(std::move(notes))
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, [this] { save(); });
}

StateFolder::~StateFolder()
{
    if (m_book)
        m_book->changed = nullptr;
    if (m_pending.isActive())
        save();
}

QString StateFolder::notesFile() const
{
    return m_folder + QStringLiteral("/notes.json");
}

bool StateFolder::open(bool fresh, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make the state folder %1").arg(m_folder);
        return false;
    }
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(notesFile());
    if (fresh) {
        if (file.exists() && !file.remove()) {
            *error = QStringLiteral("cannot remove %1").arg(notesFile());
            return false;
        }
    } else if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parsed);
        file.close();
        if (parsed.error == QJsonParseError::NoError && doc.isObject()) {
            m_book->restore(doc.object());
            if (m_notes)
                m_notes->resume(QDateTime::currentDateTimeUtc());
        } else {
            const QString aside = notesFile() + QStringLiteral(".unreadable");
            QFile::remove(aside);
            file.rename(aside);
            QTextStream(stderr) << "velto-standin: " << notesFile() << " was unreadable (" << parsed.errorString()
                                << "); moved to " << aside << ", starting from the seed\n";
        }
    }
    m_book->changed = [this] { m_pending.start(); };
    if (!save()) {
        *error = QStringLiteral("cannot write %1").arg(notesFile());
        return false;
    }
    return true;
}

bool StateFolder::save()
{
    m_pending.stop();
    return !Platform::saveFile(notesFile(), QJsonDocument(m_book->toJson()).toJson(QJsonDocument::Compact),
                               Platform::FileAccess::ownerOnly);
}

} // namespace Velto::Standin
