/*
 * Turns search words, notes and dictations into the strings and highlight positions that palette
 * rows and previews show. Matching runs on a folded copy of a text that remembers where each
 * folded character came from, so hits can be reported in positions of the text as displayed. The
 * rest are fallback chains: each tries its best source first and returns at the first one that has
 * something to show. The functions share no state, so they can be called in any order.
 */
#include "Features/Command/CommandText.h"

namespace Velto::CommandText {

namespace {

/// `text` with case and accents folded, and where each folded character
/// came from: [start, end) in `text`. A dropped accent widens its base's
/// end, so a decomposed "é" is marked whole.
struct Folded {
    // The three stay the same length: one start and one end for each UTF-16 unit of the folded
    // text.
    QString text;
    QList<int> starts;
    QList<int> ends;
};

Folded fold(const QString &text)
{
    Folded out;
    out.text.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const int from = i;
        char32_t cp = text.at(i).unicode();
        // A surrogate pair is read as one code point and moves `i` by two, so a mark never begins
        // or ends in the middle of it.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
        // Decomposing first splits "É" into "E" and its accent; the accent is dropped below and
        // case folding leaves "e".
        const QString piece = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D);
        QString kept;
        for (const QChar c : piece)
            if (c.category() != QChar::Mark_NonSpacing)
                kept += c;
        if (kept.isEmpty()) {
            // For "e" at [0, 1) followed by a combining accent at [1, 2), the end of "e" becomes
            // 2. The loop walks back because one source character can give several folded ones
            // that share an end. A mark with nothing before it is just dropped.
            if (!out.ends.isEmpty() && out.ends.last() == from)
                for (int k = int(out.ends.size()) - 1; k >= 0 && out.ends.at(k) == from; --k)
                    out.ends[k] = i;
            continue;
        }
        const QString folded = kept.toCaseFolded();
        for (const QChar c : folded) {
            out.text += c;
            out.starts << from;
            out.ends << i;
        }
    }
    return out;
}

QString foldWord(const QString &word)
{
    return fold(word).text;
}

bool holdsEvery(const QString &text, const QStringList &words)
{
    for (const QString &w : words)
        if (!text.contains(w, Qt::CaseInsensitive))
            return false;
    return true;
}

} // namespace

QList<HighlightRun> highlighted(const QString &text, const QStringList &words)
{
    QList<HighlightRun> runs;
    if (text.isEmpty())
        return runs;
    const Folded folded = fold(text);
    for (const QString &word : words) {
        const QString w = foldWord(word);
        // A word made only of accents folds to nothing; an empty needle would match without moving
        // `from`, and the loop would not end.
        if (w.isEmpty())
            continue;
        qsizetype from = 0;
        while (from < folded.text.size()) {
            const qsizetype at = folded.text.indexOf(w, from);
            if (at < 0)
                break;
            // In "Ana banana" the word "ana" gives runs at 0 and 5; the hit at 7 overlaps the
            // second one and is passed over.
            from = at + w.size();
            const int start = folded.starts.at(at);
            // The end comes from the last matched character, so the run covers any accents that
            // were folded away after it.
            const int end = folded.ends.at(from - 1);
            if (end > start)
                runs << HighlightRun{start, end - start};
        }
    }
    return runs;
}

QString noteLine(const CommandNote &note, const QStringList &words,
                 const std::optional<CommandItems::MatchedLine> &matched)
{
    // Must come first: holdsEvery is true for an empty word list and would pick the first bullet.
    if (words.isEmpty())
        return note.meta();
    if (matched)
        return matched->text;
    for (const QString &bullet : note.bullets)
        if (holdsEvery(bullet, words))
            return bullet;
    if (note.snippet && holdsEvery(*note.snippet, words))
        return *note.snippet;
    return note.meta();
}

TypedInto typedInto(const DictationSession &session)
{
    TypedInto t;
    t.app = session.app.isEmpty() ? QStringLiteral("an app") : session.app;
    t.tail = QStringLiteral(" · %1 words").arg(session.words);
    return t;
}

