#pragma once

// What dictation exchanges with the service's settings, speech-token,
// second-hearing and polish endpoints. Answers decode strictly: an absent or
// null optional takes its default, a wrong type (or one bad array element)
// fails the whole answer. Bodies leave out optionals without a value and
// never write null.

#include "Core/Json/JsonEncode.h"
#include "Models/Dictation/CommandPhrase.h"
#include "Models/Dictation/DictationModes.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

struct DictationSettingsResponse {
    bool enabled = true;
    bool keepText = true;
    bool onDeviceOnly = false;
    std::optional<qint64> retentionDays;
    bool autoLearn = false;

    static DictationSettingsResponse fromJson(const QJsonObject &object);
    bool operator==(const DictationSettingsResponse &) const = default;
};

struct SttToken {
    QString token;
    qint64 expiresIn = 60; ///< seconds from arrival
    bool onDeviceOnly = false;
    QStringList keyterms;
    QList<ReplacementPair> replacements;
    QList<DictationMode> modes;
    QList<CommandPhrase> commands;

    static SttToken fromJson(const QJsonObject &object);
};

struct TranscribeBody {
    QString audio; ///< Base64 of 16 kHz mono s16le PCM
    QStringList languages;
    QStringList keyterms;

    Json::OrderedObject toJson() const;
};

struct TranscribeResponse {
    QString text;
    std::optional<QString> provider;
    std::optional<QString> model;
    std::optional<qint64> ms;

    static TranscribeResponse fromJson(const QJsonObject &object);
};

/// The text around the caret; every key optional.
struct PolishContext {
    std::optional<QString> app;
    std::optional<QString> windowTitle;
    std::optional<QString> before;
    std::optional<QStringList> terms;
    std::optional<QString> after;
    std::optional<QString> selected;

    Json::OrderedObject toJson() const;
};

/// Facts of the race between the streaming recogniser and the second
/// hearing. Written and read; every key optional.
struct SttInfo {
    std::optional<QString> winner;  ///< "assembly" or "deepgram"
    std::optional<QString> trigger; ///< "no_socket", "lag", ...
    std::optional<qint64> assemblyMs;
    std::optional<qint64> deepgramMs;

    Json::OrderedObject toJson() const;
    static SttInfo fromJson(const QJsonObject &object);
    bool operator==(const SttInfo &) const = default;
};

struct PolishBody {
    QString text;
    bool romanize = false;
    bool fixGrammar = false;
    std::optional<QString> modeKey;
    QStringList directives;
    std::optional<QString> surface;
    QStringList languages; ///< written only when not empty
    std::optional<QMap<QString, QString>> scripts;
    std::optional<QStringList> accepts;
    std::optional<PolishContext> context;
    std::optional<QList<ReplacementPair>> spellings; ///< written as [from, to] pairs
    QString rawDraft;                                ///< written only when not empty
    std::optional<SttInfo> stt;

    Json::OrderedObject toJson() const;
};

struct PolishResponse {
    QString text;
    std::optional<bool> polished;
    std::optional<QString> model;
    std::optional<qint64> ms;
    std::optional<bool> markup;
    std::optional<QString> reason;

    static PolishResponse fromJson(const QJsonObject &object);
};

} // namespace Velto
