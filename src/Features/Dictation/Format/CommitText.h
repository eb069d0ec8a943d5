#pragma once

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

/// The shape of a conventional commit message: an optional type and scope
/// («fix: », «feat(auth): »), a subject opening with an imperative word and
/// without a final full stop, and, after a paragraph break, a body wrapped at
/// 72 characters. Pure functions; safe on any thread.
namespace Velto::CommitText {

struct Parts {
    QString subject;
    QString body;
    bool operator==(const Parts &) const = default;
};

/// feat, fix, chore, docs, refactor, test, perf, build, ci.
const QSet<QString> &types();
/// Past and third-person forms to the imperative («fixed» → «fix»).
const QHash<QString, QString> &imperative();

/// The whole commit message.
QString format(const QString &text);
/// Greedy fill of each line to `width` characters; longer words stand alone.
QString wrap(const QString &text, int width);
/// Subject and body at the first «new paragraph» or blank line, each made one line.
Parts split(const QString &text);
/// Runs of white space become one space; both ends trimmed.
QString clean(const QString &text);
/// The subject with its first word in the imperative or lower-cased.
QString openingWord(const QString &subject);
/// Lower case, letters and digits only («Fixed:» → «fixed»).
QString bare(const QString &word);

} // namespace Velto::CommitText
