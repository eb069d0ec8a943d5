#pragma once

// The JSON bodies the service's write endpoints take, and the small answers
// that go with them. Bodies are only written, answers only read. Keys are
// written in the order declared here.

#include "Core/Json/JsonEncode.h"
#include "Models/User.h"

#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

namespace Velto {

struct ExchangeBody {
    QString code;
    Json::OrderedObject toJson() const;
};

struct ExchangeResponse {
    QString token;
    User user;
    static ExchangeResponse fromJson(const QJsonObject &object);
};

/// `{}`: for POST endpoints that act on the resource the path names.
struct EmptyBody {
    Json::OrderedObject toJson() const { return {}; }
};

/// Onboarding answers; a field not given yet is left out.
struct OnboardingBody {
    std::optional<QString> role;
    std::optional<QString> source;
    std::optional<bool> completed;
    Json::OrderedObject toJson() const;
    bool operator==(const OnboardingBody &) const = default;
};

struct OnboardingState {
    bool onboarded = false;
    std::optional<QString> onboardingRole;
    std::optional<QString> onboardingSource;
    static OnboardingState fromJson(const QJsonObject &object);
    bool operator==(const OnboardingState &) const = default;
};

struct RenameNoteBody {
    QString title;
    Json::OrderedObject toJson() const;
};

struct NoteContextBody {
    bool workspaceVisible = false;
    Json::OrderedObject toJson() const;
};

/// The visibility a note has after a change: the service may keep another.
struct NoteContext {
    bool workspaceVisible = false;
    static NoteContext fromJson(const QJsonObject &object);
};

/// A task's checkbox: "done" or "open".
struct TaskStatusBody {
    QString status;
    Json::OrderedObject toJson() const;
};

/// A signed address of a note's audio and when it stops working.
struct AudioURL {
    QString url;
    qint64 expiresAt = 0; ///< milliseconds since the epoch
    static AudioURL fromJson(const QJsonObject &object);
};

/// One change to a task, written as an object of exactly one key; an absent
/// or empty priority or due date clears it (null).
struct TaskEdit {
    struct Status {
        QString value;
        bool operator==(const Status &) const = default;
    };
    struct Priority {
        std::optional<QString> value;
        bool operator==(const Priority &) const = default;
    };
    struct DueDate {
        std::optional<QString> value;
        bool operator==(const DueDate &) const = default;
    };
    std::variant<Status, Priority, DueDate> change;
    Json::OrderedObject toJson() const;
    bool operator==(const TaskEdit &) const = default;
};

/// A task added to a note; optionals absent or empty are left out, never null.
struct NewTaskBody {
    QString noteId;
    QString text;
    std::optional<QString> assignee;
    std::optional<QString> dueDate;
    std::optional<QString> priority;
    Json::OrderedObject toJson() const;
};

struct ShareBody {
    bool includeAudio = false;
    Json::OrderedObject toJson() const;
};

/// Grants always give the "viewer" role.
struct GrantBody {
    QString email;
    QString role = QStringLiteral("viewer");
    Json::OrderedObject toJson() const;
};

struct SendSummaryBody {
    QStringList emails;
    Json::OrderedObject toJson() const;
};

struct JiraBody {
    QString projectKey;
    QString issueType;
    Json::OrderedObject toJson() const;
};

struct GenerateSummaryBody {
    QString shapeRef;
    bool regenerate = false;
    Json::OrderedObject toJson() const;
};

/// One change to a summary version; an absent label clears it (null).
struct SummaryChange {
    struct Label {
        std::optional<QString> value;
    };
    struct Pinned {
        bool value = false;
    };
    std::variant<Label, Pinned> change;
    Json::OrderedObject toJson() const;
};

struct InviteBody {
    QString email;
    QString role;
    Json::OrderedObject toJson() const;
};

struct RoleBody {
    QString role;
    Json::OrderedObject toJson() const;
};

/// Connecting an integration; a key or server address not given is left out.
struct ConnectBody {
    std::optional<QString> apiKey;
    std::optional<QString> serverUrl;
    Json::OrderedObject toJson() const;
};

struct ConfigBody {
    QMap<QString, QString> config;
    Json::OrderedObject toJson() const;
};

struct EnabledBody {
    bool enabled = false;
    Json::OrderedObject toJson() const;
};

} // namespace Velto
