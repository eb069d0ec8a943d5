// Every symbol name the project's views and models use has an icon.
// Symbols are named through `symbol: "..."` in QML, `PopUp.item(title,
// "symbol", ...)`, or `Icons.has/file` (QML) and `Icons::has/file/svg` (C++).

#include "Design/Icons.h"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

using namespace Velto::Design;

namespace {
// One place where a symbol is named; the line counts from 1, so a failure reads as file:line.
struct Use {
    QString file;
    int line;
    QString name;
};

QList<Use> symbolUses(const QString &root)
{
    // The first group of each pattern is the symbol's name, which is all the loop reads. From
    // PopUp.item("Copy link", "link", ...) it takes link. A group needs at least one character, so
    // an empty symbol, which means no icon, is not collected.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QString::fromLatin1(R"re(\bsymbol\s*:\s*"([^"]+)")re")),
        QRegularExpression(QString::fromLatin1(R"re(PopUp\.item\(\s*[^,]+,\s*"([^"]+)")re")),
        QRegularExpression(
            QString::fromLatin1(R"re(Icons(?:\.|::)(?:has|file|svg)\(\s*(?:QStringLiteral\(\s*|u)?"([^"]+)")re")),
    };
    QList<Use> uses;
    QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Matching goes line by line to have a line number to report, so a call split over two
        // lines is seen only if the pattern's whole text stands on one of them.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i)
            for (const auto &re : patterns)
                for (auto m = re.globalMatch(lines[i]); m.hasNext();)
                    uses.append({path, i + 1, m.next().captured(1)});
    }
    return uses;
}
} // namespace

TEST(IconUsage, EverySymbolNamedInTheProjectHasAnIcon)
{
    // The folder is fixed at build time, so the scan does not depend on where the test is started.
    const QList<Use> uses = symbolUses(QStringLiteral(VELTO_SOURCE_DIR));
    ASSERT_FALSE(uses.isEmpty()) << "the scan found no symbol at all: is the source folder right?";
    // Does not stop at the first failure, so one run lists every missing icon at each place that
    // names it.
    for (const Use &u : uses)
        EXPECT_TRUE(Icons::has(u.name)) << u.file.toStdString() << ":" << u.line << ": no icon for \""
                                        << u.name.toStdString() << "\"";
}
