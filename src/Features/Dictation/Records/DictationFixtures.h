#pragma once

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Files/FileIo.h"
#include "Platform/Files/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace Velto {

/// A dictation kept as a test case: its inputs, its texts by stage and the
/// text it should produce. Read leniently: a missing or null key takes its
/// default; only a wrong type fails.
struct DictationFixture {
    struct Stages {
        std::optional<QString> cloudFormatted, cloudRaw, draftFormatted, draftRaw, polished, typed;
        bool operator==(const Stages &) const = default;
    };

    QString expected;
    QString id;
    QString language = QStringLiteral("English");
    bool markup = false;
    QString modeKey = QStringLiteral("default");
    bool needsServer = false;
    QString note;
    QString output;
    std::optional<QString> script;
    Stages stages;
    QString surface = QStringLiteral("plain");
    qint64 ts = 0;
    QStringList unexpectedScripts;

    QJsonObject toJson() const;
    static DictationFixture fromJson(const QJsonObject &object);
    bool operator==(const DictationFixture &) const = default;
};

namespace DictationFixtures {
/// Compact, keys sorted, "/" left plain; no line end.
std::optional<QByteArray> encode(const DictationFixture &fixture);
/// `path` with the home folder written as "~" (a plain prefix test).
QString shortPath(const QString &path, const QString &home);
QString shortPath(const QString &path);
} // namespace DictationFixtures

/// "fixtures.jsonl": test cases, appended one per line, never read back.
class DictationFixtureStore {
public:
    /// `log` is the dictation log, told of appends that fall short (none: not told).
    explicit DictationFixtureStore(DictationFiles files, std::shared_ptr<Platform::FileIo> io = {},
                                   DictationLog *log = nullptr);
    ~DictationFixtureStore();

    QString path() const { return m_path; }
    /// The file's path when the whole line was written, else nullopt.
    QCoro::Task<std::optional<QString>> append(DictationFixture fixture);

private:
    std::optional<QString> appendNow(const DictationFixture &fixture);

    DictationFiles m_files;
    QString m_path;
    std::shared_ptr<Platform::FileIo> m_io;
    DictationLog *m_log;
    Platform::SerialExecutor m_executor;
};

} // namespace Velto
