/*
 * Reads back what a dictation run leaves behind: the history file, the capture folders on disk,
 * and the HUD state as a text or a count. The functions share no state, and those that look at the
 * disk read it afresh at each call, so a caller that wants to see a change calls once before and
 * once after. lastClientKey() and historyKinds() both work on the result of historyLines(), and
 * the absolute paths from captureFolders() are what pictures() takes.
 */
#include "Features/Dictation/SelfTest/SelfTestInspect.h"

#include "Features/Dictation/Circle/CaptureFolders.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

#include <algorithm>

namespace Velto::SelfTestInspect {

QList<HistoryLine> historyLines(const QString &root)
{
    QFile file(QDir(root).filePath(QStringLiteral("history.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Invalid UTF-8 becomes replacement characters rather than losing the file.
    const QString text = QString::fromUtf8(file.readAll());
    QList<HistoryLine> lines;
    // SkipEmptyParts drops the empty piece after a final newline, so it is not parsed as a line.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // A line cut off in the middle parses to a null document, which is no object and is passed
        // over, as an array would be.
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
        if (!doc.isObject())
            continue;
        // A record that throws costs that one line; the loop goes on with the next.
        try {
            lines << HistoryLine::fromJson(doc.object());
        } catch (const std::exception &) {
        }
    }
    return lines;
}

QString lastClientKey(const QString &root)
{
    const QList<HistoryLine> lines = historyLines(root);
    return lines.isEmpty() ? QString() : lines.last().clientKey;
}

QStringList historyKinds(const QString &root, const QString &clientKey)
{
    // Without this test an empty key would match the lines whose own key is empty.
    if (clientKey.isEmpty())
        return {};
    QStringList kinds;
    for (const HistoryLine &line : historyLines(root))
        if (line.clientKey == clientKey)
            kinds << line.kind;
    return kinds;
}

QString widgetName(const WidgetState &state)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    if (const auto *done = state.as<WidgetState::Done>())
        return QStringLiteral("done(%1 words, onDevice %2, corrected %3)")
            .arg(done->info.words)
            .arg(flag(done->info.onDevice), flag(done->info.corrected));
    if (const auto *notTyped = state.as<WidgetState::NotTyped>())
        return QStringLiteral("notTyped(%1)").arg(rawValue(notTyped->reason));
    if (const auto *error = state.as<WidgetState::Error>())
        return QStringLiteral("error(") + error->message + u')';
    return state.caseName();
}

qint64 captureCount(const WidgetState &state)
{
    if (const auto *listening = state.as<WidgetState::Listening>())
        return listening->info.captures;
    if (const auto *finishing = state.as<WidgetState::Finishing>())
        return finishing->captures;
    if (const auto *done = state.as<WidgetState::Done>())
        return done->info.captures;
    if (const auto *notTyped = state.as<WidgetState::NotTyped>())
        return notTyped->captures;
    return 0;
}

QStringList captureFolders(const QString &root)
{
    const QDir dir(Circle::CaptureFolders::root(root));
    if (!dir.exists())
        return {};
    QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // An unreadable time is invalid, and invalid sorts as the distant past.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        // Validity decides first, so an entry with any valid time comes before one without.
        // Entries with equal times keep the order of the listing, as the sort is stable.
        if (ta.isValid() != tb.isValid())
            return ta.isValid();
        return ta > tb;
    });
    QStringList out;
    for (const QFileInfo &entry : std::as_const(entries))
        out << entry.absoluteFilePath();
    return out;
}

QStringList pictures(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // The test is case-sensitive: "1.png" stays, "1.PNG" goes.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !n.endsWith(QStringLiteral(".png")); }),
                names.end());
    // Plain string order, so "10.png" comes before "2.png".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Velto::SelfTestInspect
