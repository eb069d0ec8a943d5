/*
 * Gives the values passed between the focus reader, the formatter and the inserter their
 * behaviour: comparison, the conversion of insert methods to and from their stored names, and a
 * few values derived from fields. The comparisons nest, since results and plans compare the
 * targets they hold, and the variants in the header call the operators of their alternatives.
 * Those written here list their fields by hand, so a field added to such a struct takes part in
 * equality only once it is added here too.
 */
#include "Features/Dictation/Foundation/DictationPlan.h"

#include "Models/Dictation/DictationText.h"

namespace Velto {

namespace {
// In the enum's order; the name of `accessible` is "ax", so names and enumerators can't be derived
// from each other.
constexpr RawNames<InsertMethod, 3> methodNames{{"ax", "paste", "keys"}};
} // namespace

void FocusTarget::setSurroundings(const std::optional<QString> &textBefore, const std::optional<QString> &textAfter)
{
    before = textBefore;
    after = textAfter;
    // Both neighbours are derived again on each call, so absent text also clears the character
    // from an earlier read. `fieldEmpty` is not touched; the caller sets it itself.
    charBefore = before ? lastCharacter(*before) : std::nullopt;
    charAfter = after ? firstCharacter(*after) : std::nullopt;
}

// Compares the surroundings of the caret as well as the identity of the field, so two reads of one
// field differ once its text or selection has changed. To ask only whether the place is the same,
// compare `app`, `window` and `element` instead.
bool FocusTarget::operator==(const FocusTarget &o) const
{
    return app == o.app && entry == o.entry && window == o.window && appClass == o.appClass && secure == o.secure
           && element == o.element && sameText(role, o.role) && hasField == o.hasField && readable == o.readable
           && rangeSettable == o.rangeSettable && sameText(charBefore, o.charBefore) && fieldEmpty == o.fieldEmpty
           && sameText(windowTitle, o.windowTitle) && sameText(before, o.before) && sameText(after, o.after)
           && sameText(selected, o.selected) && sameText(charAfter, o.charAfter) && url == o.url && pane == o.pane
           && paneSignals == o.paneSignals;
}

QString FocusTarget::shownApp() const
{
    return entry.isEmpty() ? app.appId : entry;
}

QString FocusTarget::logApp() const
{
    // With entry "editor" and id "org.example.Editor" the result is "app=editor
    // bundle=org.example.Editor"; with no entry it is the bundle part alone.
    const QString idField = QStringLiteral("bundle=") + app.appId;
    return entry.isEmpty() || entry == app.appId ? idField : QStringLiteral("app=") + entry + u' ' + idField;
}

QString rawValue(InsertMethod method)
{
    return methodNames.raw(method);
}

std::optional<InsertMethod> insertMethodFromRaw(const QString &raw)
{
    return methodNames.parse(raw);
}

std::optional<InsertMethod> Json::Codec<InsertMethod>::decode(const QJsonValue &v)
{
    return v.isString() ? insertMethodFromRaw(v.toString()) : std::nullopt;
}

bool InsertOutcome::Failed::operator==(const Failed &o) const
{
    return sameText(reason, o.reason);
}

bool InsertResult::operator==(const InsertResult &o) const
{
    return outcome == o.outcome && target == o.target && sameText(sent, o.sent);
}

bool InsertPlan::NotTyped::operator==(const NotTyped &o) const
{
    return reason == o.reason && sameText(tag, o.tag) && target == o.target;
}

bool ReplaceOutcome::Skipped::operator==(const Skipped &o) const
{
    return sameText(reason, o.reason);
}

LanguageProfile FormatContext::profile() const
{
    // Two things can lead to the default: the language has no code, or its code has no row in the
    // table.
    if (auto code = LanguageProfile::codeFor(language))
        if (auto it = LanguageProfile::byCode().constFind(*code); it != LanguageProfile::byCode().constEnd())
            return *it;
    return LanguageProfile::defaultProfile();
}

bool FormatContext::operator==(const FormatContext &o) const
{
    return pass == o.pass && mode == o.mode && sameText(charBefore, o.charBefore) && sameText(charAfter, o.charAfter)
           && fieldEmpty == o.fieldEmpty && pairs == o.pairs && sameTexts(terms, o.terms) && commands == o.commands
           && sameText(language, o.language) && codeLike == o.codeLike && surface == o.surface
           && sameTexts(screenTerms, o.screenTerms) && sameTexts(spellings, o.spellings) && register_ == o.register_
           && preferences == o.preferences && selection == o.selection && keepScratch == o.keepScratch;
}

bool FormatResult::operator==(const FormatResult &o) const
{
    return sameText(text, o.text) && sameTexts(directives, o.directives) && actions == o.actions && undoAll == o.undoAll
           && sameTexts(usedTerms, o.usedTerms) && sameTexts(usedCommands, o.usedCommands)
           && sameTexts(usedEmoji, o.usedEmoji) && words == o.words;
}

} // namespace Velto
