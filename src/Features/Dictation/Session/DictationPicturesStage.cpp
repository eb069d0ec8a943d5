// The circled pictures after the words: screenshots still being taken are
// waited for briefly, each picture is placed at the word it was taken on,
// the inserter pastes them, and the capture folder gets its context.md.

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Circle/CircleArtifact.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Session/DictationPicturesStage.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Platform/Clock.h"
#include "Platform/Files/SaveFile.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>

#include <cmath>

namespace Velto {

namespace {
QString gaveUpLine(const QString &ck, int shots)
{
    return QStringLiteral("session %1 gave up waiting on %2 capture(s)").arg(ck).arg(shots);
}
QString contextFile()
{
    return QStringLiteral("context.md");
}

void writeContext(const QString &folder, const QString &markdown)
{
    // A failed write is ignored: the pictures went all the same.
    (void)Platform::saveFile(QDir(folder).filePath(contextFile()), markdown.toUtf8());
}
} // namespace

Hooks DictationPicturesStage::Deps::hooks() const
{
    return {VELTO_HOOK(*this, clock), VELTO_HOOK(*this, typing)};
}

DictationPicturesStage::DictationPicturesStage(Deps deps, QObject *parent) : QObject(parent), m_deps(deps) {}

DictationPicturesStage::~DictationPicturesStage() = default;

// Maps a word position in one text to the matching place in another of different length, by its
// share of the way through. Index 5 of 11 words is halfway, so in 21 words it becomes round(0.5 *
// 20) = 10. -1 means no place.
int DictationPicturesStage::carriedIndex(int index, int anchorWords, int givenWords)
{
    if (index < 0 || givenWords == 0)
        return -1;
    // Equal lengths need no scaling, and fewer than two words would make the division below one by
    // zero. The index is still held to the last given word.
    if (anchorWords < 2 || anchorWords == givenWords)
        return std::min(index, givenWords - 1);
    const double share = std::min(1.0, std::max(0.0, double(index) / double(anchorWords - 1)));
    return int(std::round(share * double(givenWords - 1))); // halves away from zero
}

QCoro::Task<> DictationPicturesStage::settle(SessionPtr s)
{
    if (s->shots <= 0)
        co_return;
    // Copied before the first sleep so that the loop and the log line do not reach through a stage
    // deleted meanwhile.
    Platform::Clock *clock = m_deps.clock;
    DictationLog *log = m_deps.log;
    // Uptime rather than the time of day, so changing the system clock cannot stretch or cut the
    // wait.
    const qint64 start = clock->uptimeMs();
    while (s->shots > 0 && clock->uptimeMs() - start < settleLimitMs) {
        try {
            co_await clock->sleep(std::chrono::milliseconds(settleStepMs));
        } catch (const Cancelled &) {
            // A cancelled sleep does not end the wait; the checks go on.
        }
    }
    if (s->shots > 0)
        log->append(gaveUpLine(s->clientKey, s->shots));
}

QCoro::Task<int> DictationPicturesStage::deliver(SessionPtr s, QString text, FocusTarget target, bool landed)
{
    QPointer<DictationPicturesStage> self(this);
    // Has to come before captures is looked at, since shots still running add to it. With no
    // pictures the result is 0 and no context file is written.
    co_await settle(s);
    if (!self || s->captures.isEmpty())
        co_return 0;

    // The word timings belong to the draft, so the places are found in its text when it has any
    // and carried over to the given text afterwards.
    const bool draftAnchors = s->draft && !s->draft->text.trimmed().isEmpty();
    const QString anchorText = draftAnchors ? s->draft->text : text;
    const QList<WordTiming> timings = s->draft ? s->draft->words : QList<WordTiming>{};
    const QDateTime now = m_deps.clock->now();
    const QList<int> indices = Circle::CircleArtifact::wordIndices(anchorText, s->captures, timings, s->elapsedMs(now));
    const int anchorWords = int(Circle::CircleArtifact::splitWords(anchorText).size());
    const int givenWords = int(Circle::CircleArtifact::splitWords(text).size());

    QList<Circle::CircleArtifact::Anchor> anchors;
    QStringList files;
    for (qsizetype i = 0; i < s->captures.size(); ++i) {
        // A capture without an index gets -1, which carriedIndex() passes on as no place.
        const int index = int(indices.value(i, -1));
        const int carried = anchorText == text ? index : carriedIndex(index, anchorWords, givenWords);
        anchors.append({int(s->captures[i].index), carried, QString()});
        files << s->captures[i].file.toLocalFile();
    }
    // Two passes: the anchors go in with empty quotes to mark the text, and each quote is then cut
    // from the marked text.
    const QString annotated = Circle::CircleArtifact::annotate(text, anchors);
    for (auto &anchor : anchors)
        anchor.quote = Circle::CircleArtifact::quote(annotated, anchor.index, quoteSpan);

    int pasted = 0;
    if (m_deps.typing) {
        auto delivering = m_deps.typing->deliverPictures(files, target, landed ? text : QString());
        pasted = co_await std::move(delivering);
    }
    // The pictures are already delivered, so the count is still returned; only the context file is
    // left out.
    if (!self)
        co_return pasted;
    if (s->folder) {
        const std::optional<QString> appName = target.app.name.isEmpty() ? std::nullopt
                                                                         : std::optional<QString>(target.app.name);
        writeContext(*s->folder,
                     Circle::CircleArtifact::contextMarkdown(text, anchors, s->captures, m_deps.clock->now(), appName));
    }
    co_return pasted;
}

} // namespace Velto

#include "moc_DictationPicturesStage.cpp"
