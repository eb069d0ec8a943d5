/*
 * Turns the speaker turns of a recording into a JSON note by pattern matching alone. heardNote
 * goes over the turns twice: first for the transcript and the set of speakers, then for the action
 * items, because giving a request to the other side needs every speaker known beforehand. In the
 * second pass each turn is cut into sentences, ask() decides whether a sentence is a request or a
 * promise, and dueHint() looks for a day in it. The patterns are English, and the languages
 * written to the note are fixed to match.
 */
#include "HeardNote.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace Velto::Standin {

namespace {

constexpr int kOverviewSentences = 2;

// The sentences of a turn, each ending in its mark. The recogniser runs
// sentences together with a comma now and then: a clause that opens with
// an ask or a promise starts a sentence of its own.
QStringList sentences(const QString &text)
{
    static const QRegularExpression end(
        QStringLiteral(
            "(?<=[.!?])\\s+|,\\s+(?=(?:(?:i'll|i will|i'm going to|can you|could you|would you)\\b|please\\s+\\w))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (QString s : text.split(end, Qt::SkipEmptyParts)) {
        s = s.trimmed();
        if (s.isEmpty())
            continue;
        if (!QStringLiteral(".!?").contains(s.back()))
            s += u'.';
        s[0] = s[0].toUpper();
        out << s;
    }
    return out;
}

QString speakerName(const QString &label)
{
    return label == u"You" ? label : QStringLiteral("Speaker ") + label;
}

// Also takes off the full stop that sentences() adds, so "send the file." becomes "Send the file".
// Text made only of marks comes back empty, which heardNote skips.
QString capitalised(QString text)
{
    text = text.trimmed();
    while (!text.isEmpty() && QStringLiteral(".!?,;: ").contains(text.back()))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

struct Ask {
    QString text;
    bool promise = false;
};

// The thing asked for or promised by a sentence, if it is one.
std::optional<Ask> ask(const QString &sentence)
{
    static const QRegularExpression request(
        QStringLiteral("^(?:(?:so|and|okay|ok|then)[, ]+)?(?:can|could|would|will) you (?:please )?(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression please(QStringLiteral("^(.*?)[, ]*\\bplease\\b[, ]*(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression promise(
        QStringLiteral("^(?:(?:so|and|okay|ok|then)[, ]+)?(?:i'll|i will|i'm going to|i am going to) (.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    // The patterns spell "i'll" and "i'm" with a straight apostrophe, so a typographic one is
    // replaced before matching.
    const QString s = QString(sentence).replace(u'’', u'\'');
    // The order matters: "Can you please call Bob" must match here, where "please" is dropped
    // along with the opening, and a promise that contains "please" must keep its promise flag.
    if (const auto m = request.match(s); m.hasMatch())
        return Ask{capitalised(m.captured(1)), false};
    if (const auto m = promise.match(s); m.hasMatch())
        return Ask{capitalised(m.captured(1)), true};
    if (const auto m = please.match(s); m.hasMatch()) {
        const QString rest = (m.captured(1) + u' ' + m.captured(2)).simplified();
        // "Please wait." leaves the single piece "wait." and is no ask; "Please call Bob." leaves
        // two and becomes "Call Bob".
        if (rest.split(u' ', Qt::SkipEmptyParts).size() >= 2)
            return Ask{capitalised(rest), false};
    }
    return std::nullopt;
}

std::optional<QString> dueHint(const QString &sentence)
{
    static const QRegularExpression day(
        QStringLiteral(
            "\\b(today|tonight|tomorrow|next week|monday|tuesday|wednesday|thursday|friday|saturday|sunday)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the first day named counts: "by FRIDAY or Monday" gives "Friday".
    const auto m = day.match(sentence);
    if (!m.hasMatch())
        return std::nullopt;
    return capitalised(m.captured(1).toLower());
}

} // namespace

QJsonObject heardNote(const QList<HeardTurn> &turns)
{
    QJsonArray utterances;
    QStringList lines;
    QStringList said;
    QSet<QString> speakers;
    for (const HeardTurn &t : turns) {
        utterances.append(QJsonObject{{QStringLiteral("speaker"), t.speaker},
                                      {QStringLiteral("text"), t.text},
                                      {QStringLiteral("start"), t.startMs}});
        lines << speakerName(t.speaker) + QStringLiteral(": ") + t.text;
        speakers.insert(t.speaker);
    }
    QJsonArray items;
    for (const HeardTurn &t : turns) {
        for (const QString &sentence : sentences(t.text)) {
            said << sentence;
            const std::optional<Ask> a = ask(sentence);
            if (!a || a->text.isEmpty())
                continue;
            // start_ms is the start of the whole turn, so items from the same turn share it.
            QJsonObject item{{QStringLiteral("text"), a->text},
                             {QStringLiteral("status"), QStringLiteral("open")},
                             {QStringLiteral("start_ms"), t.startMs}};
            // A promise falls to who made it; a request to the other side.
            QString assignee;
            if (a->promise)
                assignee = speakerName(t.speaker);
            else if (t.speaker != u"You")
                assignee = QStringLiteral("You");
            else
                for (const QString &other : speakers)
                    if (other != u"You")
                        assignee = speakerName(other);
            // When "You" asks and nobody else spoke, no assignee is found and the key is left out.
            if (!assignee.isEmpty())
                item.insert(QStringLiteral("assignee"), assignee);
            if (const auto due = dueHint(sentence))
                item.insert(QStringLiteral("due_hint"), *due);
            items.append(item);
        }
    }
    QJsonObject note{{QStringLiteral("transcriptJson"),
                      QJsonObject{{QStringLiteral("language"), QStringLiteral("en-US")},
                                  {QStringLiteral("text"), lines.join(u'\n')},
                                  {QStringLiteral("utterances"), utterances}}},
                     {QStringLiteral("actionItems"), items},
                     {QStringLiteral("speakerCount"), qint64(speakers.size())},
                     {QStringLiteral("language"), QStringLiteral("en")}};
    // Without any sentence the note has no abstract key, rather than an empty one.
    if (!said.isEmpty())
        note.insert(QStringLiteral("abstract"), said.mid(0, kOverviewSentences).join(u' '));
    return note;
}

} // namespace Velto::Standin
