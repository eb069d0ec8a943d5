#pragma once

#include "App/NoteReadyNotifier.h"
#include "Features/Capture/RecordingSaved.h"
#include "Features/Settings/SettingsTab.h"
#include "Features/Shell/Page.h"
#include "Features/Spotter/SpotterHandovers.h"
#include "Features/Update/UpdateIslandChoice.h"
#include "Features/Uploads/UploadDone.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

class AppModel;
struct NoteRequest;

/// What the feature units ask of the main window's navigation: the page,
/// the note open on it and the settings tab. The root object keeps them.
class AppNavigation {
public:
    virtual ~AppNavigation() = default;
    virtual Page page() const = 0;
    virtual void setPage(Page page) = 0;
    virtual void setOpenNoteID(std::optional<QString> id) = 0;
    virtual std::optional<NoteRequest> noteRequest() const = 0;
    virtual void setNoteRequest(std::optional<NoteRequest> request) = 0;
    /// Shows a note at a moment (none: from the start) on the notes page.
    virtual void showNote(const QString &id, std::optional<qint64> moment) = 0;
    /// Opens a task's note; its back button returns to Tasks.
    virtual void openTaskNote(const QString &id) = 0;
    virtual SettingsTab settingsTab() const = 0;
    virtual void setSettingsTab(SettingsTab tab) = 0;
    /// Whether a key picker was asked for (then the ask is taken).
    virtual bool takeKeyPickerRequest() = 0;
    virtual void startRecording() = 0;
    virtual void checkDictationHere() = 0;
};

/// Every hand-over between the app's features, each forwarded to the root
/// object that holds the features: a recording saved goes to the upload
/// queue, an upload done to the note-ready notice and the notes list, a
/// ready note opens on the notes page, Spotter's and the update island's
/// buttons open their pages. Made before any feature, which gets it at
/// construction.
class AppHandovers final : public RecordingSaved,
                           public UploadDone,
                           public NoteScreen,
                           public SpotterHandovers,
                           public UpdateIslandChoice,
                           public AppNavigation {
public:
    explicit AppHandovers(AppModel &app) : m_app(app) {}

    void recordingSaved(const QString &id) override;
    void uploaded(const QString &noteId) override;
    void openNote(const QString &id) override;
    bool noteOpen(const QString &id) const override;
    void openSpotterSettings() override;
    void updateChosen() override;
    void laterChosen() override;

    Page page() const override;
    void setPage(Page page) override;
    void setOpenNoteID(std::optional<QString> id) override;
    std::optional<NoteRequest> noteRequest() const override;
    void setNoteRequest(std::optional<NoteRequest> request) override;
    void showNote(const QString &id, std::optional<qint64> moment) override;
    void openTaskNote(const QString &id) override;
    SettingsTab settingsTab() const override;
    void setSettingsTab(SettingsTab tab) override;
    bool takeKeyPickerRequest() override;
    void startRecording() override;
    void checkDictationHere() override;

private:
    AppModel &m_app;
};

} // namespace Velto
