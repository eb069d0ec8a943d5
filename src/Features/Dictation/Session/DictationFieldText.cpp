/*
 * Turns a session's words into the text its field receives, and gathers the screen context for a
 * clean-up request. forTheField first renders markup for the surface, then passes the result
 * through the script guard, and may leave a rich paste in the session. context only reads the
 * session, caps what it takes from the screen and can return nothing at all. The object holds no
 * changing state of its own; the settings, the formatting and the log are borrowed and must
 * outlive it.
 */
#include "Features/Dictation/Session/DictationFieldText.h"

#include "Features/Dictation/Focus/ScreenContext.h"
#include "Features/Dictation/Focus/SurfaceChoice.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Foundation/DictationPipeline.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/Insert/FormatDoc.h"
#include "Features/Dictation/Insert/RichText.h"
#include "Features/Dictation/Insert/SurfaceRenderer.h"
#include "Features/Dictation/Session/DictationFormatting.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Accessibility/Accessibility.h"

namespace Velto {

namespace Roles = Platform::Accessibility::Roles;

namespace {

// The first `n` user-perceived characters.
QString leftChars(const QString &text, qsizetype n)
{
    // Counts graphemes, not QChar units, so a cut never splits a surrogate pair: the first 2
    // characters of "a😀b" are "a😀", which is three units long.
    const QStringList chars = graphemes(text);
    return chars.size() <= n ? text : chars.mid(0, n).join(QString());
}

qsizetype charCount(const QString &text)
{
    return graphemes(text).size();
}

bool plainInline(const InlineRuns &runs)
{
    for (const InlineRun &run : runs)
        if (run.kind != InlineRun::Kind::text && run.kind != InlineRun::Kind::emoji)
            return false;
    return true;
}

// A single paragraph of plain text and emoji reads the same with or without rendering, so it is
// left exactly as it came. A second block, another kind of block or one styled run calls for the
// renderer.
bool needsRendering(const FormatDoc &doc)
{
    if (doc.blocks.size() > 1)
        return true;
    if (doc.blocks.isEmpty())
        return false;
    const FormatBlock &only = doc.blocks.first();
    return only.kind != FormatBlock::Kind::paragraph || !plainInline(only.runs);
}

QString familyNames(const QList<ScriptFamily> &families)
{
    QStringList names;
    for (ScriptFamily f : families)
        names << rawValue(f);
    return names.join(u',');
}

} // namespace

DictationFieldText::DictationFieldText(Settings *settings, const DictationFormatting &formatting, DictationLog &log)
    : m_settings(settings), m_formatting(formatting), m_log(log)
{
}

QString DictationFieldText::forTheField(const QString &text, SessionRecord &s, std::optional<bool> markup) const
{
    const bool markupOn = markup.value_or(s.markup);
    QString out = text;
    FormatDoc doc;
    bool wantsRich = false;
    if (markupOn) {
        doc = FormatDoc::parse(text);
        if (needsRendering(doc)) {
            const QString appId = s.target ? s.target->app.appId : QString();
            const std::optional<QUrl> url = s.target ? s.target->url : std::nullopt;
            const MarkupSyntax syntax = Surfaces::markup(s.surface, appId, url);
            const SurfaceRenderer::Rendered rendered = SurfaceRenderer::rendered(doc, s.surface, syntax);
            out = rendered.text;
            wantsRich = rendered.plan.wantsRich;
        }
    } else {
        // With markup off the text stays literal and wantsRich stays false, so this path never
        // yields a rich paste.
        const InlineRuns runs = FormatDoc::plainRuns(text);
        if (!runs.isEmpty())
            doc.blocks = {FormatBlock::paragraph(runs)};
    }

    // The letters the user wants for the language the words are in.
    const std::optional<DictationLanguages::Selection> choice = m_formatting.givenLanguageChoice(s);
    // The session's language choice decides by looking at the rendered text; without one the
    // language from the settings is used, and without settings an empty name.
    const QString governing = choice ? DictationLanguages::governing(out, *choice)
                                     : (m_settings ? m_settings->language() : QString());
    ScriptGuard::Preference preference = ScriptGuard::Preference::native;
    // Native letters are the fallback throughout: the preference changes only if the language has
    // a code, the session has a choice and that choice lists the code.
    if (const std::optional<QString> code = LanguageProfile::codeFor(governing); code && choice)
        preference = DictationLanguages::preferences(*choice).byCode.value(*code, ScriptGuard::Preference::native);
    const DictationPipeline::Guarded guarded =
        DictationPipeline::guarded(out, preference, LanguageProfile::named(governing), m_formatting.learnedSpellings());

    // Only a call that leaves markup to the session touches its rich paste; a caller passing its
    // own value gets the text alone. The reset matters as much as the assignment, since a paste
    // left from earlier words would not match the text returned now.
    if (!markup) {
        // The rich forms are built from doc, which still has the letters from before the guard. If
        // the guard changed anything, the rich and the plain paste would differ, so the rich one
        // is given up.
        if (guarded.text == out && wantsRich && !doc.blocks.isEmpty())
            s.rich = RichPaste{RichText::html(doc), RichText::rtf(doc)};
        else
            s.rich.reset();
    }
    if (!guarded.romanized.isEmpty() || !guarded.unexpected.isEmpty())
        m_log.append(QStringLiteral("session %1 script guard romanized=[%2] unexpected=[%3]")
                         .arg(s.clientKey, familyNames(guarded.romanized), familyNames(guarded.unexpected)));
    return guarded.text;
}

std::optional<PolishContext> DictationFieldText::context(const SessionRecord &s, const std::optional<QString> &before,
                                                         bool around) const
{
    if (!s.target)
        return std::nullopt;
    const FocusTarget &t = *s.target;
    // Checked before anything is gathered, so not even the app name or window title of a password
    // field goes into the context.
    if (t.secure || t.role == Roles::passwordText)
        return std::nullopt;
    PolishContext c;
    const QString app = leftChars(t.app.name, 80);
    c.app = app;
    if (t.windowTitle)
        c.windowTitle = leftChars(*t.windowTitle, 200);
    c.before = ScreenContext::sendableBefore(before);
    QStringList terms;
    // Terms over 50 characters are passed over, not cut, and do not count toward the limit: of 130
    // terms with 30 too long, the other 100 all go in.
    for (const QString &term : s.screenTerms) {
        if (terms.size() == 100)
            break;
        if (charCount(term) <= 50)
            terms << term;
    }
    // The text after the cursor and the selection are added only when the caller asks for the
    // surroundings.
    if (around) {
        c.after = ScreenContext::sendablePiece(t.after, 200);
        c.selected = ScreenContext::sendablePiece(t.selected, 1000);
    }
    if (app.isEmpty() && !t.windowTitle && !c.before && terms.isEmpty() && !c.after && !c.selected)
        return std::nullopt;
    // The app and the title were set before their content was checked; an empty one is taken out
    // again, so each is either absent or has text.
    if (app.isEmpty())
        c.app.reset();
    if (c.windowTitle && c.windowTitle->isEmpty())
        c.windowTitle.reset();
    if (!terms.isEmpty())
        c.terms = terms;
    return c;
}

} // namespace Velto
