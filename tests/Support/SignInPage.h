#pragma once

// The browser's part of a sign-in against the stand-in: its sign-in page
// for one of its seeded accounts, and the velto:// link that page offers.

#include "Auth/SessionStore.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Services.h"
#include "Platform/Sim/SimServices.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace Velto::Testing {

/// The app link the stand-in's sign-in `page` (as the app opened it) gives
/// `account`, fetched over `http`; empty when the page offers none.
inline QUrl signInLink(Platform::HttpTransport &http, QUrl page, const QString &account)
{
    QUrlQuery query(page);
    query.addQueryItem(QStringLiteral("account"), account);
    page.setQuery(query);
    Platform::HttpRequest request;
    request.url = page;
    const QString html = QString::fromUtf8(runTask(http.send(request)).body);
    static const QRegularExpression link(QStringLiteral("href=\"(velto://auth\\?[^\"]+)\""));
    const QRegularExpressionMatch m = link.match(html);
    if (!m.hasMatch())
        return {};
    return QUrl(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
}

/// Signs `account` in as a user does: `session` opens the sign-in page in
/// the browser (the double of `services`), whose link it is handed back.
inline void signInThroughThePage(SessionStore &session, Platform::Services &services, const QString &account)
{
    session.startBrowserSignIn(SessionStore::Intent::SignIn);
    auto *opener = Platform::Sim::recordingOpener(services);
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.isEmpty(); }));
    const QUrl link = signInLink(*services.http, opener->opened.last(), account);
    ASSERT_FALSE(link.isEmpty()) << "the sign-in page offers no link";
    runTask(session.handle(link));
    ASSERT_EQ(session.state(), SessionStore::State::SignedIn);
}

} // namespace Velto::Testing
