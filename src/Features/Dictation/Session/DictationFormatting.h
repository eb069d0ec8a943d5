#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Foundation/Romanizer.h"
#include "Features/Dictation/Foundation/SendPolicy.h"
#include "Models/Dictation/DictationLanguages.h"

#include <QtCore/QDateTime>

#include <functional>
#include <optional>

namespace Velto {

class DictationDictionary;
class LanguageChooser;
class LearnedWriting;
class SessionRecord;
class SessionRules;
class Settings;

namespace Platform {
class Clock;
}

/// The rules of a session's words, as every finishing stage reads them:
/// what the formatter is told for a pass (the field around the caret, the
/// dictionary, the learned spellings and style, the languages), whether the
/// words go to the polish, and the send rule (whether "send" said alone is
/// typed as a word, after where text last landed). Main thread only.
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

    DictationFormatting(Deps deps, const SessionRules &rules);

    /// The session's words go to the polish: its output rule, else the setting.
    bool polished(const SessionRecord &session) const;
    /// The user's own spellings.
    Romanizer::Spellings learnedSpellings() const;
    /// The language choice the chooser gives the session, if any; none: the
    /// field's text follows the settings' language.
    std::optional<DictationLanguages::Selection> givenLanguageChoice(const SessionRecord &session) const;

    /// The languages and letters the session's words are written in: the
    /// chooser's, else the settings' with the language heard in the session.
    DictationLanguages::Selection languageChoice(const SessionRecord &session) const;
    /// The formatter's context for one pass over the session's text.
    FormatContext formatContext(const SessionRecord &session, FormatPass pass, const FocusTarget &target) const;
    /// Whether "send" said alone is typed as a word after the last landing;
    /// marks the session then.
    bool sendAloneIsWord(SessionRecord &session, const FocusTarget &target) const;
    /// Where and when text last landed (the landing writes it).
    std::optional<SendPolicy::Landing> lastLanding() const { return m_lastLanding; }
    void setLastLanding(std::optional<SendPolicy::Landing> landing) { m_lastLanding = std::move(landing); }
    /// The send rule on its facts (`now` in SendPolicy seconds).
    static bool sendIsWordFor(const FocusTarget &target, const std::optional<SendPolicy::Landing> &last, double now);

    /// The end of what a dictation last typed, and into which window.
    struct TypedEnd {
        qint32 pid = 0;
        quint32 window = 0; ///< the top-level window; 0 when none was named
        QString lastCharacter;
        QDateTime at;
        quint64 userInputs = 0; ///< the key sensor's count when it landed
    };
    /// The landing writes it; `userInputs` counts the user's keys and clicks,
    /// none while they can't all be seen (nothing is carried then).
    void setTypedEnd(std::optional<TypedEnd> end) { m_typedEnd = std::move(end); }
    void setUserInputs(std::function<std::optional<quint64>()> count) { m_userInputs = std::move(count); }
    /// What a field whose text can't be read is taken to hold just before
    /// the caret: the last character the previous dictation typed into the
    /// same window of the same process, when that was at most
    /// `carrySeconds` ago and the user pressed no key and clicked nowhere
    /// since. None otherwise, and for a field that was read.
    static std::optional<QString> carriedBefore(const FocusTarget &target, const std::optional<TypedEnd> &last,
                                                const QDateTime &now, quint64 userInputs);
    static constexpr int carrySeconds = 30;

private:
    Deps m_deps;
    const SessionRules &m_rules;
    std::optional<SendPolicy::Landing> m_lastLanding;
    std::optional<TypedEnd> m_typedEnd;
    std::function<std::optional<quint64>()> m_userInputs;
};

} // namespace Velto
