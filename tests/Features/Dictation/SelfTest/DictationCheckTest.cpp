// "Check dictation here" against the fake desktop: the real focus probe and
// inserter type the sentence into scripted fields and take it out again;
// single seams are swapped where the desktop can't produce the case.

#include "../Insert/InsertRig.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationCheck.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Velto;
using Write = Platform::Sim::FakeDesktop::Write;

namespace {

class DictationCheckTest : public Testing::InsertRig {
public:
    // What each case of the table arranges.
    using InsertRig::addApp;
    using InsertRig::desktop;
    using InsertRig::field;
    using InsertRig::inserter;
    using InsertRig::keys;

protected:
    QString check(DictationCheck::Seams seams) { return run(DictationCheck::run(std::move(seams), clock, checkLog)); }
    DictationCheck::Seams real() { return DictationCheck::seams(inserter, probe); }

    // The log's lines without their stamps.
    QStringList written()
    {
        checkLog.flush();
        QFile file(checkLog.file());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            out << line.mid(DictationLog::stamp().size() + 1);
        return out;
    }

    QTemporaryDir dir;
    DictationLog checkLog{DictationCheck::logFile(dir.filePath(QStringLiteral("dictation.log")))};
};

// The report without its elapsed time, and that time.
std::pair<QString, qint64> splitReport(const QString &report)
{
    const qsizetype cut = report.lastIndexOf(QStringLiteral(", "));
    return {report.left(cut), report.mid(cut + 2).toLongLong()};
}

TEST_F(DictationCheckTest, ReportsEachOutcomeInOneLineAndLogsWhatItSaw)
{
    const QString sentence = DictationCheck::sentence();
    ASSERT_EQ(sentence.size(), 33);
    using Seams = DictationCheck::Seams;
    struct Case {
        const char *name;
        std::function<void(DictationCheckTest &, Seams &)> arrange;
        const char *report;  // the first six fields
        const char *after;   // the field's text afterwards
    };
    const Case cases[] = {
        {"landed and taken back", [](DictationCheckTest &, Seams &) {},
         "org.example.Notes, native, unknown, ax, true, true", "Dear Ana, "},
        {"landed by a paste when the field refuses accessibility writes",
         [](DictationCheckTest &t, Seams &) { t.desktop.element(QStringLiteral("field")).axWrite = Write::refuse; },
         "org.example.Notes, native, unknown, pasteHID, true, true", "Dear Ana, "},
        {"landed but the focus moved away before the take-back",
         [](DictationCheckTest &t, Seams &s) {
             s.undo = [&t, undo = s.undo](QString text, FocusTarget target, InsertMethod by) {
                 t.addApp(otherPid, "org.example.Other");
                 t.field(otherPid, QString(), QStringLiteral("other"));
                 return undo(std::move(text), std::move(target), by);
             };
         },
         "org.example.Notes, native, unknown, ax, true, skipped:moved", "Dear Ana, Velto check: the quick brown fox."},
        {"not typed: nothing can be posted and accessibility writes are refused",
         [](DictationCheckTest &t, Seams &) {
             t.keys.refuse = true;
             t.desktop.element(QStringLiteral("field")).axWrite = Write::refuse;
         },
         "org.example.Notes, native, unknown, not-typed:needsPermission, false, none", "Dear Ana, "},
        {"failed",
         [](DictationCheckTest &, Seams &s) {
             s.insert = [](QString, FocusTarget target) -> QCoro::Task<InsertResult> {
                 co_return InsertResult{InsertOutcome::Failed{QStringLiteral("stuck")}, target, std::nullopt};
             };
         },
         "org.example.Notes, native, unknown, failed:stuck, false, none", "Dear Ana, "},
        {"a secure field", [](DictationCheckTest &t, Seams &) { t.desktop.setSecureInput(true); },
         "org.example.Notes, native, unknown, refused, false, none", "Dear Ana, "},
        {"a sent text that differs is the one taken back",
         [](DictationCheckTest &t, Seams &s) {
             s.insert = [&t](QString text, FocusTarget target) {
                 // Sent without its full stop.
                 return t.inserter.insert(text.chopped(1), std::move(target));
             };
         },
         "org.example.Notes, native, unknown, ax, true, true", "Dear Ana, "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DictationCheckTest &t = *this;
        field(appPid, QStringLiteral("Dear Ana, "));
        desktop.setSecureInput(false);
        keys.refuse = false;
        Seams seams = real();
        c.arrange(t, seams);
        QFile::remove(checkLog.file());

        const QString report = check(std::move(seams));
        const auto [fields, ms] = splitReport(report);
        EXPECT_EQ(fields.toStdString(), c.report);
        EXPECT_EQ(fieldText().toStdString(), c.after);
        // The pause before the take-back counts.
        if (fields.contains(QStringLiteral(", true, "))) {
            EXPECT_GE(ms, DictationCheck::settleMs);
        }
        const QStringList lines = written();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("signals org.example.Notes, pane=unknown, no signal fired, read: "
                                                       "[focused role=AXTextArea]")))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1].toStdString(), report.toStdString());
    }
}

