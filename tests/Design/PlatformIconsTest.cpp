// The picture cache: each picture loaded once, misses remembered.

#include "Design/PlatformIcons.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <atomic>

using namespace Velto::Design;

namespace {
// Stands in for the disk. It has pictures for "zoom" and "jira" only, finds no application icon,
// and counts each request. The counters are atomic because the test with two threads may enter
// resource() from both.
class CountingLoader : public PictureLoader {
public:
    std::atomic<int> resources{0}, apps{0};
    std::optional<QImage> resource(const QString &name) override
    {
        ++resources;
        QThread::msleep(5); // let a second thread arrive while loading
        if (name == u"zoom" || name == u"jira") {
            QImage img(4, 4, QImage::Format_ARGB32);
            img.fill(Qt::blue);
            return img;
        }
        return std::nullopt;
    }
    std::optional<QImage> appIcon(const QString &) override
    {
        ++apps;
        return std::nullopt;
    }
};
} // namespace

TEST(PlatformIcons, LoadsEachPictureOnceAndServesTheSameImage)
{
    auto loader = std::make_unique<CountingLoader>();
    // Taken before the loader is moved away. The cache owns the loader from then on, so this
    // pointer holds only as long as icons lives.
    auto *counts = loader.get();
    PlatformIcons icons(std::move(loader));
    const auto first = icons.image(QStringLiteral("zoom"));
    const auto second = icons.image(QStringLiteral("zoom"));
    ASSERT_TRUE(first && second);
    // Copies of a QImage share one cache key while they share pixels, so equal keys show that the
    // second answer is the stored picture and not a second one that looks the same.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    EXPECT_EQ(counts->resources, 1);
}

TEST(PlatformIcons, MissesAreRememberedAndSomePlatformsNeverTouchTheDisk)
{
    auto loader = std::make_unique<CountingLoader>();
    auto *counts = loader.get();
    PlatformIcons icons(std::move(loader));
    // FaceTime has no application on a Linux desktop to take an icon from.
    for (const char *platform : {"dictation", "mic", "facetime"})
        EXPECT_FALSE(icons.image(QString::fromLatin1(platform))) << platform;
    // Both counters at 0 show that these names were answered without asking the loader in either
    // way.
    EXPECT_EQ(counts->resources + counts->apps, 0);

    EXPECT_FALSE(icons.appIcon(QStringLiteral("org.example.none")));
    EXPECT_FALSE(icons.appIcon(QStringLiteral("org.example.none")));
    // Two requests but one lookup: the first miss is remembered.
    EXPECT_EQ(counts->apps, 1);

    EXPECT_TRUE(icons.file(QStringLiteral("jira")));
    EXPECT_FALSE(icons.file(QStringLiteral("gdrive")));
    EXPECT_FALSE(icons.file(QStringLiteral("gdrive")));
    // One request for the hit and one for the miss; the repeated "gdrive" adds none, so three
    // calls make 2.
    EXPECT_EQ(counts->resources, 2);
}

TEST(PlatformIcons, ConcurrentFirstRequestsLoadOnce)
{
    auto loader = std::make_unique<CountingLoader>();
    auto *counts = loader.get();
    PlatformIcons icons(std::move(loader));
    // Both threads use icons by reference, so both wait() calls have to come before it goes out of
    // scope. The loader's 5 ms pause makes it likely that the second request arrives during the
    // first load; a cache that looked and loaded separately would then count 2.
    std::unique_ptr<QThread> a(QThread::create([&] { icons.image(QStringLiteral("zoom")); }));
    std::unique_ptr<QThread> b(QThread::create([&] { icons.image(QStringLiteral("zoom")); }));
    a->start();
    b->start();
    a->wait();
    b->wait();
    EXPECT_EQ(counts->resources, 1);
}

TEST(SystemPictureLoader, NamesThatAreNotPlainNeverReachALookup)
{
    // Runs the real loader with a path upwards, a path with a separator and an empty name. Each
    // must give no picture, both as an application and as a resource.
    for (const char *name : {"../../x", "a/b", ""}) {
        SystemPictureLoader loader;
        EXPECT_FALSE(loader.appIcon(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(loader.resource(QString::fromLatin1(name))) << name;
    }
}
