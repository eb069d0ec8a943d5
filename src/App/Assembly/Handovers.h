#pragma once

#include "App/NoteReadyNotifier.h"
#include "Features/Capture/RecordingSaved.h"
#include "Features/Spotter/SpotterHandovers.h"
#include "Features/Uploads/UploadDone.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

namespace Velto {

class Navigation;
class NotesStore;
class UploadCenter;

/// The hand-overs between the app's features that run both ways, so they
/// can't be given at construction: a recording saved goes to the upload
/// center, an upload done to the note-ready notice and the notes list; a
/// ready note and Spotter's settings button go to the navigation. Made
/// before the features, with the navigation; `receive` gives it the upload
/// center, the notifier and the notes store once their features are made.
/// Until then (and once they are gone) what would go to them goes nowhere.
class AppHandovers final : public RecordingSaved, public UploadDone, public NoteScreen, public SpotterHandovers {
public:
    explicit AppHandovers(Navigation &navigation) : m_navigation(navigation) {}

    void receive(UploadCenter *uploads, NoteReadyNotifier *notifier, NotesStore *notes);

    void recordingSaved(const QString &id) override;
    void uploaded(const QString &noteId) override;
    void openNote(const QString &id) override;
    bool noteOpen(const QString &id) const override;
    void openSpotterSettings() override;

private:
    Navigation &m_navigation;
    QPointer<UploadCenter> m_uploads;
    QPointer<NoteReadyNotifier> m_notifier;
    QPointer<NotesStore> m_notes;
};

} // namespace Velto
