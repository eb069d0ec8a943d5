/*
 * Judges which pane an element belongs to by splitting its accessibility texts, and those of its
 * ancestors, into words and looking these up in four fixed sets. classify() collects a reason for
 * each field that hits a set, then settles conflicts by a fixed precedence; describe() prints the
 * same fields for reading. Both go through fieldsOf() and labelOf(), so names and labels match
 * between a verdict and the printed line.
 */
#include "Features/Dictation/Focus/EditorPanes.h"

#include "Platform/Accessibility/Accessibility.h"

#include <utility>

namespace Velto {

namespace Roles = Platform::Accessibility::Roles;

namespace {

using Field = std::pair<QString, QString>;

// Absent and empty texts are left out, and each DOM class becomes a field of its own, so a reason
// can name the exact class that fired. The role is not listed, so its words can't decide a pane.
QList<Field> fieldsOf(const PaneNode &node)
{
    QList<Field> out;
    auto add = [&out](const char *name, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            out.push_back({QString::fromLatin1(name), *value});
    };
    add("subrole", node.subrole);
    add("roleDescription", node.roleDescription);
    add("identifier", node.identifier);
    add("domIdentifier", node.domIdentifier);
    for (const QString &cls : node.domClassList)
        if (!cls.isEmpty())
            out.push_back({QStringLiteral("domClass"), cls});
    add("description", node.describedAs);
    add("title", node.title);
    add("placeholder", node.placeholder);
    return out;
}

QString labelOf(qsizetype index)
{
    return index == 0 ? QStringLiteral("focused") : QStringLiteral("+") + QString::number(index);
}

// One match is enough, so a field adds at most one reason per set. By the length limit "agents"
// fires through "agent", while "chats" doesn't fire through the four-letter "chat".
bool fires(const QStringList &tokens, const QSet<QString> &words)
{
    for (const QString &token : tokens) {
        if (words.contains(token))
            return true;
        // Long words also fire as a prefix ("terminalview"); short ones only whole.
        for (const QString &word : words)
            if (word.size() >= 5 && token.startsWith(word))
                return true;
    }
    return false;
}

} // namespace

const QSet<QString> &EditorPanes::terminalWords()
{
    static const QSet<QString> words{QStringLiteral("xterm"),   QStringLiteral("terminal"), QStringLiteral("terminals"),
                                     QStringLiteral("console"), QStringLiteral("shell"),    QStringLiteral("tty"),
                                     QStringLiteral("pty"),     QStringLiteral("repl")};
    return words;
}

const QSet<QString> &EditorPanes::commitWords()
{
    static const QSet<QString> words{QStringLiteral("commit"), QStringLiteral("scm")};
    return words;
}

const QSet<QString> &EditorPanes::agentWords()
{
    static const QSet<QString> words{QStringLiteral("chat"),        QStringLiteral("agent"),
                                     QStringLiteral("assistant"),   QStringLiteral("prompt"),
                                     QStringLiteral("composer"),    QStringLiteral("ask"),
                                     QStringLiteral("conversation")};
    return words;
}

const QSet<QString> &EditorPanes::editorWords()
{
    static const QSet<QString> words{QStringLiteral("monaco"),       QStringLiteral("editor"),
                                     QStringLiteral("codemirror"),   QStringLiteral("codeeditor"),
                                     QStringLiteral("sourceeditor"), QStringLiteral("inputarea")};
    return words;
}

const QSet<QString> &EditorPanes::textRoles()
{
    static const QSet<QString> roles{QString(Roles::text), QString(Roles::entry)};
    return roles;
}

QStringList EditorPanes::tokens(const QString &text)
{
    QStringList out;
    QString current;
    bool afterLowerOrNumber = false;
    auto close = [&] {
        if (!current.isEmpty())
            out.push_back(std::exchange(current, QString()));
    };
    // Walking code points rather than UTF-16 units keeps surrogate pairs whole. A capital starts a
    // new token only after a lower-case letter or a number: "TerminalView2Pane" gives terminal,
    // view2 and pane, but "XMLView" gives just xmlview.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isNumber(c)) {
            if (QChar::isUpper(c) && afterLowerOrNumber)
                close();
            current += QString::fromUcs4(&c, 1).toLower();
            afterLowerOrNumber = QChar::isLower(c) || QChar::isNumber(c);
        } else {
            close();
            afterLowerOrNumber = false;
        }
    }
    close();
    return out;
}

PaneVerdict EditorPanes::classify(const PaneSignals &signals_)
{
    // The order here fixes the indexes of the reasons below, so both must change together. The
    // addresses stay valid because the sets are statics.
    const std::array<std::pair<EditorPane, const QSet<QString> *>, 4> vocabularies{{
        {EditorPane::terminal, &terminalWords()},
        {EditorPane::commit, &commitWords()},
        {EditorPane::agentChat, &agentWords()},
        {EditorPane::editor, &editorWords()},
    }};
    std::array<QStringList, 4> reasons;
    for (qsizetype i = 0; i < signals_.chain.size(); ++i) {
        const QString label = labelOf(i);
        for (const auto &[name, value] : fieldsOf(signals_.chain[i])) {
            const QStringList words = tokens(value);
            // One field can be evidence for several panes: a class "xterm-chat" on the first node
            // counts for terminal and agent chat, each reason ending in "domClass=xterm-chat
            // (focused)".
            for (std::size_t p = 0; p < vocabularies.size(); ++p)
                if (fires(words, *vocabularies[p].second))
                    reasons[p].push_back(rawValue(vocabularies[p].first) + u' ' + name + u'=' + value
                                         + QStringLiteral(" (") + label + u')');
        }
    }
    const QStringList &terminal = reasons[0], &commit = reasons[1], &agent = reasons[2], &editor = reasons[3];
    // Terminal evidence wins over the other sets, even when it comes from an ancestor.
    if (!terminal.isEmpty())
        return {EditorPane::terminal, terminal};
    if (!commit.isEmpty() && !agent.isEmpty())
        return {EditorPane::unknown,
                commit + agent + QStringList{QStringLiteral("ambiguous: commit and agent_chat both fired")}};
    if (!commit.isEmpty())
        return {EditorPane::commit, commit};
    if (!agent.isEmpty())
        return {EditorPane::agentChat, agent};
    // Editor words count last, so a box marked both "chat" and "monaco" has already been answered
    // as agent chat. The role checked is the focused element's own, not an ancestor's; first() has
    // an element to return, as reasons come only from the chain.
    if (!editor.isEmpty()) {
        const auto &first = signals_.chain.first();
        if (first.role && textRoles().contains(*first.role))
            return {EditorPane::editor, editor};
        return {EditorPane::unknown,
                editor + QStringList{QStringLiteral("editor words, but the focused element is not a text field")}};
    }
    // No word fired, or the chain was empty: unknown, without reasons.
    return {};
}

QString EditorPanes::describe(const PaneSignals &signals_)
{
    QStringList groups;
    for (qsizetype i = 0; i < signals_.chain.size(); ++i) {
        const PaneNode &node = signals_.chain[i];
        QStringList parts{labelOf(i)};
        if (node.role)
            parts.push_back(QStringLiteral("role=") + *node.role);
        for (const auto &[name, value] : fieldsOf(node))
            parts.push_back(name + u'=' + value);
        groups.push_back(u'[' + parts.join(u' ') + u']');
    }
    if (signals_.windowTitle && !signals_.windowTitle->isEmpty())
        groups.push_back(QStringLiteral("[window title=") + *signals_.windowTitle + u']');
    return groups.isEmpty() ? QStringLiteral("[nothing]") : groups.join(u' ');
}

} // namespace Velto
