#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// One server-sent event: the name of its last "event" line ("message" when
/// it had none) and its "data" lines joined by line feeds.
struct ServerEvent {
    QString name;
    QString data;
    bool operator==(const ServerEvent &) const = default;
};

/// Turns the lines of an event stream into events.
class EventParser {
public:
    /// Takes one line without its line end; returns the event it completes.
    std::optional<ServerEvent> feed(const QString &line);

private:
    QString m_name = QStringLiteral("message");
    QStringList m_data;
};

/// Splits a byte stream into lines the way the service's streams are read: a
/// line feed ends a line, carriage returns are dropped wherever they stand,
/// and lines are decoded as UTF-8 with replacement characters.
class EventLineReader {
public:
    /// Feeds `bytes`; returns the events completed by them, in order.
    QList<ServerEvent> feed(const QByteArray &bytes);
    /// The body ended: a last unterminated line, then a blank line.
    QList<ServerEvent> finish();

private:
    void takeLine(QList<ServerEvent> &out);
    EventParser m_parser;
    QByteArray m_line;
};

} // namespace Velto
