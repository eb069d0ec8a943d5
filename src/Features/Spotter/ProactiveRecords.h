#pragma once

// The records Spotter's proactive mode exchanges with the service's
// assistant endpoints. Requests are only written, answers only read, both
// by field name; an absent optional is left out of a request, and an
// answer missing a required field, or with any present field of the wrong
// type, does not read at all.

#include "Core/Json/JsonEncode.h"
#include "Features/Spotter/ProactiveLoop.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// POST /v1/cue/watch: start watching one meeting.
struct ProactiveWatchBody {
    QString meetingId;
    std::optional<QString> title; ///< left out when absent
    Json::OrderedObject toJson() const;
};

/// The answer to starting or stopping a watch.
struct ProactiveWatch {
    bool watching = false;
    QString meetingId;
    static ProactiveWatch fromJson(const QJsonObject &object);
    bool operator==(const ProactiveWatch &) const = default;
};

/// POST /v1/cue/heard: the newly heard turns.
struct ProactiveHeardBody {
    QString meetingId;
    QList<ProactiveTurn> turns; ///< oldest first, at most 20
    bool userIsSpeaking = false;
    bool askedBefore = false;
    Json::OrderedObject toJson() const;
};

/// The service's decision about one heard batch.
struct ProactiveDecision {
    enum class Action { silent, offer, answer };
    Action action = Action::silent;
    std::optional<double> confidence;
    std::optional<QString> reason;
    std::optional<QString> fireId;
    /// "silent", "offer", "answer"; any other text (other letter case
    /// included) fails the decision.
    static ProactiveDecision fromJson(const QJsonObject &object);
    bool operator==(const ProactiveDecision &) const = default;
};

/// POST /v1/cue/next: follow-up pairs after an answer.
struct ProactiveNextBody {
    QList<ProactiveTurn> context; ///< oldest first, at most 12
    QString answer;               ///< at most 8000 characters
    Json::OrderedObject toJson() const;
};

/// The follow-up pairs; the key is required, the list may be empty.
struct ProactiveNext {
    QList<ProactiveNextPair> pairs;
    static ProactiveNext fromJson(const QJsonObject &object);
    bool operator==(const ProactiveNext &) const = default;
};

/// POST /v1/cue/outcome: whether the user used one speaking-up.
struct ProactiveOutcomeBody {
    QString fireId;
    bool actedOn = false;
    Json::OrderedObject toJson() const;
};

} // namespace Velto
