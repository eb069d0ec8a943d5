/*
 * Turns a dictation test case into one line of JSON and appends it to fixtures.jsonl. append()
 * hands the work to m_executor, where appendNow() encodes the fixture, writes it with its line end
 * and gives back the path only if the write was complete. fromJson() reverses toJson(), and
 * shortPath() puts "~" in place of the home folder.
 */
#include "Features/Dictation/Records/DictationFixtures.h"

#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Records/DictationHistory.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace Velto {

using Json::optional;

// Applies X to each stage name; toJson() and fromJson() define X differently around it. A stage
// added to Stages must be added here too, or it is neither written nor read.
#define VELTO_STAGES(X) X(cloudFormatted) X(cloudRaw) X(draftFormatted) X(draftRaw) X(polished) X(typed)

QJsonObject DictationFixture::toJson() const
{
    QJsonObject s;
#define X(name)                                                                                                        \
    if (stages.name)                                                                                                   \
        s.insert(QStringLiteral(#name), *stages.name);
    VELTO_STAGES(X)
#undef X
    QJsonObject o{{QStringLiteral("expected"), expected},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("language"), language},
                  {QStringLiteral("markup"), markup},
                  {QStringLiteral("modeKey"), modeKey},
                  {QStringLiteral("needsServer"), needsServer},
                  {QStringLiteral("note"), note},
                  {QStringLiteral("output"), output},
                  {QStringLiteral("stages"), s},
                  {QStringLiteral("surface"), surface},
                  {QStringLiteral("ts"), ts},
                  {QStringLiteral("unexpectedScripts"), QJsonArray::fromStringList(unexpectedScripts)}};
    if (script)
        o.insert(QStringLiteral("script"), *script);
    return o;
}

DictationFixture DictationFixture::fromJson(const QJsonObject &o)
{
    DictationFixture f;
    // Passing the field itself to value_or() keeps its initialiser, so a missing language stays
    // "English". script is the exception among the texts and stays unset.
    f.expected = optional<QString>(o, QStringLiteral("expected")).value_or(f.expected);
    f.id = optional<QString>(o, QStringLiteral("id")).value_or(f.id);
    f.language = optional<QString>(o, QStringLiteral("language")).value_or(f.language);
    f.markup = optional<bool>(o, QStringLiteral("markup")).value_or(f.markup);
    f.modeKey = optional<QString>(o, QStringLiteral("modeKey")).value_or(f.modeKey);
    f.needsServer = optional<bool>(o, QStringLiteral("needsServer")).value_or(f.needsServer);
    f.note = optional<QString>(o, QStringLiteral("note")).value_or(f.note);
    f.output = optional<QString>(o, QStringLiteral("output")).value_or(f.output);
    f.script = optional<QString>(o, QStringLiteral("script"));
    if (const std::optional<QJsonObject> s = optional<QJsonObject>(o, QStringLiteral("stages"))) {
#define X(name) f.stages.name = optional<QString>(*s, QStringLiteral(#name));
        VELTO_STAGES(X)
#undef X
    }
    f.surface = optional<QString>(o, QStringLiteral("surface")).value_or(f.surface);
    f.ts = optional<qint64>(o, QStringLiteral("ts")).value_or(f.ts);
    f.unexpectedScripts = optional<QStringList>(o, QStringLiteral("unexpectedScripts")).value_or(QStringList{});
    return f;
}

namespace DictationFixtures {

std::optional<QByteArray> encode(const DictationFixture &fixture)
{
    // Compact output has no line breaks of its own, and one inside a text is escaped, so a fixture
    // always fills a single line of the file.
    return QJsonDocument(fixture.toJson()).toJson(QJsonDocument::Compact);
}

QString shortPath(const QString &path, const QString &home)
{
    // An empty home is a prefix of every path and would put "~" before each, hence the first test.
    // With home /home/u, /home/u/a.txt gives ~/a.txt.
    if (!home.isEmpty() && path.startsWith(home))
        return u'~' + path.mid(home.size());
    return path;
}

QString shortPath(const QString &path)
{
    return shortPath(path, QDir::homePath());
}

} // namespace DictationFixtures

DictationFixtureStore::DictationFixtureStore(DictationFiles files, std::shared_ptr<Platform::FileIo> io,
                                             DictationLog *log)
    : m_files(std::move(files)), m_path(m_files.root() + QStringLiteral("/fixtures.jsonl")),
      m_io(io ? std::move(io) : std::make_shared<Platform::PosixFileIo>()), m_log(log)
{
}

// m_executor is the last member and so is destroyed first, while the path, file access and log
// pointer that its jobs use still exist.
DictationFixtureStore::~DictationFixtureStore() = default;

std::optional<QString> DictationFixtureStore::appendNow(const DictationFixture &fixture)
{
    const std::optional<QByteArray> encoded = DictationFixtures::encode(fixture);
    if (!encoded)
        return std::nullopt;
    if (!logAppend(QStringLiteral("fixtures"), m_io->append(m_path, *encoded + '\n'), m_log))
        return std::nullopt;
    return m_path;
}

QCoro::Task<std::optional<QString>> DictationFixtureStore::append(DictationFixture fixture)
{
    // The fixture is moved into the job because the parameter is gone once this returns. The job
    // also uses this, so the store must exist while it runs.
    return Platform::awaited(m_executor.submit([this, fixture = std::move(fixture)] { return appendNow(fixture); }));
}

} // namespace Velto
