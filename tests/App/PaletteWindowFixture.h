#pragma once

// The command palette over the real main window, signed in with two notes
// on the stand-in: opening it with its shortcut, typing as a user does and
// reading its rows and preview.

#include "DashboardRoute.h"
#include "DictationService.h"
#include "Features/Command/CommandStore.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Notes/NotesStore.h"
#include "MainWindowFixture.h"
#include "NoteSeed.h"
#include "NotesBook.h"
#include "NotesService.h"
#include "Support/Animations.h"

#include "Platform/Sim/FakeClock.h"

#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <chrono>

namespace Velto::Testing {

class PaletteWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const auto details = Standin::seededNoteDetails();
        for (const QString &id : {QStringLiteral("note_ada_1"), QStringLiteral("note_ada_2")}) {
            const QJsonObject note = details.value(id).value(QStringLiteral("note")).toObject();
            // The list's record as the service sends it: times in milliseconds.
            const qint64 created = note.value("createdAt").toInteger();
            book->put(QStringLiteral("usr_ada"),
                      Standin::NotesService::listedWith(QJsonObject{{"id", id}, {"createdAt", created}}, note),
                      details.value(id));
        }
        service = Standin::installNotes(server, book, Standin::bearerOwner("token-ada", QStringLiteral("usr_ada")));
        Standin::installDashboard(server);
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

    /// Signed in with the notes list loaded, as the notes page loads it.
    void openWithNotes()
    {
        openSignedInAsOwner();
        Testing::runTask(model->notes()->refresh());
        ASSERT_EQ(model->notes()->notes().size(), 2);
    }

    /// Types into the focused field as a user does, then lets the pause
    /// after typing pass and waits for the search to end.
    bool searched(const QString &typed)
    {
        for (const QChar c : typed)
            QTest::keyClick(window.get(), c.toLatin1());
        if (find("paletteSearch")->property("text").toString() != typed || model->command()->query() != typed)
            return false;
        Platform::Sim::fakeClock(services)->advance(std::chrono::milliseconds(250));
        return Testing::waitUntil([&] { return !model->command()->searching(); });
    }

    /// The list's rows as the palette shows them, and one of them by title.
    QVariantList rows() const { return find("paletteList")->property("model").toList(); }
    QStringList itemTitles() const
    {
        QStringList out;
        for (const QVariant &row : rows())
            if (row.toMap().value("type").toString() == u"item")
                out << row.toMap().value("title").toString();
        return out;
    }
    QString idOf(const QString &title) const
    {
        for (const QVariant &row : rows())
            if (row.toMap().value("title") == title)
                return row.toMap().value("id").toString();
        return {};
    }
    QString selectedTitle() const
    {
        for (const QVariant &row : rows())
            if (row.toMap().value("selected").toBool())
                return row.toMap().value("title").toString();
        return {};
    }

    /// The row item drawing `id`, when the list has built it.
    QQuickItem *rowItem(const QString &id) const
    {
        auto *content = find("paletteList")->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *slot : content->childItems()) {
            auto *row = slot->property("item").value<QQuickItem *>();
            if (row && row->property("row").toMap().value("id") == id)
                return row;
        }
        return nullptr;
    }

    /// Whether the row of `id` lies wholly inside the list's visible part.
    bool inSight(const QString &id) const
    {
        const QQuickItem *row = rowItem(id);
        return row && onWindow(find("paletteList")).contains(onWindow(row));
    }

    void press(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window.get(), key);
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

} // namespace Velto::Testing