TEST_F(DictationCheckTest, WithNothingFocusedNothingIsReadableAndNothingIsTakenBack)
{
    desktop.setFrontmost(std::nullopt);
    desktop.setFocus(QString());
    const QString report = check(real());
    EXPECT_EQ(written().value(0), QStringLiteral("signals ?, pane=unknown, nothing readable"));
    // The inserter still types blind, by keys; with no field to read, the
    // sentence can't be taken back.
    EXPECT_EQ(splitReport(report).first.toStdString(), "?, unknown, unknown, keys, false, skipped:no_field");
}

TEST_F(DictationCheckTest, ElapsedTimeRunsFromTheStartToTheLineAndCountsThePause)
{
    // Seams that answer at once: only the pause moves the clock.
    FocusTarget target;
    target.app.appId = QStringLiteral("org.example.Code");
    target.appClass = AppClass::jetbrains;
    target.pane = EditorPane::terminal;
    QString undone;
    DictationCheck::Seams seams;
    seams.read = [&]() -> QCoro::Task<FocusTarget> { co_return FocusTarget(target); };
    seams.paneSignals = [](FocusTarget) -> QCoro::Task<std::optional<PaneSignals>> { co_return std::nullopt; };
    seams.insert = [&](QString, FocusTarget t) -> QCoro::Task<InsertResult> {
        co_return InsertResult{InsertOutcome::Landed{InsertMethod::keys, false}, t, std::nullopt};
    };
    seams.lastStrategy = [] { return std::optional<InsertStrategy>(); };
    seams.undo = [&](QString text, FocusTarget, InsertMethod) -> QCoro::Task<ReplaceOutcome> {
        undone = text;
        co_return ReplaceOutcome::Replaced{InsertMethod::keys, false};
    };
    // No strategy recorded: the landing method names the way; no sent text
    // reported: the sentence is what is taken out.
    EXPECT_EQ(check(seams).toStdString(), "org.example.Code, jetbrains, terminal, keys, false, false, 150");
    EXPECT_EQ(undone.toStdString(), DictationCheck::sentence().toStdString());

    seams.insert = [&](QString, FocusTarget t) -> QCoro::Task<InsertResult> {
        co_return InsertResult{InsertOutcome::NotTyped{NotTypedReason::refused}, t, std::nullopt};
    };
    EXPECT_EQ(check(seams).toStdString(), "org.example.Code, jetbrains, terminal, not-typed:refused, false, none, 0");
}

TEST(DictationCheckLines, SignalsLineNamesTheVerdictItsEvidenceAndWhatWasRead)
{
    PaneNode terminal;
    terminal.role = QStringLiteral("AXTextArea");
    terminal.describedAs = QStringLiteral("Terminal 1");
    PaneNode plain;
    plain.role = QStringLiteral("AXTextArea");
    const struct {
        QString bundle;
        std::optional<PaneSignals> signals_;
        const char *line;
    } rows[] = {
        {QStringLiteral("org.example.Code"), PaneSignals{{terminal}, QStringLiteral("main.cpp")},
         "signals org.example.Code, pane=terminal, terminal description=Terminal 1 (focused), read: "
         "[focused role=AXTextArea description=Terminal 1] [window title=main.cpp]"},
        {QStringLiteral("org.example.Notes"), PaneSignals{{plain}, std::nullopt},
         "signals org.example.Notes, pane=unknown, no signal fired, read: [focused role=AXTextArea]"},
        {QString(), PaneSignals{{plain}, std::nullopt},
         "signals ?, pane=unknown, no signal fired, read: [focused role=AXTextArea]"},
        {QString(), std::nullopt, "signals ?, pane=unknown, nothing readable"},
        {QStringLiteral("org.example.Notes"), std::nullopt, "signals org.example.Notes, pane=unknown, nothing readable"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(DictationCheck::signalsLine(r.bundle, r.signals_).toStdString(), r.line);
}

} // namespace
