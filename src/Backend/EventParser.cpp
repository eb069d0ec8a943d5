/*
 * Turns the bytes of a server-sent event stream into named events. Bytes gather in a line buffer;
 * each line feed hands the decoded line to the parser, which collects fields until a blank line
 * completes the event. Both keep partial state between calls, so the input may be cut anywhere,
 * even inside a UTF-8 character. finish() comes last, once the body has ended.
 */
#include "Backend/EventParser.h"

#include <QtCore/QStringDecoder>

#include <utility>

namespace Velto {

std::optional<ServerEvent> EventParser::feed(const QString &line)
{
    if (line.isEmpty()) {
        std::optional<ServerEvent> event;
        // Without data lines no event comes out, but the name is still reset below, so a lone
        // "event" line does not pass its name on to the next event.
        if (!m_data.isEmpty())
            event = ServerEvent{m_name, m_data.join(u'\n')};
        m_name = QStringLiteral("message");
        m_data.clear();
        m_dataSize = 0;
        return event;
    }
    if (line.startsWith(u':'))
        return std::nullopt; // a comment
    const qsizetype colon = line.indexOf(u':');
    const QString field = colon < 0 ? line : line.left(colon);
    QString value = colon < 0 ? QString() : line.mid(colon + 1);
    if (value.startsWith(u' '))
        value.remove(0, 1); // only one space
    if (field == u"event")
        m_name = value;
    else if (field == u"data") {
        // The extra one stands for the line feed that joins data lines, so even empty "data" lines
        // count toward the size limit.
        m_dataSize += value.size() + 1;
        m_data << value;
    }
    return std::nullopt;
}

void EventLineReader::takeLine(QList<ServerEvent> &out)
{
    // A byte-order mark may open the stream; it is no part of the first field's name.
    if (std::exchange(m_firstLine, false) && m_line.startsWith("\xEF\xBB\xBF"))
        m_line.remove(0, 3);
    // Anywhere else a mark is text (QString::fromUtf8 would drop one at the
    // start of every line).
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    if (auto event = m_parser.feed(decode(m_line)))
        out << *event;
    m_line.clear();
}

QList<ServerEvent> EventLineReader::feed(const QByteArray &bytes)
{
    QList<ServerEvent> out;
    if (m_overflowed)
        return out;
    for (const char byte : bytes) {
        if (byte == '\r')
            continue;
        if (byte == '\n') {
            takeLine(out);
        } else {
            m_line.append(byte);
            if (m_line.size() + m_parser.pendingSize() > m_max) {
                m_overflowed = true;
                m_line.clear();
                break;
            }
        }
    }
    return out;
}

QList<ServerEvent> EventLineReader::finish()
{
    QList<ServerEvent> out;
    if (m_overflowed)
        return out;
    if (!m_line.isEmpty())
        takeLine(out);
    if (auto event = m_parser.feed(QString()))
        out << *event;
    return out;
}

} // namespace Velto
