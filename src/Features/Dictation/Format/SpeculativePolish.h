#pragma once

#include "Features/Dictation/Format/Polish.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// The rules that make polishing while the user still speaks safe: what must
/// not be polished in pieces, which part of the heard text is new, what
/// context goes with an early request, how early answers join, and whether
/// the early result may stand for the final text. Pure; the controller keeps
/// the running state.
namespace SpeculativePolish {

/// The answer of decide(). `reason` is set only for a miss: "directive",
/// "cue", "bullets" or "text".
struct Verdict {
    enum class Kind { hit, none, miss };
    Kind kind = Kind::none;
    QString reason;

    static Verdict hit() { return {Kind::hit, {}}; }
    static Verdict none() { return {Kind::none, {}}; }
    static Verdict miss(const QString &reason) { return {Kind::miss, reason}; }
    /// "hit", "none" or "miss", as the dictation trace records it.
    QString name() const;
    bool operator==(const Verdict &) const = default;
};

/// A spoken self-correction ("scratch that", "actually", "i mean", "no wait").
bool hasCorrectionCue(const QString &text);
/// Some line is a list item ("- ", "* ", "•", "1. ", "1) ").
bool isBulleted(const QString &text);
/// The heard words the early polishes do not cover yet; nullopt when they do
/// not match its beginning word for word.
std::optional<QString> tail(const QString &final, const QStringList &polishedRaws);
/// Whether the early polish of `speculative` may stand for `final`.
Verdict decide(const QString &final, const QStringList &directives, const std::optional<QString> &speculative);
/// A result that may be typed: present, neither offline nor failed.
bool usable(const std::optional<PolishResult> &result);
/// The context to send before a new piece: the last `limit` characters of
/// the screen text and the pieces polished so far.
std::optional<QString> before(const std::optional<QString> &screen, const QStringList &polished, int limit);
/// The early results joined into one; nullopt for none.
std::optional<PolishResult> stitch(const QList<PolishResult> &results);

} // namespace SpeculativePolish

} // namespace Velto
