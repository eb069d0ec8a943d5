#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Foundation/SendPolicy.h"
#include "Models/Dictation/DictationLanguages.h"

#include <optional>

namespace Velto {

class DictationDictionary;
class LanguageChooser;
class LearnedWriting;
class SessionContext;
class SessionRecord;
class Settings;

namespace Platform {
class Clock;
}

/// What the formatter is told about a session's words: its context for a
/// pass (the field around the caret, the dictionary, the learned spellings
/// and style, the languages) and the send rule (whether "send" said alone
/// is typed as a word). Main thread only.
class DictationFormatting {
public:
    /// What it is built on. Pointers must outlive it; `learned` and `clock`
    /// are required.
    struct Deps {
        Settings *settings = nullptr;
        DictationDictionary *dictionary = nullptr;
        LearnedWriting *learned = nullptr;
        /// Chooses the session's languages first; none: the settings and
        /// the destination's rule.
        LanguageChooser *chooser = nullptr;
        Platform::Clock *clock = nullptr;
    };

    DictationFormatting(Deps deps, const SessionContext &owner);

    /// The languages and letters the session's words are written in: the
    /// chooser's, else the settings' with the language heard in the session.
    DictationLanguages::Selection languageChoice(const SessionRecord &session) const;
    /// The formatter's context for one pass over the session's text.
    FormatContext formatContext(const SessionRecord &session, FormatPass pass, const FocusTarget &target) const;
    /// Whether "send" said alone is typed as a word, after text last landed
    /// at `last`; marks the session then.
    bool sendAloneIsWord(SessionRecord &session, const FocusTarget &target,
                         const std::optional<SendPolicy::Landing> &last) const;
    /// The send rule on its facts (`now` in SendPolicy seconds).
    static bool sendIsWordFor(const FocusTarget &target, const std::optional<SendPolicy::Landing> &last, double now);

private:
    Deps m_deps;
    const SessionContext &m_owner;
};

} // namespace Velto
