#pragma once

// The rules of Spotter's proactive loop that need neither the network, nor
// the clock, nor any state: which heard turns are new, what a heard batch
// and a follow-up request carry, what the other side said last, which cards
// stay, which offers have expired, and whether words the microphone hears
// are only the other side coming back through the speakers. Pure functions,
// safe on any thread.

#include "Core/Json/JsonEncode.h"
#include "Features/Capture/Turn.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <optional>

namespace Velto {

/// One follow-up pair the service suggests.
struct ProactiveNextPair {
    QString theyMightSay;
    QString youCouldSay;
    bool operator==(const ProactiveNextPair &) const = default;
    /// Both keys are required (ProactiveRecords.cpp).
    static ProactiveNextPair fromJson(const QJsonObject &object);
    Json::OrderedObject toJson() const;
};

/// Pairs hash alike when both texts are equal.
size_t qHash(const ProactiveNextPair &pair, size_t seed = 0) noexcept;

/// One occasion on which Spotter spoke up on its own: an offer the user may
/// open or an answer put up at once, with the answer as it streams in, how
/// far it has come and the follow-up pairs that come after it. A plain
/// value: the engine replaces a card in its list to change it.
struct ProactiveCard {
    enum class Kind { offer, answer };

    /// How far the answer has come. `failed` carries the sentence shown in
    /// the answer's place; the other steps carry nothing.
    struct Phase {
        enum class Step { thinking, writing, done, failed };
        Step step = Step::thinking;
        QString sentence; ///< only for `failed`

        static Phase thinking() { return {Step::thinking, {}}; }
        static Phase writing() { return {Step::writing, {}}; }
        static Phase done() { return {Step::done, {}}; }
        static Phase failed(const QString &sentence) { return {Step::failed, sentence}; }
        bool isFailed() const { return step == Step::failed; }
        bool operator==(const Phase &other) const
        {
            return step == other.step && (step != Step::failed || sentence == other.sentence);
        }
    };

    QString id;                    ///< a UUID, the card's identity in every engine call
    std::optional<QString> fireId; ///< the service's id of this speaking-up; reported only when present
    Kind kind = Kind::offer;
    QString reason; ///< the card's title; may be empty
    double confidence = 0;
    QString trigger;     ///< the other side's words; may be empty
    QDateTime createdAt; ///< an offer's age counts from here
    Phase phase;
    QString answer;                ///< streamed so far
    QList<ProactiveNextPair> next; ///< at most 3, both sides with text
    bool nextLoaded = false;       ///< the follow-up request finished, with or without pairs
    bool opened = false;           ///< the user opened the offer

    bool operator==(const ProactiveCard &) const = default;
};

/// One turn as the heard and follow-up requests send it.
struct ProactiveTurn {
    QString who; ///< "you" or "them"
    QString text;
    bool operator==(const ProactiveTurn &) const = default;
    /// Both keys are required (ProactiveRecords.cpp).
    static ProactiveTurn fromJson(const QJsonObject &object);
    Json::OrderedObject toJson() const;
};

/// What the engine's deadline wrapper throws when a request outlives its
/// deadline. It carries nothing: callers tell it apart by its type.
struct ProactiveTimeout final : std::exception {};

namespace ProactiveLoop {

inline constexpr qsizetype batchTurns = 20;
/// Characters as the user sees them (grapheme clusters).
inline constexpr qsizetype turnCharacters = 4000;
inline constexpr qsizetype cardsKept = 3;
inline constexpr qsizetype contextTurns = 12;
inline constexpr qsizetype pairsKept = 3;
inline constexpr char16_t keySeparator = u'\x1f';
/// How long an unopened offer stays up.
inline constexpr double offerLifetimeSeconds = 45;

/// The key a sent turn is remembered by: its id, U+001F and its text as
/// stored, so a turn that grew after it was sent counts as new again.
QString sentKey(const Turn &turn);

/// The turns with text whose key is not in `sent`, in order. `sent` is not
/// changed, so two equal turns in one call are both returned.
QList<Turn> pending(const QList<Turn> &turns, const QSet<QString> &sent);

/// The newest 20 turns, oldest first, each on one line and cut to its first
/// 4000 characters; the user's own turns and notes are "you", the other
/// side "them".
QList<ProactiveTurn> batch(const QList<Turn> &turns);

/// What the other side said last, on one line (not cut); nothing when the
/// other side has said nothing.
std::optional<QString> trigger(const QList<Turn> &turns);

struct Added {
    QList<ProactiveCard> cards;   ///< the newest 3, newest last
    QList<ProactiveCard> dropped; ///< the oldest beyond those, in order
};
/// The cards with `card` appended, keeping the newest 3.
Added adding(const ProactiveCard &card, const QList<ProactiveCard> &cards);

/// The follow-up request's context: the batch form of the newest 12 turns
/// with text.
QList<ProactiveTurn> nextContext(const QList<Turn> &turns);

/// The first 3 pairs whose two sides both hold text, texts unchanged.
QList<ProactiveNextPair> nextPairs(const QList<ProactiveNextPair> &pairs);

/// The ids of the unopened offers at least `lifetime` seconds old at `now`,
/// in order; answers and opened offers never expire.
QStringList expired(const QList<ProactiveCard> &cards, const QDateTime &now, double lifetime);

/// Whether `text` is an echo of one of `others`: it has at least `minWords`
/// words (and at least one), and 70 % or more of its words, each occurrence
/// counted, are words of a single other text. Words are runs of letters,
/// numbers and the ASCII apostrophe, lower-cased the same way in every
/// locale.
bool isEcho(const QString &text, const QStringList &others, qsizetype minWords);

} // namespace ProactiveLoop

} // namespace Velto