QString dictationTitle(const DictationSession &session)
{
    // The session record reads an absent text as empty: both are "not kept".
    if (!session.text.isEmpty())
        return session.text;
    return QStringLiteral("%1 words (text not kept)").arg(session.words);
}

QStringList metaParts(const CommandNote &note, const DateLabels::Context &dates)
{
    QStringList parts;
    switch (note.platform) {
    case NotePlatform::zoom: parts << QStringLiteral("Zoom"); break;
    case NotePlatform::meet: parts << QStringLiteral("Google Meet"); break;
    case NotePlatform::slack: parts << QStringLiteral("Slack"); break;
    case NotePlatform::teams: parts << QStringLiteral("Teams"); break;
    case NotePlatform::whatsapp: parts << QStringLiteral("WhatsApp"); break;
    case NotePlatform::facetime: parts << QStringLiteral("FaceTime"); break;
    case NotePlatform::webex: parts << QStringLiteral("Webex"); break;
    case NotePlatform::dictation: parts << QStringLiteral("Dictation"); break;
    case NotePlatform::mic: break;
    }
    // Date, length and speakers are left out when unknown, and a speaker count of zero counts as
    // unknown. A microphone note names no platform, so its list can be empty.
    if (const std::optional<QString> when = note.when(dates))
        parts << *when;
    if (const std::optional<QString> length = note.length())
        parts << *length;
    if (note.speakerCount && *note.speakerCount > 0)
        parts << (*note.speakerCount == 1 ? QStringLiteral("1 speaker")
                                          : QStringLiteral("%1 speakers").arg(*note.speakerCount));
    return parts;
}

QString statusWords(const QString &status)
{
    // A status that isn't recognised is treated as unknown and reads "Processing".
    switch (noteStatusFromRaw(status).value_or(NoteStatus::unknown)) {
    case NoteStatus::uploading: return QStringLiteral("Uploading");
    case NoteStatus::uploaded:
    case NoteStatus::transcribing: return QStringLiteral("Transcribing");
    case NoteStatus::extracting:
    case NoteStatus::embedding:
    case NoteStatus::relating: return QStringLiteral("Writing notes");
    // summary() asks for these words only after finding neither bullets nor text, which is why a
    // ready note says that nothing is written.
    case NoteStatus::ready: return QStringLiteral("Nothing written yet.");
    case NoteStatus::failed: return QStringLiteral("Needs a look");
    case NoteStatus::unknown: break;
    }
    return QStringLiteral("Processing");
}

Summary summary(const CommandNote &note, const std::optional<NoteDetail> &detail, bool loading,
                const std::optional<QString> &error)
{
    Summary s;
    // An empty bullet list in the detail doesn't hide the bullets the note already carries.
    s.lines = detail && detail->summaryBullets && !detail->summaryBullets->isEmpty() ? *detail->summaryBullets
                                                                                     : note.bullets;
    if (!s.lines.isEmpty()) {
        s.kind = Summary::Kind::lines;
        return s;
    }
    // A detail's abstract, even an empty one, stands in for the snippet.
    const std::optional<QString> text = detail ? detail->abstract : note.snippet;
    if (text && !text->isEmpty()) {
        s.kind = Summary::Kind::text;
        s.text = *text;
        return s;
    }
    // Loading matters only while there is no detail, so a reload doesn't replace what is known. It
    // is tested before the error, so a retry shows as fetching.
    if (!detail && loading) {
        s.kind = Summary::Kind::fetching;
        s.text = QStringLiteral("Fetching the note");
        return s;
    }
    if (error) {
        s.kind = Summary::Kind::error;
        s.text = *error;
        return s;
    }
    s.kind = detail ? Summary::Kind::status : Summary::Kind::nothing;
    s.text = detail ? statusWords(detail->status) : QStringLiteral("Nothing written yet.");
    return s;
}

int bodyHeight(int availableHeight)
{
    // Takes 202 off and keeps the result within 240 to 460: 600 gives 398, 400 gives 240 and 700
    // gives 460.
    return std::min(std::max(availableHeight - 88 - 54 - 36 - 24, 240), 460);
}

} // namespace Velto::CommandText
