#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <memory>

namespace Velto::Standin {

class Accounts;
class NotesBook;
class NotesService;
class SendingService;

/// $XDG_STATE_HOME/velto-standin, else ~/.local/state/velto-standin.
QString defaultStateFolder();

/// Keeps the notes book in a folder between runs (notes.json), and the
/// notes' sends to other apps (sends.json) and the live sign-in tokens,
/// as SHA-256 digests (tokens.json), when given: what an earlier run
/// left there replaces the seeded ones, and every change is written back,
/// at most once per main-loop turn and once more on destruction. Tests of
/// other parts never make one: their stand-in starts from its seed.
class StateFolder : public QObject {
public:
    StateFolder(QString folder, std::shared_ptr<NotesBook> book, std::shared_ptr<NotesService> notes,
                std::shared_ptr<SendingService> sends = nullptr, std::shared_ptr<Accounts> accounts = nullptr);
    ~StateFolder() override;

    /// Loads what was kept (nothing with `fresh`, which forgets it) and
    /// starts keeping. False with `error` set when the folder can't be used;
    /// an unreadable notes.json is moved aside and the seed kept.
    bool open(bool fresh, QString *error);
    QString notesFile() const;
    QString sendsFile() const;
    QString tokensFile() const;
    /// Writes the book now; false when the file could not be written.
    bool save();

private:
    QString m_folder;
    std::shared_ptr<NotesBook> m_book;
    std::shared_ptr<NotesService> m_notes;
    std::shared_ptr<SendingService> m_sends;
    std::shared_ptr<Accounts> m_accounts;
    QTimer m_pending;
};

} // namespace Velto::Standin
