#pragma once

// The vocabulary every dictation subsystem uses to talk about a session:
// what the HUD shows and is told, what the recognisers returned and the
// pictures circled while speaking. Plain values; unions are std::variant in
// the cases' declared order, so a case's index is its position.

#include "Features/Dictation/Foundation/AppInfo.h"
#include "Models/Dictation/HistoryLine.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <variant>

namespace Velto {

/// Why heard words could not be typed. `moved`: the application focused at
/// key-down closed or is no longer in front, so nothing was typed anywhere.
/// `partly`: the desktop stopped taking keys half-way, so only the
/// beginning was typed.
enum class NotTypedReason { needsPermission, refused, moved, partly };
QString rawValue(NotTypedReason reason);
/// Exact match of the raw word; anything else gives no value.
std::optional<NotTypedReason> notTypedReasonFromRaw(const QString &raw);
QList<NotTypedReason> allNotTypedReasons();
inline size_t qHash(NotTypedReason r, size_t seed = 0)
{
    return ::qHash(int(r), seed);
}

/// What keeps words from other applications when no way to type them is
/// open (`needsPermission`): the Accessibility permission, or on Wayland
/// the keyboard the desktop lends.
enum class TypingBlock {
    accessibility,    ///< Accessibility is not allowed
    keyboardNotLent,  ///< the desktop hasn't lent its keyboard yet
    keyboardDeclined, ///< the user declined the desktop's request
    noPortal,         ///< the desktop offers no keyboard to lend
    portalFailing,    ///< the desktop's portal answers with errors
};

/// The listening view's payload, rebuilt on every change (a new level is a
/// new value).
struct ListeningInfo {
    AppInfo app;      ///< empty when the session has no target
    double level = 0; ///< smoothed microphone level, 0 to 1
    bool locked = false;
    qint64 clockMs = 0;
    QString language;
    qint64 captures = 0;
    QString liveText;
    std::optional<QString> mode; ///< absent for the fallback mode
    std::optional<QString> lastCommand;
    /// The microphone or the on-device models are still getting ready.
    bool warming = false;

    bool operator==(const ListeningInfo &other) const;
};

/// The receipt of words that landed.
struct DoneInfo {
    AppInfo app;
    qint64 words = 0;
    bool onDevice = false;
    bool corrected = false;
    qint64 captures = 0;
    bool pasted = false;
    QString text;
    std::optional<QDateTime> undoUntil;
    std::optional<QString> chip;
    std::optional<QString> detail;

    bool operator==(const DoneInfo &other) const;
};

/// What the dictation HUD shows.
struct WidgetState {
    struct Idle {
        QString hint;
        bool operator==(const Idle &o) const;
    };
    struct Armed {
        AppInfo app;
        bool operator==(const Armed &) const = default;
    };
    struct Listening {
        ListeningInfo info;
        bool operator==(const Listening &) const = default;
    };
    struct Finishing {
        AppInfo app;
        qint64 captures = 0;
        /// Stretches of the speech still being decoded on this computer.
        int partsLeft = 0;
        bool operator==(const Finishing &) const = default;
    };
    struct Drafted {
        AppInfo app;
        qint64 words = 0;
        QString text;
        bool operator==(const Drafted &o) const;
    };
    struct Correcting {
        AppInfo app;
        QString text;
        bool operator==(const Correcting &o) const;
    };
    struct Done {
        DoneInfo info;
        bool operator==(const Done &) const = default;
    };
    struct NotTyped {
        NotTypedReason reason = NotTypedReason::refused;
        qint64 captures = 0;
        /// The application the words were meant for (`moved`).
        AppInfo app;
        /// What keeps the words from other applications (`needsPermission`).
        TypingBlock block = TypingBlock::accessibility;
        bool operator==(const NotTyped &) const = default;
    };
    struct Error {
        QString message;
        std::optional<QString> action; ///< the one action offered; absent when none
        /// Stays until the next state instead of fading after being read
        /// (a question still waiting for the user).
        bool stays = false;
        bool operator==(const Error &o) const;
    };
    struct Empty {
        bool operator==(const Empty &) const = default;
    };
    struct Secure {
        bool operator==(const Secure &) const = default;
    };
    struct CapturePermission {
        bool operator==(const CapturePermission &) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled &) const = default;
    };

