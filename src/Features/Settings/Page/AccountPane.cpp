/*
 * Reads the signed-in user's texts from the host on each call and starts the two account actions.
 * The host's userChanged is tied to changed in setHost(), which makes bound texts read again.
 * Without a host or a user the texts are empty.
 */
#include "Features/Settings/Page/AccountPane.h"

#include "Core/Wiring/Follow.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Platform/UrlOpener.h"

namespace Velto {

AccountPane::AccountPane(QObject *parent) : QObject(parent) {}

AccountPane::~AccountPane() = default;

QUrl AccountPane::manageAddress(const QUrl &web)
{
    QUrl url = web;
    // Taken encoded and set back in strict mode, so percent escapes survive. "/app" and "/app/"
    // both give "/app/dashboard/settings".
    QString base = url.path(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + QStringLiteral("/dashboard/settings"), QUrl::StrictMode);
    return url;
}

void AccountPane::setHost(SettingsPageHost *host)
{
    if (follow(this, m_host, host, &AccountPane::changed, &SettingsPageHost::userChanged))
        emit changed();
}

QString AccountPane::initials() const
{
    const auto user = m_host ? m_host->user() : std::nullopt;
    return user ? user->initials() : QString();
}

QString AccountPane::name() const
{
    const auto user = m_host ? m_host->user() : std::nullopt;
    // Only an absent name gives way to the e-mail address; an empty one is returned as it is.
    return user ? user->name.value_or(user->email) : QString();
}

QString AccountPane::email() const
{
    const auto user = m_host ? m_host->user() : std::nullopt;
    return user ? user->email : QString();
}

void AccountPane::manage()
{
    if (!m_host || !m_host->deps().urlOpener)
        return;
    spawn([](Platform::UrlOpener *opener, QUrl url) -> QCoro::Task<> {
        co_await opener->openWeb(std::move(url));
    }(m_host->deps().urlOpener, manageAddress(m_host->deps().web)));
}

void AccountPane::signOut()
{
    // m_signingOut is never set back, so a pane starts signing out at most once.
    if (m_signingOut || !m_host || !m_host->deps().signOut)
        return;
    m_signingOut = true;
    emit signingOutChanged();
    spawn(m_host->deps().signOut());
}

} // namespace Velto

#include "moc_AccountPane.cpp"
