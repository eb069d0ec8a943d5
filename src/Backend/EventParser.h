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

/// The most one event may hold (its name, data and the line being read);
/// a larger one fails the stream rather than grow memory without end.
inline constexpr qsizetype kMaxEventBytes = 1024 * 1024;

/// Turns the lines of an event stream into events.
class EventParser {
public:
    /// Takes one line without its line end; returns the event it completes.
    std::optional<ServerEvent> feed(const QString &line);
    /// What the event being read holds so far (characters of name and data).
    qsizetype pendingSize() const { return m_name.size() + m_dataSize; }

private:
    QString m_name = QStringLiteral("message");
    QStringList m_data;
    qsizetype m_dataSize = 0;
};

/// Splits a byte stream into lines the way the service's streams are read: a
/// line feed ends a line, carriage returns are dropped wherever they stand,
/// and lines are decoded as UTF-8 with replacement characters. A byte-order
/// mark at the very start of the stream is dropped.
///
/// One event larger than `maxEventBytes` stops the reader: overflowed()
/// turns true, the events before it have been given, and it takes nothing
/// more. Where that happens does not depend on how the bytes were split.
class EventLineReader {
public:
    explicit EventLineReader(qsizetype maxEventBytes = kMaxEventBytes) : m_max(maxEventBytes) {}
    /// Feeds `bytes`; returns the events completed by them, in order.
    QList<ServerEvent> feed(const QByteArray &bytes);
    /// The body ended: a last unterminated line, then a blank line.
    QList<ServerEvent> finish();
    bool overflowed() const { return m_overflowed; }

private:
    void takeLine(QList<ServerEvent> &out);
    EventParser m_parser;
    QByteArray m_line;
    qsizetype m_max;
    bool m_firstLine = true;
    bool m_overflowed = false;
};

} // namespace Velto
