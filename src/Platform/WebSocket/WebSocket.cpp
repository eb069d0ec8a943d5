/*
 * Renders classified socket failures as short log text and makes the QWebSocket-backed client
 * sockets.
 */
#include "Platform/WebSocket/WebSocket.h"

#include "Platform/WebSocket/QtWebSocket.h"

namespace Velto::Platform {

QString WebSocketError::code() const
{
    switch (kind) {
    case Kind::Offline: return QStringLiteral("offline");
    case Kind::Timeout: return QStringLiteral("timeout");
    case Kind::Dropped: break;
    }
    // Zero means no close frame came, so a handshake refused with 401 gives "401", and neither
    // number gives "-1".
    return QString::number(closeCode != 0 ? closeCode : errorCode);
}

std::unique_ptr<WebSocket> SystemWebSockets::create()
{
    return std::make_unique<QtWebSocket>();
}

} // namespace Velto::Platform

#include "moc_WebSocket.cpp"
