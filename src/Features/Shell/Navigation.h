#pragma once

#include "Features/Shell/SettingsTab.h"
#include "Features/Shell/Page.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

/// A request to open a note, at a moment and with a way back. Every request
/// carries a fresh token, so it never equals an earlier one.
struct NoteRequest {
    QString id;
    std::optional<qint64> startMs;
    std::optional<Page> returnTo;
    QUuid token = QUuid::createUuid();
    bool operator==(const NoteRequest &) const = default;
};

/// The main window's navigation: the page shown, the note open on the notes
/// page and the one asked for, the settings tab, and whether the Dictation
/// page should open its key picker. One per app, made with the shared parts
/// and given to whoever moves between pages; the pages, the shell and the
/// main window follow its signals.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once with the app")
    Q_PROPERTY(Velto::Page page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString openNoteID READ openNoteIdText NOTIFY openNoteIDChanged)
    Q_PROPERTY(bool wantsKeyPicker READ wantsKeyPicker WRITE setWantsKeyPicker NOTIFY wantsKeyPickerChanged)
    Q_PROPERTY(int settingsTab READ settingsTabIndex NOTIFY settingsTabChanged)
public:
    explicit Navigation(QObject *parent = nullptr) : QObject(parent) {}

    Page page() const { return m_page; }
    void setPage(Page page);
    /// The sidebar's and Ctrl+number's choice: the page, or, when it is
    /// already shown, back to its start (a note open on the notes page closes).
    void choosePage(Page page);

    std::optional<QString> openNoteID() const { return m_openNoteID; }
    QString openNoteIdText() const { return m_openNoteID.value_or(QString()); }
    void setOpenNoteID(std::optional<QString> id);
    /// Whether note `id` is on screen now: open on the notes page shown.
    bool noteOpen(const QString &id) const;
    std::optional<NoteRequest> noteRequest() const { return m_noteRequest; }
    void setNoteRequest(std::optional<NoteRequest> request);
    /// Shows a note at a moment (none: from the start) on the notes page.
    void showNote(const QString &id, std::optional<qint64> moment = std::nullopt);
    /// Shows a note on the notes page with the main window brought forward
    /// (a click on its notice).
    void openNote(const QString &id);
    /// Opens a task's note on the notes page; its back button returns to Tasks.
    Q_INVOKABLE void openTaskNote(const QString &id);
    /// A signed-out window: no note open or asked for.
    void forgetNote();

    bool wantsKeyPicker() const { return m_wantsKeyPicker; }
    void setWantsKeyPicker(bool wants);
    /// Whether a key picker was asked for (then the ask is taken).
    bool takeKeyPickerRequest();

    SettingsTab settingsTab() const { return m_settingsTab; }
    int settingsTabIndex() const { return int(m_settingsTab); }
    void setSettingsTab(SettingsTab tab);
    /// The settings page at `tab`, the tab set first so the page never
    /// shows the one before.
    void openSettings(SettingsTab tab);

    /// Ctrl+J: the Ask box of the note open on the notes page, else the Ask
    /// page's composer.
    Q_INVOKABLE void focusAsk();
    /// Brings the main window forward (main shows it).
    void bringMainForward() { emit mainWindowWanted(); }
    /// "Check dictation here" from the palette or the Dictation settings;
    /// the menu's model runs it, as it does from the tray.
    Q_INVOKABLE void checkDictationHere() { emit dictationCheckRequested(); }

signals:
    void pageChanged();
    /// The page shown was chosen again.
    void pageChosenAgain(Velto::Page page);
    void openNoteIDChanged();
    void noteRequestChanged();
    void wantsKeyPickerChanged();
    void settingsTabChanged();
    /// Ctrl+J with a note open on the notes page: its own Ask box.
    void noteAskFocusRequested();
    /// Ctrl+J elsewhere, once the Ask page shows: its composer.
    void askComposerFocusRequested();
    void mainWindowWanted();
    void dictationCheckRequested();

private:
    Page m_page = Page::notes;
    std::optional<QString> m_openNoteID;
    std::optional<NoteRequest> m_noteRequest;
    bool m_wantsKeyPicker = false;
    SettingsTab m_settingsTab = SettingsTab::general;
};

} // namespace Velto
