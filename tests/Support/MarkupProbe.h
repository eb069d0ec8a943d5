#pragma once

// A loopback listener standing for an outside address named by markup: a
// view that read a service's or user's words as markup would fetch an
// <img> from it. fetchesWhenMarkupIsRead() proves such a fetch is seen: a
// Text that does read markup is given a picture of its own, and once that
// request is in, the views' own requests (made before it) are in too.

#include "Support/RunTask.h"

#include <QtCore/QStringList>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <memory>

namespace Velto::Testing {

class MarkupProbe {
public:
    MarkupProbe()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    // "GET /name.png HTTP/1.1": the path names who asked.
                    const QList<QByteArray> words = socket->readLine().split(' ');
                    m_requests << QString::fromUtf8(words.value(1));
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    /// A picture at the listener; `name` shows in its path. No double quotes,
    /// so it can travel inside JSON and QML strings as it is.
    QString picture(const QString &name) const
    {
        return QStringLiteral("<img src=http://127.0.0.1:%1/%2.png>").arg(m_server.serverPort()).arg(name);
    }
    /// The same with its address in single quotes, which the lighter reader
    /// of Text.AutoText (and of the standard controls' labels) also fetches.
    QString quotedPicture(const QString &name) const
    {
        return QStringLiteral("<img src='http://127.0.0.1:%1/%2.png'>").arg(m_server.serverPort()).arg(name);
    }
    /// Paths asked for so far.
    QStringList requests() const { return m_requests; }

    /// Makes a Text in `engine` that reads markup, with a picture of its
    /// own, and waits for its request. False when none came: then no count
    /// of the views' requests means anything.
    bool fetchesWhenMarkupIsRead(QQmlEngine &engine)
    {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; text: \"%1\" }")
                              .arg(picture(QStringLiteral("control")))
                              .toUtf8(),
                          QUrl());
        // The control goes before its engine does: a Text left to outlive
        // its engine crashed the next one's picture request now and then.
        std::unique_ptr<QObject> control(component.create());
        return control && waitUntil([this] { return m_requests.contains(QStringLiteral("/control.png")); });
    }
    /// What the views asked for, the control's request aside.
    QStringList viewRequests() const
    {
        QStringList out = m_requests;
        out.removeAll(QStringLiteral("/control.png"));
        return out;
    }

private:
    QTcpServer m_server;
    QStringList m_requests;
};

} // namespace Velto::Testing