    using Value = std::variant<Idle, Armed, Listening, Finishing, Drafted, Correcting, Done, NotTyped, Error, Empty,
                               Secure, CapturePermission, Cancelled>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> WidgetState(T &&v) : value(std::forward<T>(v)) {}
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

    /// The case's name ("idle", "listening", ...).
    QString caseName() const;
    /// A dictation's own progress shows: armed, listening, finishing,
    /// drafted or correcting.
    bool showsSession() const
    {
        return is<Armed>() || is<Listening>() || is<Finishing>() || is<Drafted>() || is<Correcting>();
    }
    bool operator==(const WidgetState &) const = default;
};

/// A one-off signal to the HUD.
struct WidgetEvent {
    struct Capture {
        qint64 count = 0; ///< pictures in the session so far
        bool operator==(const Capture &) const = default;
    };
    struct CorrectionLanded {
        qint64 changedChars = 0;
        bool operator==(const CorrectionLanded &) const = default;
    };
    struct Inhale {
        bool operator==(const Inhale &) const = default;
    };
    struct Seal {
        bool operator==(const Seal &) const = default;
    };
    struct Wilt {
        bool operator==(const Wilt &) const = default;
    };
    struct LevelTick {
        bool operator==(const LevelTick &) const = default;
    };

    using Value = std::variant<Capture, CorrectionLanded, Inhale, Seal, Wilt, LevelTick>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> WidgetEvent(T &&v) : value(std::forward<T>(v)) {}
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
    bool operator==(const WidgetEvent &) const = default;
};

/// Why the cloud recogniser gave no final text.
struct CloudFailure {
    struct Dropped {
        QString reason;
        bool operator==(const Dropped &o) const;
    };
    struct OnDeviceOnly {
        bool operator==(const OnDeviceOnly &) const = default;
    };
    struct Offline {
        bool operator==(const Offline &) const = default;
    };
    struct Timeout {
        bool operator==(const Timeout &) const = default;
    };
    struct NoToken {
        bool operator==(const NoToken &) const = default;
    };

    using Value = std::variant<Dropped, OnDeviceOnly, Offline, Timeout, NoToken>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> CloudFailure(T &&v) : value(std::forward<T>(v)) {}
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

    /// For log lines: "offline", "timeout", ... and `dropped("<reason>")`.
    QString text() const;
    bool operator==(const CloudFailure &) const = default;
};

/// What the cloud recogniser returned for a session.
struct CloudResult {
    struct Final {
        QString text;
        QList<WordTiming> words; ///< in spoken order
        bool operator==(const Final &o) const;
    };
    struct Failed {
        CloudFailure failure;
        bool operator==(const Failed &) const = default;
    };

    using Value = std::variant<Final, Failed>;
    Value value;

    template <typename T>
    requires std::is_constructible_v<Value, T &&> CloudResult(T &&v) : value(std::forward<T>(v)) {}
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
    bool operator==(const CloudResult &) const = default;
};

/// What the on-device recogniser produced.
struct DraftResult {
    QString text;
    QList<WordTiming> words;
    bool operator==(const DraftResult &o) const;
};

/// One picture circled during a session.
struct CaptureRecord {
    qint64 index = 0;        ///< the circle's number, from 1
    qint64 elapsedMs = 0;    ///< from the start of listening
    QUrl file;               ///< in the "Captures" folder of the dictation folder
    qint64 partialChars = 0; ///< live words' length then; -1 before any words
    QRectF rect;             ///< screen coordinates

    /// Rectangles compare exactly (origin and size), not fuzzily.
    bool operator==(const CaptureRecord &o) const;
};

} // namespace Velto
