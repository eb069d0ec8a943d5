#include "StateFolder.h"

#include "Auth.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "SendingService.h"
#include "Platform/Files/SaveFile.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTextStream>

namespace Velto::Standin {

namespace {

// tokens.json holds {"sha256": {digest: account id}}; an older run's file
// held the tokens themselves, {token: account id}, and is read once and
// written back as digests.
const QString kDigests = QStringLiteral("sha256");

} // namespace

// A relative XDG_STATE_HOME is ignored like an empty one, so the folder does not depend on the
// directory the program was started from.
QString defaultStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/velto-standin");
}

StateFolder::StateFolder(QString folder, std::shared_ptr<NotesBook> book, std::shared_ptr<NotesService> notes,
                         std::shared_ptr<SendingService> sends, std::shared_ptr<Accounts> accounts)
    : m_folder(std::move(folder)), m_book(std::move(book)), m_notes(std::move(notes)), m_sends(std::move(sends)),
      m_accounts(std::move(accounts))
{
    m_pending.setSingleShot(true);
    // An interval of 0 fires when control returns to the event loop, and start() on a running
    // timer only restarts it, so ten changes in one turn lead to one save.
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, [this] { save(); });
}

// The book and services are shared and may outlive this object, while their callbacks capture
// this, so they are cleared first. Without open() the timer was never started and nothing is
// written here.
StateFolder::~StateFolder()
{
    if (m_book)
        m_book->changed = nullptr;
    if (m_sends)
        m_sends->changed = nullptr;
    if (m_accounts)
        m_accounts->changed = nullptr;
    if (m_pending.isActive())
        save();
}

QString StateFolder::notesFile() const
{
    return m_folder + QStringLiteral("/notes.json");
}

QString StateFolder::sendsFile() const
{
    return m_folder + QStringLiteral("/sends.json");
}

QString StateFolder::tokensFile() const
{
    return m_folder + QStringLiteral("/tokens.json");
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
        // All three files go, even those whose service was not given. A file that does not exist
        // is no error.
        for (const QString &kept : {notesFile(), sendsFile(), tokensFile()}) {
            if (QFile::exists(kept) && !QFile::remove(kept)) {
                *error = QStringLiteral("cannot remove %1").arg(kept);
                return false;
            }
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
            // QFile::rename does not overwrite, so an earlier file set aside has to go first; only
            // the latest unreadable one is kept.
            QFile::remove(aside);
            file.rename(aside);
            QTextStream(stderr) << "velto-standin: " << notesFile() << " was unreadable (" << parsed.errorString()
                                << "); moved to " << aside << ", starting from the seed\n";
        }
    }
    if (m_sends && !fresh) {
        QFile sends(sendsFile());
        if (sends.open(QIODevice::ReadOnly)) {
            const QJsonDocument doc = QJsonDocument::fromJson(sends.readAll());
            if (doc.isObject())
                m_sends->restore(doc.object());
        }
    }
    if (m_accounts && !fresh) {
        QFile tokens(tokensFile());
        if (tokens.open(QIODevice::ReadOnly)) {
            const QJsonObject kept = QJsonDocument::fromJson(tokens.readAll()).object();
            const QJsonValue digests = kept.value(kDigests);
            // The older form is recognised by having no object under this key. Text that does not
            // parse gives an empty object and so admits nothing on either path.
            if (digests.isObject()) {
                const QJsonObject byDigest = digests.toObject();
                for (auto it = byDigest.begin(); it != byDigest.end(); ++it)
                    if (it.value().isString())
                        m_accounts->admitDigest(it.key(), it.value().toString());
            } else {
                for (auto it = kept.begin(); it != kept.end(); ++it)
                    if (it.value().isString())
                        m_accounts->admit(it.key(), it.value().toString());
            }
        }
    }
    // Hooked only after loading, so that restoring and admitting cannot schedule a save of
    // half-loaded state.
    m_book->changed = [this] { m_pending.start(); };
    if (m_accounts)
        m_accounts->changed = [this] { m_pending.start(); };
    if (m_sends)
        m_sends->changed = [this] { m_pending.start(); };
    // Saving at once shows whether the folder can be written before open() reports success, and
    // turns an older tokens.json into digests.
    if (!save()) {
        *error = QStringLiteral("cannot write %1").arg(notesFile());
        return false;
    }
    return true;
}

// Stopping the timer first spares a second write when save() is called directly while one is
// waiting. A false or empty result from saveFile counts as written, and so does an object that was
// not given. Each result is stored before they are combined, so one failed file does not keep the
// others from being tried.
bool StateFolder::save()
{
    m_pending.stop();
    const bool notes = !Platform::saveFile(notesFile(), QJsonDocument(m_book->toJson()).toJson(QJsonDocument::Compact),
                                           Platform::FileAccess::ownerOnly);
    const bool sends = !m_sends
                       || !Platform::saveFile(sendsFile(),
                                              QJsonDocument(m_sends->toJson()).toJson(QJsonDocument::Compact),
                                              Platform::FileAccess::ownerOnly);
    const bool tokens =
        !m_accounts
        || !Platform::saveFile(
            tokensFile(),
            QJsonDocument(QJsonObject{{kDigests, m_accounts->liveTokens()}}).toJson(QJsonDocument::Compact),
            Platform::FileAccess::ownerOnly);
    return notes && sends && tokens;
}

} // namespace Velto::Standin
