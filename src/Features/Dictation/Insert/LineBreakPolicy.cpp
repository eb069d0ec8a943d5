/*
 * Decides what stands for a line break in the focused field and rewrites dictated text to suit. A
 * caller first gets a LineBreakRule from the application's class, its id and the editor pane, then
 * hands that rule to `text` together with the insertion strategy. The rewriting itself is done by
 * singleLine, which works on whole grapheme clusters. Nothing is shared between calls but a
 * constant table.
 */
#include "Features/Dictation/Insert/LineBreakPolicy.h"

#include "Features/Dictation/Foundation/UnicodeText.h"

#include <QtCore/QHash>
#include <QtCore/QTextBoundaryFinder>

namespace Velto {

// altReturn is written as "optionReturn", unlike its enumerator. Changing any of these strings
// makes values written earlier unreadable to lineBreakKeyFromRaw.
QString rawValue(LineBreakKey key)
{
    switch (key) {
    case LineBreakKey::returnKey: return QStringLiteral("returnKey");
    case LineBreakKey::shiftReturn: return QStringLiteral("shiftReturn");
    case LineBreakKey::altReturn: return QStringLiteral("optionReturn");
    case LineBreakKey::space: return QStringLiteral("space");
    }
    return {};
}

// Searches through rawValue, so both directions share one set of strings. A new enumerator must
// also join this list, or its string gives nullopt.
std::optional<LineBreakKey> lineBreakKeyFromRaw(const QString &raw)
{
    for (LineBreakKey k :
         {LineBreakKey::returnKey, LineBreakKey::shiftReturn, LineBreakKey::altReturn, LineBreakKey::space})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

namespace LineBreakPolicy {

namespace {

// Built on the first call and looked up by exact, case-sensitive id.
const QHash<QString, LineBreakKey> &byAppId()
{
    static const QHash<QString, LineBreakKey> table = {
        {QStringLiteral("com.tinyspeck.slackmacgap"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.hnc.Discord"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.microsoft.teams2"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.microsoft.teams"), LineBreakKey::shiftReturn},
        {QStringLiteral("ru.keepcoder.Telegram"), LineBreakKey::shiftReturn},
        {QStringLiteral("org.telegram.desktop"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.tdesktop.Telegram"), LineBreakKey::shiftReturn},
        {QStringLiteral("org.whispersystems.signal-desktop"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.openai.chat"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.openai.codex"), LineBreakKey::shiftReturn},
        {QStringLiteral("com.anthropic.claudefordesktop"), LineBreakKey::shiftReturn},
        {QStringLiteral("net.whatsapp.WhatsApp"), LineBreakKey::space},
        {QStringLiteral("com.microsoft.VSCode"), LineBreakKey::space},
        {QStringLiteral("com.todesktop.230313mzl4w4u92"), LineBreakKey::space},
        {QStringLiteral("com.exafunction.windsurf"), LineBreakKey::space},
        {QStringLiteral("dev.zed.Zed"), LineBreakKey::space},
        {QStringLiteral("com.panic.Nova"), LineBreakKey::space},
    };
    return table;
}

LineBreakKey classDefault(AppClass appClass)
{
    switch (appClass.value) {
    case AppClass::native:
    case AppClass::mail:
    case AppClass::xcode:
    case AppClass::terminal:
    case AppClass::office: return LineBreakKey::returnKey;
    case AppClass::messages: return LineBreakKey::altReturn;
    case AppClass::jetbrains: return LineBreakKey::space;
    // Any class not named above gets shiftReturn, including one added later.
    default: return LineBreakKey::shiftReturn;
    }
}

} // namespace

// The first range takes in line feed, vertical tab, form feed and carriage return; the rest are
// next line and the line and paragraph separators.
bool isLineBreak(char32_t s)
{
    return (s >= 0x0a && s <= 0x0d) || s == 0x85 || s == 0x2028 || s == 0x2029;
}

LineBreakRule rule(AppClass appClass, const QString &appId, EditorPane pane)
{
    if (appClass == AppClass::terminal)
        return {LineBreakKey::space, true};
    // A code editor whose pane is neither editor nor terminal falls through to the table and then
    // to its class default.
    if (AppClass::codeEditors().contains(appId)) {
        if (pane == EditorPane::editor)
            return {LineBreakKey::returnKey, false};
        if (pane == EditorPane::terminal)
            return {LineBreakKey::space, true};
    }
    if (auto it = byAppId().constFind(appId); it != byAppId().cend())
        return {*it, false};
    return {classDefault(appClass), false};
}

QString text(const QString &text, InsertStrategy strategy, const LineBreakRule &rule)
{
    if (rule.oneLine)
        return singleLine(text, true);
    // Only typed keys are flattened here. A paste under the same rule keeps its line breaks.
    if (strategy == InsertStrategy::keys && rule.key == LineBreakKey::space)
        return singleLine(text, false);
    return text;
}

// With "one  \r\n\n two" the two spaces are chopped at the first break, the second break changes
// nothing, the next space is skipped, and "t" brings one space with it: "one two".
QString singleLine(const QString &text, bool tabsToo)
{
    QString out;
    bool pending = false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // "\r\n" is a single grapheme cluster, so it is handled as one break.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        start = end;
        const char32_t first = UnicodeText::firstScalar(cluster);
        if (isLineBreak(first) || (tabsToo && first == U'\t')) {
            // Removes plain spaces only: with tabsToo off, a tab before the break stays.
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            pending = true;
        } else if (pending) {
            if (cluster == QLatin1String(" "))
                continue;
            // The space is written only when more text follows, which is why a run at the end
            // vanishes. A run at the very start does leave one leading space.
            out += QLatin1Char(' ');
            out += cluster;
            pending = false;
        } else {
            out += cluster;
        }
    }
    return out;
}

} // namespace LineBreakPolicy
} // namespace Velto
