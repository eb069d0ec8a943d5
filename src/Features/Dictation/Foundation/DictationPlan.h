#pragma once

// What passes between hearing words and typing them: the focused field, the
// formatter's context and result, and the inserter's plans and outcomes.

#include "Features/Dictation/Foundation/AppClass.h"
#include "Features/Dictation/Foundation/AppInfo.h"
#include "Models/Dictation/CommandPhrase.h"
#include "Models/Dictation/DictationModes.h"
#include "Features/Dictation/Foundation/DictationSurface.h"
#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Models/Dictation/ScriptGuard.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>
#include <variant>

namespace Velto {

/// A shared handle on one accessibility element of another application: on
/// Linux the AT-SPI object (its bus name and object path). Copies share the
/// reference; two handles are equal when they denote the same element.
class AccessibleElement {
public:
    struct Ref {
        QString busName;
        QString objectPath;
    };

    explicit AccessibleElement(Ref ref) : m_ref(std::make_shared<const Ref>(std::move(ref))) {}
    const Ref &ref() const { return *m_ref; }

    bool operator==(const AccessibleElement &other) const
    {
        return m_ref == other.m_ref
               || (m_ref->busName == other.m_ref->busName && m_ref->objectPath == other.m_ref->objectPath);
    }

private:
    std::shared_ptr<const Ref> m_ref;
};

/// What is known of the focused field of the target application. The
/// defaults are the state of a target of which nothing but the application
/// could be read. Characters are grapheme clusters.
struct FocusTarget {
    AppInfo app;
    /// How this desktop names the application (its desktop entry, else its
    /// WM_CLASS); "" when unknown. Logs show it beside `app.appId`, which
    /// may be the key another system knows the application by.
    QString entry;
    /// The application's focused top-level window (an X window); 0 when the
    /// desktop names none. Two windows of one program are two targets.
    quint32 window = 0;
    AppClass appClass = AppClass::unknown;
    bool secure = false;
    std::optional<AccessibleElement> element;
    std::optional<QString> role;
    bool hasField = false;
    bool readable = false;
    bool rangeSettable = false;
    std::optional<QString> charBefore; ///< the last character of `before`
    bool fieldEmpty = true;
    std::optional<QString> windowTitle;
    std::optional<QString> before;    ///< at most the last 300 UTF-16 units before the caret
    std::optional<QString> after;     ///< at most 200 UTF-16 units after the selection
    std::optional<QString> selected;  ///< at most 1,000 UTF-16 units
    std::optional<QString> charAfter; ///< the first character of `after`
    std::optional<QUrl> url;
    EditorPane pane = EditorPane::unknown;
    std::optional<PaneSignals> paneSignals;

    /// Sets `before` and `after` and the characters next to the caret that
    /// follow from them.
    void setSurroundings(const std::optional<QString> &textBefore, const std::optional<QString> &textAfter);
    /// The application as a log or the self-test shows it: its desktop
    /// entry, else its application id.
    QString shownApp() const;
    /// "app=<entry> bundle=<application id>" for log lines (field names as
    /// the log's readers know them); the entry is left out when unknown or
    /// the same as the id.
    QString logApp() const;

    bool operator==(const FocusTarget &other) const;
};

/// How text reached the target; the JSON form is the raw value.
enum class InsertMethod { accessible, paste, keys };
QString rawValue(InsertMethod method);
std::optional<InsertMethod> insertMethodFromRaw(const QString &raw);
inline size_t qHash(InsertMethod m, size_t seed = 0)
{
    return ::qHash(int(m), seed);
}

namespace Json {
/// An InsertMethod is its raw value as a JSON string.
template <>
struct Codec<InsertMethod> {
    static std::optional<InsertMethod> decode(const QJsonValue &v);
};
} // namespace Json

/// What an attempt to type text did.
struct InsertOutcome {
    struct Landed {
        InsertMethod method = InsertMethod::accessible;
        bool verified = false;
        bool operator==(const Landed &) const = default;
    };
    struct NotTyped {
        NotTypedReason reason = NotTypedReason::refused;
        /// What was left untyped (`partly`): the end of the text sent.
        QString rest;
        bool operator==(const NotTyped &) const = default;
    };
    struct Failed {
        QString reason; ///< a short word for the log ("empty")
        bool operator==(const Failed &o) const;
    };
    struct RefusedSecure {
        bool operator==(const RefusedSecure &) const = default;
    };

    using Value = std::variant<Landed, NotTyped, Failed, RefusedSecure>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> InsertOutcome(T &&v) : value(std::forward<T>(v)) {}
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    bool operator==(const InsertOutcome &) const = default;
};

/// The answer of one insert call.
struct InsertResult {
    InsertOutcome outcome;
    FocusTarget target;          ///< the target actually used
    std::optional<QString> sent; ///< the text actually sent
    bool operator==(const InsertResult &o) const;
};

/// What the inserter decided to do with a target before typing.
struct InsertPlan {
    struct Type {
        FocusTarget target;
        bool operator==(const Type &) const = default;
    };
    struct RefuseSecure {
        FocusTarget target;
        bool operator==(const RefuseSecure &) const = default;
    };
    struct NotTyped {
        NotTypedReason reason = NotTypedReason::refused;
        QString tag; ///< the cause for the log ("own-no-field")
        FocusTarget target;
        bool operator==(const NotTyped &o) const;
    };

    using Value = std::variant<Type, RefuseSecure, NotTyped>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> InsertPlan(T &&v) : value(std::forward<T>(v)) {}
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    bool operator==(const InsertPlan &) const = default;
};

/// What an attempt to replace already typed words did.
struct ReplaceOutcome {
    struct Replaced {
        InsertMethod method = InsertMethod::accessible;
        bool verified = false;
        bool operator==(const Replaced &) const = default;
    };
    struct Skipped {
        QString reason;
        bool operator==(const Skipped &o) const;
    };

    using Value = std::variant<Replaced, Skipped>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> ReplaceOutcome(T &&v) : value(std::forward<T>(v)) {}
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    bool operator==(const ReplaceOutcome &) const = default;
};

/// Which pass of the formatter a context is for.
enum class FormatPass { draft, final };
inline size_t qHash(FormatPass p, size_t seed = 0)
{
    return ::qHash(int(p), seed);
}

/// Everything the formatter needs besides the raw text.
struct FormatContext {
    FormatPass pass = FormatPass::final;
    DictationMode mode = DictationMode::seeded().first();
    std::optional<QString> charBefore;
    std::optional<QString> charAfter;
    bool fieldEmpty = true;
    QList<ReplacementPair> pairs;
    QStringList terms;
    QList<CommandPhrase> commands;
    QString language; ///< a language name or code
    bool codeLike = false;
    DictationSurface surface = DictationSurface::plain;
    QStringList screenTerms;
    QHash<QString, QString> spellings;
    StyleMemory::Preference register_; ///< `register` is a keyword in C++
    ScriptGuard::Preferences preferences = ScriptGuard::Preferences::standard();
    std::optional<DictationLanguages::Selection> selection;
    bool keepScratch = false;

    /// The profile of `language`, else English. Computed on every read.
    LanguageProfile profile() const;

    bool operator==(const FormatContext &other) const;
};

/// What the formatter returns.
struct FormatResult {
    QString text;
    QStringList directives;            ///< "bullets", "shorten", each once
    QList<VoiceCommandAction> actions; ///< carried out after the text lands
    bool undoAll = false;
    QStringList usedTerms;
    QStringList usedCommands;
    QStringList usedEmoji;
    qint64 words = 0;

    bool operator==(const FormatResult &other) const;
};

} // namespace Velto
