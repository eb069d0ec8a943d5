#pragma once

// Helpers the developer-grammar steps share; not part of its interface.

#include "Features/Dictation/Format/DevGrammar.h"

#include <functional>

namespace Velto::DevGrammar::Detail {

/// Each line's tokens mapped by `rule`; lines without words stay as they were.
QString perLine(const QString &text, const std::function<QList<Tok>(const QList<Tok> &)> &rule);

QString lower(const QString &s);
/// The lower-cased core of token i, or empty outside the line.
QString lowerCore(const QList<Tok> &toks, qsizetype i);
bool allLetters(const QString &s);
bool allLettersOrDigits(const QString &s);
bool hasLetterOrDigit(const QString &s);
/// Exactly one character, and a letter.
bool isOneLetter(const QString &s);
/// The first character upper-cased (full case mapping).
QString upperFirst(const QString &s);
bool isCodeSurface(DictationSurface surface);
bool isProseSurface(DictationSurface surface);
bool isGrammarSurface(DictationSurface surface);

} // namespace Velto::DevGrammar::Detail
