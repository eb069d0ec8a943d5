#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"

#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// What of the screen around the caret may help the recogniser and the
/// clean-up: identifier-like words, and bounded pieces of the text before
/// and after the caret. Pure and bounded; lengths count characters
/// (grapheme clusters) unless said otherwise.
namespace ScreenContext {

constexpr qsizetype shortestIdentifier = 3;
constexpr qsizetype longestTerm = 50;
constexpr qsizetype sendableTail = 300;

/// Identifier-like words: those nearest the caret first, then the window
/// title's; case-insensitive duplicates dropped, at most `limit`.
QStringList terms(const std::optional<QString> &before, const std::optional<QString> &windowTitle, qsizetype limit);
/// The user's dictionary terms, then the on-screen ones, trimmed, at most
/// `cap` of at most `chars` characters each, case-insensitive duplicates
/// dropped.
QStringList keyterms(const QStringList &dictionary, const QStringList &screen, qsizetype cap, qsizetype chars);
/// The last 300 characters before the caret, when they hold a letter.
std::optional<QString> sendableBefore(const std::optional<QString> &text);
/// The first `limit` characters, cut back to a word's end when the text is
/// longer; nil without a letter.
std::optional<QString> sendablePiece(const std::optional<QString> &text, qsizetype limit);

// The same for a whole target. A secure target (a password field) gives
// nothing: its text never leaves the focus reader.
QStringList terms(const FocusTarget &target, qsizetype limit);
std::optional<QString> sendableBefore(const FocusTarget &target);
std::optional<QString> sendableAfter(const FocusTarget &target, qsizetype limit = 200);
std::optional<QString> sendableSelected(const FocusTarget &target, qsizetype limit = 1000);

/// Whether a word looks like an identifier (fetchUserData, user_id,
/// config.json, README); exposed for tests.
bool isIdentifier(const QString &word);

} // namespace ScreenContext
} // namespace Velto
