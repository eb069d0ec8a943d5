/*
 * Turns path text into drawing calls in two passes: tokenize splits it into letters and numbers,
 * then append runs over the tokens with a current command, a current point and the start of the
 * open subpath.
 */
#include "Design/SvgPath.h"

#include <QtGui/QPainterPath>

namespace Velto::Design::SvgPath {

QList<Token> tokenize(const QString &text)
{
    QList<Token> out;
    QString buffer;
    // Ends the number being collected. Text that does not parse, such as a lone "-", is dropped.
    auto flush = [&] {
        bool ok = false;
        const double v = buffer.toDouble(&ok);
        // toDouble accepts exponents and surrounding space; neither can reach
        // the buffer, since letters and spaces never enter it.
        if (ok && !buffer.isEmpty())
            out.append(Token::num(v));
        buffer.clear();
    };
    for (const QChar c : text) {
        if (c.isLetter()) {
            flush();
            out.append(Token::cmd(c));
        } else if (c == u'-') {
            flush();
            buffer = QStringLiteral("-");
        } else if (c == u',' || c == u' ') {
            // Separators are optional where a sign or a second point marks the border: "M10-5.5.5"
            // gives M, 10, -5.5 and 0.5.
            flush();
        } else if (c == u'.' && buffer.contains(u'.')) {
            flush();
            buffer = QStringLiteral(".");
        } else {
            buffer.append(c);
        }
    }
    flush();
    return out;
}

void append(const QString &text, QPainterPath &path)
{
    const QList<Token> tokens = tokenize(text);
    qsizetype i = 0;
    QChar command = u'M';
    QPointF current(0, 0);
    QPointF start(0, 0);

    // A missing number reads as 0 and leaves the next command in place, so "M10L5 5" moves to (10,
    // 0) and then draws to (5, 5).
    auto arg = [&]() -> double {
        if (i < tokens.size() && !tokens[i].isCommand)
            return tokens[i++].number;
        return 0;
    };

    // Each pass must use up at least one token, or the loop would not end; the cases that read no
    // number therefore advance i themselves.
    while (i < tokens.size()) {
        if (tokens[i].isCommand) {
            command = tokens[i].command;
            ++i;
            if (command == u'Z' || command == u'z') {
                path.closeSubpath();
                // A relative command after the close counts from the subpath's start.
                current = start;
                continue;
            }
        }
        switch (command.unicode()) {
        case 'M': {
            const double x = arg(), y = arg();
            current = start = QPointF(x, y);
            path.moveTo(current);
            // Further pairs after a move are lines: "M0 0 10 0 10 10" moves once and draws twice.
            command = u'L';
            break;
        }
        case 'm': {
            const double dx = arg(), dy = arg();
            current = start = current + QPointF(dx, dy);
            path.moveTo(current);
            command = u'l';
            break;
        }
        case 'L': {
            const double x = arg(), y = arg();
            current = QPointF(x, y);
            path.lineTo(current);
            break;
        }
        case 'l': {
            const double dx = arg(), dy = arg();
            current += QPointF(dx, dy);
            path.lineTo(current);
            break;
        }
        case 'H':
            current.setX(arg());
            path.lineTo(current);
            break;
        case 'h':
            current.rx() += arg();
            path.lineTo(current);
            break;
        case 'V':
            current.setY(arg());
            path.lineTo(current);
            break;
        case 'v':
            current.ry() += arg();
            path.lineTo(current);
            break;
        case 'Z':
        case 'z':
            // Numbers after a close are skipped one by one.
            ++i;
            break;
        default:
            // Unsupported letter (curves, arcs...): skip the token after it.
            ++i;
            break;
        }
    }
}

} // namespace Velto::Design::SvgPath
