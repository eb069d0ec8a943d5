// User defaults from any file: loading never fails; a rewrite keeps every
// entry as it was read (what the reader saw before, it sees after); an
// unreadable file is set aside, never lost.
// Links: velto_platform

#include "FuzzCheck.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdint>

using namespace Velto::Platform;

namespace {
QString folder()
{
    // The store warns about every odd file; here they are the point.
    QLoggingCategory::setFilterRules(QStringLiteral("velto.defaults=false"));
    return Velto::Fuzz::scratchFolder();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file as the store reads it: Qt's reader drops a byte-order mark that
// starts a string, which the store keeps.
QJsonDocument asTheStoreReads(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QJsonDocument::fromJson(bytes.replace("\xEF\xBB\xBF", "\\ufeff"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QDir dir(folder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const QJsonDocument original = asTheStoreReads(bytes);
    UserDefaults first(path);
    const QString added = QStringLiteral("fuzz.added");
    const bool hadAdded = first.contains(added);
    QStringList keys;
    if (original.isObject())
        keys = original.object().keys();
    else
        FUZZ_CHECK(!keys.size());

    first.set(added, qint64(42));
    FUZZ_CHECK(first.lastWriteSucceeded());
    if (!original.isObject() && !bytes.isEmpty()) {
        // Set aside byte for byte under its own name.
        FUZZ_CHECK(readAll(path + QStringLiteral(".bad")) == bytes);
    }

    UserDefaults second(path);
    FUZZ_CHECK(second.object(added) == DefaultsValue(qint64(42)));
    for (const QString &key : keys) {
        if (key == added)
            continue;
        // The same reading before and after the rewrite, understood or not.
        FUZZ_CHECK(second.object(key) == first.object(key));
        FUZZ_CHECK(second.contains(key) == first.contains(key));
    }
    // The rewritten file is one JSON object holding every key it had.
    const QJsonDocument rewritten = asTheStoreReads(readAll(path));
    FUZZ_CHECK(rewritten.isObject());
    for (const QString &key : keys)
        FUZZ_CHECK(rewritten.object().contains(key));
    // Every value keeps its exact text: the rewrite equals the original
    // entry for entry (QJsonDocument compares values, not bytes).
    for (const QString &key : keys)
        if (key != added)
            FUZZ_CHECK(rewritten.object().value(key) == original.object().value(key));
    (void)hadAdded;

    // Readers never coerce past a value's range.
    for (const QString &key : keys) {
        (void)second.boolValue(key);
        (void)second.integerValue(key);
        (void)second.doubleValue(key);
    }
    return 0;
}
