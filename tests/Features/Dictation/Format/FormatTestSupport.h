#pragma once

#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Models/Dictation/LanguageProfile.h"

#include "Support/QStringPrint.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

namespace Velto::Testing {

/// English as the tests pin it, independent of the shipped profile table.
inline LanguageProfile pinnedEnglish()
{
    LanguageProfile p;
    p.code = QStringLiteral("en");
    p.displayName = QStringLiteral("English");
    p.fillers = {QStringLiteral("um"), QStringLiteral("uh"), QStringLiteral("er"), QStringLiteral("erm"),
                 QStringLiteral("ah"), QStringLiteral("hm"), QStringLiteral("mm")};
    p.commaHedges = {QStringLiteral("you know"), QStringLiteral("i mean")};
    p.capitalisesStandaloneI = true;
    p.sentenceEnders = {QStringLiteral("."), QStringLiteral("!"), QStringLiteral("?"), QStringLiteral("\u2026")};
    p.pauseMarks = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":")};
    p.terminalMark = QStringLiteral(".");
    p.usesSpaces = true;
    return p;
}

/// Every field set on purpose: the built-in default mode, English, an empty
/// field with nothing around the caret.
inline FormatContext pinnedContext()
{
    FormatContext c;
    c.pass = FormatPass::final;
    c.mode = DictationMode::seeded().first();
    c.charBefore = std::nullopt;
    c.charAfter = std::nullopt;
    c.fieldEmpty = true;
    c.pairs = {};
    c.terms = {};
    c.commands = CommandPhrase::seeded();
    c.language = QStringLiteral("en");
    c.codeLike = false;
    c.surface = DictationSurface::plain;
    c.screenTerms = {};
    c.spellings = {};
    c.register_ = {};
    c.preferences = ScriptGuard::Preferences{};
    c.selection = std::nullopt;
    c.keepScratch = false;
    return c;
}

} // namespace Velto::Testing
