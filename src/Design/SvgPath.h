#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class QPainterPath;

namespace Velto::Design::SvgPath {

/// One token of path data: a command letter or a number.
struct Token {
    bool isCommand = false;
    QChar command;
    double number = 0;

    static Token cmd(QChar c) { return {true, c, 0}; }
    static Token num(double n) { return {false, QChar(), n}; }
    bool operator==(const Token &) const = default;
};

/// Splits path text into commands and numbers. Only what the brand mark
/// needs: letters are commands, "-" starts a number, "," and " " separate,
/// a second "." starts a new number; no exponents.
QList<Token> tokenize(const QString &text);

/// Appends the subpaths `text` describes (M m L l H h V v Z z; other
/// letters are skipped with the token after them) to `path`. Each call
/// starts at the origin.
void append(const QString &text, QPainterPath &path);

} // namespace Velto::Design::SvgPath
