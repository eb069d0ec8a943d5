#pragma once

// Reading answer text: the service writes a small Markdown dialect with
// numbered citation markers ("[3]"). Pure functions, safe on any thread.

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>
#include <variant>

namespace Velto {

struct AskListItem {
    std::optional<int> number;
    QString text;
    std::optional<bool> checked;
    int depth = 0;
    bool operator==(const AskListItem &) const = default;
};

struct AskBlock {
    enum class Kind { heading, paragraph, list, quote, code, table, rule };
    Kind kind = Kind::paragraph;
    int level = 0;                   ///< heading: 1 to 4
    QString text;                    ///< heading, paragraph, quote; code: the code
    std::optional<QString> language; ///< code
    QList<AskListItem> items;        ///< list
    QStringList header;              ///< table
    QList<QStringList> rows;         ///< table
    bool operator==(const AskBlock &) const = default;

    static AskBlock heading(int level, QString text) { return {Kind::heading, level, std::move(text), {}, {}, {}, {}}; }
    static AskBlock paragraph(QString text) { return {Kind::paragraph, 0, std::move(text), {}, {}, {}, {}}; }
    static AskBlock quote(QString text) { return {Kind::quote, 0, std::move(text), {}, {}, {}, {}}; }
    static AskBlock list(QList<AskListItem> items) { return {Kind::list, 0, {}, {}, std::move(items), {}, {}}; }
    static AskBlock code(std::optional<QString> language, QString code)
    {
        return {Kind::code, 0, std::move(code), std::move(language), {}, {}, {}};
    }
    static AskBlock table(QStringList header, QList<QStringList> rows)
    {
        return {Kind::table, 0, {}, {}, {}, std::move(header), std::move(rows)};
    }
    static AskBlock rule() { return {Kind::rule, 0, {}, {}, {}, {}, {}}; }
};

/// A stretch of styled answer text, in UTF-16 units of `AskStyledText::text`.
struct AskSpan {
    int start = 0;
    int length = 0;
    bool strong = false;
    bool emphasis = false;
    bool strike = false;
    bool code = false;
    QString link;         ///< the address of a link, or "velto-cite://n"
    int cite = -1;        ///< a citation's number; -1 for other text
    bool focused = false; ///< the citation in focus
    bool lit = false;     ///< part of the claim of the citation in focus
    bool operator==(const AskSpan &) const = default;
};

/// Plain characters and the spans that cover them in order, without gaps.
struct AskStyledText {
    QString text;
    QList<AskSpan> spans;
};

namespace AskMarkdown {

struct Claim {
    int number = 0;
    int markerStart = 0, markerEnd = 0; ///< half-open, in user-perceived characters
    int claimStart = 0, claimEnd = 0;
    bool operator==(const Claim &) const = default;
};

struct Heading {
    int level = 0;
    QString text;
    bool operator==(const Heading &) const = default;
};

QList<AskBlock> blocks(const QString &text);
std::optional<Heading> heading(const QString &trimmedLine);
std::optional<AskListItem> listItem(const QString &line);
bool isTableSeparator(const QString &line);
QStringList cells(const QString &trimmedLine);
/// The citation markers of plain text and the claims they close.
QList<Claim> claims(const QString &plain);
/// The text without an unfinished marker ("[", "[1") at its very end.
QString hidingPartialMarker(const QString &text);
/// Inline Markdown read into styled runs; markers of `known` numbers become
/// citations ("\u2009" + n, linked to "velto-cite://n"), the claim of
/// `focus` lit. Unreadable text comes back plain.
AskStyledText styled(const QString &text, const QSet<int> &known, std::optional<int> focus);

/// Markdown as a plain reader sees it once drawn: line by line, heading
/// marks and inline markers (emphasis, code, links as their words) gone,
/// everything else, list marks and line breaks included, as written.
QString plain(const QString &text);

/// The number a "velto-cite://n" link cites, or nothing for any other link.
std::optional<int> citation(const QString &link);
/// What of an answer's link may be handed to the desktop, since answers
/// quote outside mail and documents: a web address as it is, a mail address
/// as "mailto:" and its recipients alone (no attach, cc, bcc, body or any
/// other field a mail program could act on); nothing for anything else.
std::optional<QUrl> outsideAddress(const QString &link);
/// Whether outsideAddress() gives anything for `link`.
bool opensOutside(const QString &link);

} // namespace AskMarkdown
} // namespace Velto
