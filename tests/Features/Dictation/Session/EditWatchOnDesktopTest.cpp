// The edit watch on a private desktop (Xvfb, session bus, accessibility
// bus): words typed into the Qt fixture's field are edited by the test; when
// the watch fires it reads the field back through AT-SPI, records the edit,
// keeps the spelling in dictionary.json and sends the lesson to the
// stand-in, whose acceptance promotes it.

#include "DesktopTyping.h"
#include "SessionTestSupport.h"

#include "Features/Dictation/Records/DictationHistory.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Velto;
using namespace Velto::Testing;

namespace {

QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EditWatchOnDesktop : public OnDesktop<SessionFixture> {};

} // namespace

TEST_F(EditWatchOnDesktop, AnEditReadBackThroughAccessibilityTeachesAndIsSentToTheAccount)
{
    signIn();
    services.defaults->set(DictationSync::installIdKey, QStringLiteral("install-desk"));
    auto &ctl = make([this](DictationController::Deps &deps) { typeOnDesktop(deps); });
    auto cache = ctl.dictionary()->cache();
    cache.autoLearn = true;
    ctl.dictionary()->setCache(cache);
    QStringList offered;
    QObject::connect(ctl.editWatch(), &DictationEditWatch::learnOffered, [&](const QString &k) { offered << k; });

    dictate(QStringLiteral("call catherine now"), {}, std::chrono::seconds(30));
    ASSERT_FALSE(HasFatalFailure());
    const auto s = ctl.session();
    ASSERT_TRUE(s->typed);
    ASSERT_TRUE(s->typed->contains(QLatin1String("catherine"))) << s->typed->toStdString();

    // The user corrects the name in the field.
    QString edited = *s->typed;
    edited.replace(QStringLiteral("catherine"), QStringLiteral("Kathryn"));
    ASSERT_TRUE(desk.fixture->command(QStringLiteral("text multi ") + edited));
    ASSERT_TRUE(desk.fixture->commandServing(QStringLiteral("value multi ") + edited));

    clock->advance(std::chrono::milliseconds(DictationEditWatch::editWatchMs));
    ASSERT_TRUE(waitUntil([&] { return !offered.isEmpty(); }, std::chrono::seconds(20)))
        << lines().join(u'\n').toStdString();

    EXPECT_TRUE(waitUntil([&] { return fileText(ctl.history()->path()).contains("\"kind\":\"edited\""); }));
    const QJsonObject dictionary = QJsonDocument::fromJson(fileText(ctl.dictionary()->path())).object();
    EXPECT_TRUE(dictionary.value(QStringLiteral("learnedPairs")).toArray().size() <= 1);
    EXPECT_TRUE(QJsonDocument(dictionary).toJson().contains("Kathryn")) << "the spelling is kept";
    EXPECT_EQ(service->learnCalls(QStringLiteral("install-desk")), 1);
    const auto promoted = ctl.dictionary()->cache().replacements;
    EXPECT_TRUE(std::any_of(promoted.cbegin(), promoted.cend(), [](const ReplacementPair &p) {
        return p.from == QLatin1String("catherine") && p.to == QLatin1String("Kathryn");
    })) << "the accepted lesson is promoted";
}
