#pragma once

#include "Backend/APIClient.h"
#include "Models/Sharing.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// One note's sharing as the share dialog shows it: its links, the people
/// with access, and every sharing request. Owned shared: each operation
/// holds the model until it ends, so work the dialog started finishes
/// against it after the dialog has gone. Main thread only.
///
/// Flags guard each kind of request (`working` for the link, `sending` for
/// invitations, `removing` per grant); a second request of a kind while one
/// runs is dropped. Failures leave one sentence in `error`; the model never
/// clears `notice` or `error` itself.
class NoteShareModel : public QObject, public std::enable_shared_from_this<NoteShareModel> {
    Q_OBJECT
public:
    /// `webBase` is the web app the link addresses are built on; `clock`
    /// says when "now" is for whether a link is live.
    static std::shared_ptr<NoteShareModel> create(QString noteId, APIClient api, QUrl webBase, Platform::Clock *clock);
    ~NoteShareModel() override;

    QString noteId() const { return m_noteId; }
    const QList<ShareLink> &links() const { return m_links; }
    const QList<NoteGrant> &people() const { return m_people; }
    bool loaded() const { return m_loaded; }
    bool working() const { return m_working; }
    bool sending() const { return m_sending; }
    const QSet<QString> &removing() const { return m_removing; }
    bool stagedAudio() const { return m_stagedAudio; }
    std::optional<QString> notice() const { return m_notice; }
    std::optional<QString> error() const { return m_error; }
    void setNotice(std::optional<QString> notice);
    void setError(std::optional<QString> error);

    /// The first link that works now, in list order.
    std::optional<ShareLink> live() const;
    /// With a live link, whether it carries the recording; else the choice
    /// staged for the link still to be made.
    bool audioOn() const;
    /// The web address of the link `token`: "<web>/share/<token>", the
    /// token one encoded segment; invalid for "", "." and "..".
    QUrl address(const QString &token) const;

    /// Reads the links and the people, both requests at once. A list whose
    /// request fails keeps what it held; only a first load in which both
    /// fail says so. `cancel` drops the answers unread.
    QCoro::Task<> load(CancelToken cancel = {});
    /// Makes the note's link (with the staged audio choice), reloads, and
    /// gives its address; none on failure or while a link request runs.
    QCoro::Task<std::optional<QUrl>> turnOn();
    /// Revokes the first live link, then reloads; a further live link then
    /// becomes the live one.
    QCoro::Task<> turnOff();
    /// Without a live link, stages the choice; with one, changes it there.
    QCoro::Task<> setAudio(bool on);
    /// Shares the note with `email` as a viewer; false when it failed or an
    /// invitation was already under way.
    QCoro::Task<bool> invite(QString email);
    /// Removes the person's access; the rest keep their order.
    QCoro::Task<> remove(NoteGrant grant);

    static QString loadFailedSentence();

signals:
    /// Any field changed (never for a value equal to the old one).
    void changed();

private:
    NoteShareModel(QString noteId, APIClient api, QUrl webBase, Platform::Clock *clock);
    void setLinks(QList<ShareLink> links);
    void setPeople(QList<NoteGrant> people);
    void setLoaded(bool on);
    void setWorking(bool on);
    void setSending(bool on);
    void fail(const std::exception_ptr &error, const QString &fallback);

    const QString m_noteId;
    const APIClient m_api;
    const QUrl m_webBase;
    Platform::Clock *const m_clock;
    QList<ShareLink> m_links;
    QList<NoteGrant> m_people;
    bool m_loaded = false;
    bool m_working = false;
    bool m_sending = false;
    QSet<QString> m_removing;
    bool m_stagedAudio = false;
    std::optional<QString> m_notice;
    std::optional<QString> m_error;
};

} // namespace Velto
