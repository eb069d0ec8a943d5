#pragma once

#include "Auth/SessionStore.h"
#include "Models/User.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

/// The account screens of the first run, decided here and drawn by views
/// that only lay them out: the welcome (first run, or just updated), the
/// wait for the browser, and the welcome back.
namespace SignInTexts {

/// One of the welcome screen's two buttons and the browser flow it starts.
struct Action {
    QString text;
    SessionStore::Intent intent = SessionStore::Intent::SignIn;
    bool operator==(const Action &) const = default;
};

struct Welcome {
    QString title;
    QString subtitle;
    /// The default button (Return), drawn large and primary.
    Action primary;
    /// The other way in: a wide secondary button on the first run, a small
    /// ghost one after an update.
    Action secondary;
    /// The first run's layout: both buttons one width, the foot note below.
    bool firstRun = true;
    std::optional<QString> error;
    std::optional<QString> footNote;
};

/// `updatedTo`: the version this computer was just updated to, if any.
Welcome welcome(const std::optional<QString> &updatedTo, const std::optional<QString> &error);

struct Waiting {
    QString title;
    QString subtitle;
};

/// What the wait says, by the page the browser was sent to.
Waiting waiting(SessionStore::Intent intent, const QString &webHost);

struct SignedIn {
    QString title;
    QString subtitle;
    QString initials;
};

SignedIn signedIn(const User &user);

} // namespace SignInTexts

/// The account screens' side that talks to the session: what they show for
/// its state, and every call into it. Made by the first-run flow.
class SignInSteps : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SignInStepsModel)
    QML_UNCREATABLE("made by the first-run flow")
    /// {title, subtitle, primary, primaryIntent, secondary, secondaryIntent,
    ///  firstRun, error, footNote} (error and footNote empty when absent).
    Q_PROPERTY(QVariantMap welcome READ welcomeMap NOTIFY changed)
    /// {title, subtitle}.
    Q_PROPERTY(QVariantMap waiting READ waitingMap NOTIFY changed)
    /// {title, subtitle, initials} of the signed-in user.
    Q_PROPERTY(QVariantMap signedIn READ signedInMap NOTIFY changed)
public:
    SignInSteps(SessionStore *session, std::optional<QString> updatedTo, QString webHost, QObject *parent = nullptr);

    SignInTexts::Welcome welcome() const;
    SignInTexts::Waiting waiting() const;
    SignInTexts::SignedIn signedIn() const;
    QVariantMap welcomeMap() const;
    QVariantMap waitingMap() const;
    QVariantMap signedInMap() const;

    /// A welcome button: the browser flow for `intent` (a SessionStore::Intent),
    /// started and left to run.
    Q_INVOKABLE void begin(int intent);
    /// "Open the page again": the same page with the same pending state;
    /// nothing when no sign-in is pending.
    Q_INVOKABLE void reopen();
    /// "Cancel": the pending sign-in is forgotten, so a browser coming back
    /// later signs nobody in; nothing is sent to the service.
    Q_INVOKABLE void cancel();
    /// "Not you?": signs out here and at the service.
    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    QPointer<SessionStore> m_session;
    std::optional<QString> m_updatedTo;
    QString m_webHost;
};

} // namespace Velto
