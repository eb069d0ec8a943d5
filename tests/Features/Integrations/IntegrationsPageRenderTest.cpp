// The integrations page drawn offscreen, to PNGs under integrations-shots/
// in this build folder, over the stand-in: a reconnect with no browser to
// open its page shows the address with Copy and why, and a lapsed
// connection stands apart from the connected one.

#include "../Notes/ViewHost.h"
#include "Features/Integrations/Page/IntegrationsView.h"
#include "Platform/Sim/SimApplicationHost.h"
#include "Platform/Sim/SimClipboard.h"
#include "StoreFixture.h"

#include <VeltoQmlPlugins.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {

const QByteArray kPage = R"(
Rectangle {
    property var store: null
    property var app: null
    color: "#161618"
    IntegrationsPage {
        anchors.fill: parent
        store: parent.store
        host: parent.app
    }
}
)";

using IntegrationsPageRender = StoreFixture;

TEST_F(IntegrationsPageRender, WithoutABrowserTheAddressShowsWithCopyAndLapsedConnectionsStandApart)
{
    Platform::Sim::SimClipboard clipboard;
    store->setClipboard(&clipboard);
    service->seedDemo(kOwner);
    runTask(store->refresh());
    ViewHost host("import QtQuick\nimport Velto.Integrations\n", QStringLiteral("integrations-shots"));
    Platform::Sim::SimApplicationHost application;
    ASSERT_TRUE(host.load(kPage, {900, 900},
                          {{"store", QVariant::fromValue<QObject *>(store.get())},
                           {"app", QVariant::fromValue<QObject *>(&application)}}))
        << host.warnings().join(u'\n').toStdString();

    // Google alone is connected; the expired Jira and the disconnected
    // Teams wait apart, each with its Reconnect.
    QQuickItem *connected = host.one("connectedSection");
    QQuickItem *attention = host.one("attentionSection");
    ASSERT_TRUE(connected && attention);
    ASSERT_TRUE(waitUntil([&] { return attention->isVisible(); }));
    EXPECT_GT(attention->y(), connected->y());

    opener.succeeds = false;
    runTask(store->connect("atlassian"));
    QQuickItem *box = host.one("unopenedBox");
    ASSERT_TRUE(box);
    ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(host.one("unopenedLine")->property("text").toString(),
              "Velto couldn't open your browser. Open this address in a browser to finish connecting Jira.");
    EXPECT_EQ(host.one("unopenedAddress")->property("text").toString(),
              opener.opened.last().toString(QUrl::FullyEncoded));
    QQuickItem *copy = host.one("copyUnopened");
    ASSERT_TRUE(copy);
    host.shoot(QStringLiteral("reconnect-without-browser.png"));
    // The Copy button lies inside the box and the box inside the page.
    const QRectF boxRect = box->mapRectToScene(box->boundingRect());
    EXPECT_TRUE(boxRect.contains(copy->mapRectToScene(copy->boundingRect())));
    EXPECT_TRUE(QRectF(0, 0, 900, 900).contains(boxRect));

    host.click(copy, {copy->width() / 2, copy->height() / 2});
    ASSERT_TRUE(waitUntil([&] { return copy->property("text").toString() == "Copied"; }));
    EXPECT_EQ(clipboard.text, opener.opened.last().toString(QUrl::FullyEncoded));

    host.click(host.one("dismissUnopened"), {8, 8});
    ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }));
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join(u'\n').toStdString();
}

} // namespace
