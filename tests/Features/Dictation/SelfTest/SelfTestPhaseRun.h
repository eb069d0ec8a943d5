#pragma once

// Runs the later phases of the dictation script on the scripted host and a
// fake clock, from the rich document on, and reads back its verdict lines.

#include "Features/Dictation/SelfTest/SelfTestScript.h"
#include "SimSelfTestHost.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <functional>

namespace Velto::Testing {

/// The scripted host with a field that can change what accessibility
/// writes into it (`mangle`), as a field that splits a character would, and
/// an inserter limited to the ways in `only` (none: the ladder).
class PhaseHost : public SimSelfTestHost {
public:
    explicit PhaseHost(Platform::Sim::FakeClock &clock) : SimSelfTestHost(clock), m_clock(clock) {}

    std::function<QString(const QString &)> mangle;
    std::optional<QList<InsertStrategy>> only;

    std::unique_ptr<Inserter> makeInserter(FocusProbe &probe) override
    {
        auto inserter = std::make_unique<Inserter>(Inserter::Services{probe, desktop, m_writer, m_writer, keys, clip,
                                                                      m_clock, QStringLiteral("org.velto.Velto"),
                                                                      [](const QString &) {}, nullptr});
        inserter->onlyTry(only);
        return inserter;
    }

private:
    class MangledWriter final : public Platform::Accessibility::Writer {
    public:
        explicit MangledWriter(PhaseHost &host) : m_host(host) {}
        bool setSelectedText(const Platform::Accessibility::ElementRef &element, const QString &text) override
        {
            return inner().setSelectedText(element, m_host.mangle ? m_host.mangle(text) : text);
        }
        bool setSelectedRange(const Platform::Accessibility::ElementRef &element,
                              Platform::Accessibility::TextRange range) override
        {
            return inner().setSelectedRange(element, range);
        }
        std::optional<Platform::Accessibility::TextRange>
        selectedRange(const Platform::Accessibility::ElementRef &element) override
        {
            return inner().selectedRange(element);
        }
        bool pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline) override
        {
            return inner().pressPasteMenuItem(pid, deadline);
        }

    private:
        Platform::Accessibility::Writer &inner() { return m_host.desktop.writer(); }
        PhaseHost &m_host;
    };
    Platform::Sim::FakeClock &m_clock;
    MangledWriter m_writer{*this};
};

/// One verdict line: its word (PASS, FAIL, SKIP), its name and its detail.
struct Verdict {
    QString word;
    QString name;
    QString detail;
};

class SelfTestPhaseRun : public ::testing::Test {
public:
    /// Opens the rich document (phase 5) and runs `phases` on the script;
    /// the log's texts are then in `texts`.
    void runPhases(std::function<QCoro::Task<>(SelfTestScript &)> phases)
    {
        m_phases = std::move(phases);
        ASSERT_TRUE(runOnClock(clock, [this] { return fromRichDocument(script, &m_phases); }));
        QFile file(log.file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString stamp = SelfTestLog::timeOfDay(at) + u' ';
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            ASSERT_TRUE(line.startsWith(stamp)) << line.toStdString();
            texts << line.mid(stamp.size());
        }
    }

    /// The verdict lines after the editor's, in order.
    QList<Verdict> verdicts() const
    {
        static const QRegularExpression form(QStringLiteral("^(PASS|FAIL|SKIP) (.+?)(?:  \\[(.*)\\])?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        QList<Verdict> out;
        for (const QString &text : texts) {
            const QRegularExpressionMatch m = form.match(text);
            if (m.hasMatch() && m.captured(2) != QLatin1String("the test editor is the target"))
                out << Verdict{m.captured(1), m.captured(2), m.captured(3)};
        }
        return out;
    }
    /// "PASS", "FAIL" or "SKIP" for the verdict `name`, "" when none was
    /// written (the last one when several were).
    QString word(const QString &name) const
    {
        QString found;
        for (const Verdict &v : verdicts())
            if (v.name == name)
                found = v.word;
        return found;
    }
    QString detail(const QString &name) const
    {
        QString found;
        for (const Verdict &v : verdicts())
            if (v.name == name)
                found = v.detail;
        return found;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Verdict &v : verdicts())
            out << v.name;
        return out;
    }
    QStringList failures() const
    {
        QStringList out;
        for (const Verdict &v : verdicts())
            if (v.word != QLatin1String("PASS"))
                out << v.word + u' ' + v.name + QStringLiteral("  [") + v.detail + u']';
        return out;
    }

    /// The focused document's text, with the caret at its end.
    void setDocument(const QString &text)
    {
        auto &field = host.desktop.element(host.desktop.focusedId());
        field.text = text;
        field.selection = Platform::Accessibility::TextRange{text.size(), 0};
    }

    /// Appends history lines of `kinds` for the dictation `clientKey`.
    void writeHistory(const QString &clientKey, const QStringList &kinds)
    {
        QFile history(host.dictationRoot() + QStringLiteral("/history.jsonl"));
        ASSERT_TRUE(history.open(QIODevice::Append));
        for (const QString &kind : kinds)
            history.write(QStringLiteral(R"({"ts":1,"kind":"%1","clientKey":"%2","chars":11,"words":2,)"
                                         R"("durationMs":900,"captures":0,"correctedChars":0})"
                                         "\n")
                              .arg(kind, clientKey)
                              .toUtf8());
    }

    /// A capture folder with `count` pictures, as circle capture leaves it.
    void writeCaptures(const QString &folder, int count)
    {
        QDir root(host.dictationRoot());
        ASSERT_TRUE(root.mkpath(QStringLiteral("Captures/") + folder));
        for (int i = 1; i <= count; ++i) {
            QFile png(root.filePath(QStringLiteral("Captures/%1/capture-%2.png").arg(folder).arg(i)));
            ASSERT_TRUE(png.open(QIODevice::WriteOnly));
            png.write("png");
        }
    }

    static QCoro::Task<> fromRichDocument(SelfTestScript &s, const std::function<QCoro::Task<>(SelfTestScript &)> *then)
    {
        const bool open = co_await s.richDocument();
        if (open)
            co_await (*then)(s);
    }

    std::function<QCoro::Task<>(SelfTestScript &)> m_phases;
    Platform::Sim::FakeClock clock;
    PhaseHost host{clock};
    QTemporaryDir dir;
    const QTime at{9, 30, 0};
    SelfTestLog log{dir.filePath("dictation-selftest.log"), nullptr, QStringLiteral("selftest: "),
                    [this] { return at; }};
    DictationSelfTest harness{{&log, &clock}};
    SelfTestScript script{{&host, &harness, &clock, [] { return QStringLiteral("0123ABCD"); }}};
    QStringList texts;
};

} // namespace Velto::Testing
