/*
 * Checks which formats pictures and text put on the clipboard, in which order, and which inputs
 * are left out. The helpers build PNG bytes in memory, write them to a temporary folder and pick
 * types or data out of a flavor list. One test calls Clipboard::imageFlavors() directly; the other
 * writes through the simulated clipboard and then reads its public state. TIFF is expected only
 * where Qt can write it, so the expectation is built at run time.
 */
#include "Platform/Clipboard/Clipboard.h"
#include "Platform/Sim/SimClipboard.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

#include <gtest/gtest.h>

using namespace Velto::Platform;

namespace {

// The tests rely on the same color giving the same bytes, since they compare a fresh png(Qt::red)
// with data that went through a file.
QByteArray png(QColor color)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The QFile closes when the function returns, so the bytes are flushed before a caller uses the
// path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QStringList typesOf(const QList<ClipboardFlavor> &flavors)
{
    QStringList types;
    for (const auto &f : flavors)
        types << f.type;
    return types;
}

// Returns the first match, or empty bytes when the type is absent, so a missing flavor fails a
// comparison with real data.
QByteArray dataOf(const QList<ClipboardFlavor> &flavors, const QString &type)
{
    for (const auto &f : flavors)
        if (f.type == type)
            return f.data;
    return {};
}

// TIFF support comes from an optional Qt image plugin, so it differs between machines.
bool tiffWritable()
{
    return QImageWriter::supportedImageFormats().contains("tiff");
}

} // namespace

TEST(ClipboardPictures, APictureIsPngThenTiffAndNoText)
{
    const QByteArray red = png(Qt::red);
    const auto flavors = Clipboard::imageFlavors(red);
    QStringList want{QStringLiteral("image/png")};
    if (tiffWritable())
        want << QStringLiteral("image/tiff");
    // Neither text nor a URI list, which X11 clipboards also hand out as text.
    EXPECT_EQ(typesOf(flavors), want);
    // The PNG has to be the input byte for byte, while the TIFF below is judged by a decoded pixel
    // because its encoding is not fixed here.
    EXPECT_EQ(dataOf(flavors, QStringLiteral("image/png")), red);
    if (tiffWritable()) {
        QImage back;
        ASSERT_TRUE(back.loadFromData(dataOf(flavors, QStringLiteral("image/tiff")), "TIFF"));
        EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
    }
    EXPECT_TRUE(Clipboard::imageFlavors(QByteArray("not a picture")).isEmpty());
}

TEST(ClipboardPictures, TheArtifactIsOneItemOfAllPicturesTheFirstAndTheText)
{
    QTemporaryDir dir;
    // Two good pictures surround one that can't be decoded, and the last path names no file. Only
    // the first and third may reach the URI list.
    const QString one = writeFile(dir, QStringLiteral("capture-1.png"), png(Qt::red));
    const QString broken = writeFile(dir, QStringLiteral("capture-2.png"), QByteArray("junk"));
    const QString two = writeFile(dir, QStringLiteral("capture-3.png"), png(Qt::blue));
    const QString missing = dir.filePath(QStringLiteral("capture-4.png"));

    Sim::SimClipboard clipboard;
    clipboard.foreignCopy(QStringLiteral("user's"));
    ASSERT_TRUE(clipboard.writeArtifact(QStringLiteral("the words"), {one, broken, two, missing}));
    const QList<ClipboardFlavor> &item = clipboard.item;
    EXPECT_EQ(typesOf(item).first(), QStringLiteral("text/uri-list"));
    // In a URI list each entry ends with CR LF, the last one included.
    EXPECT_EQ(dataOf(item, QStringLiteral("text/uri-list")),
              QUrl::fromLocalFile(one).toEncoded() + "\r\n" + QUrl::fromLocalFile(two).toEncoded() + "\r\n");
    EXPECT_EQ(dataOf(item, QStringLiteral("image/png")), png(Qt::red)) << "the first picture";
    EXPECT_EQ(clipboard.text, QStringLiteral("the words"));

    // Pictures alone, then the text alone, then nothing at all.
    clipboard.writeArtifact(QString(), {two});
    EXPECT_FALSE(typesOf(clipboard.item).contains(QStringLiteral("text/plain")));
    clipboard.writeArtifact(QStringLiteral("only words"), {missing});
    EXPECT_EQ(typesOf(clipboard.item), QStringList{QStringLiteral("text/plain")});
    // Remembered before the failing call, so the check covers that call alone and not the writes
    // before it.
    const int writes = clipboard.writes;
    EXPECT_FALSE(clipboard.writeArtifact(QString(), {missing, broken}));
    EXPECT_EQ(clipboard.writes, writes) << "nothing written";
}
