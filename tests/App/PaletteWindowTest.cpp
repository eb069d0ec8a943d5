// The command palette over the real main window: its shortcut, typing,
// the arrows, hovering, Return, the ways it closes, and pictures of its
// states (shell-shots/palette-*.png).

#include "Features/Command/CommandStore.h"
#include "Features/Notes/NotesStore.h"
#include "MainWindowFixture.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Support/Animations.h"

#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

using namespace Velto;
using Failure = Standin::NotesService::Failure;
using Route = Standin::NotesService::Route;

class PaletteWindowTest : public Testing::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const auto details = Standin::seededNoteDetails();
        for (const QString &id : {QStringLiteral("note_ada_1"), QStringLiteral("note_ada_2")}) {
            const QJsonObject note = details.value(id).value(QStringLiteral("note")).toObject();
            book->put(QStringLiteral("usr_ada"),
                      QJsonObject{{"id", id},
                                  {"title", note.value("title")},
                                  {"status", note.value("status")},
                                  {"abstract", note.value("abstract")},
                                  {"createdAt", note.value("createdAt")},
                                  {"durationMs", note.value("durationMs")}},
                      details.value(id));
        }
        service = Standin::installNotes(server, book, Standin::bearerOwner("token-ada", QStringLiteral("usr_ada")));
    }

    void openPalette()
    {
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(model->command()->isOpen());
        ASSERT_TRUE(Testing::waitUntil([&] {
            auto *field = find("paletteSearch");
            return field && field->hasActiveFocus();
        }));
    }

    bool searched(const QString &typed)
    {
        for (const QChar c : typed)
            QTest::keyClick(window.get(), c.toLatin1());
        return model->command()->query() == typed &&
               Testing::waitUntil([&] { return !model->command()->searching(); }, std::chrono::seconds(5));
    }

    QString previewKind() const { return find("palettePreview")->property("preview").toMap().value("kind").toString(); }

    void shootPalette(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        shoot(QStringLiteral("palette-") + name);
    }

    std::shared_ptr<Standin::NotesBook> book = std::make_shared<Standin::NotesBook>();
    std::shared_ptr<Standin::NotesService> service;
};

TEST_F(PaletteWindowTest, BackdropCtrlKAndEscapeEachClose)
{
    openSignedInAsOwner();
    openPalette();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, 780));
    EXPECT_FALSE(model->command()->isOpen());
    openPalette();
    // A click inside the panel keeps it open.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, find("palettePanel")->mapToScene(QPointF(400, 30)).toPoint());
    EXPECT_TRUE(model->command()->isOpen());
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(model->command()->isOpen());
    openPalette();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->command()->isOpen());
}

