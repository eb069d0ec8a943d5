#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Spotter/SpotterKeyRecorder.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterShortcut.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

/// One action's shortcut row of the Spotter pane.
struct SpotterShortcutLine {
    /// The action's stored name.
    QString action;
    QString title;
    /// How to press a new shortcut while this row records; else empty.
    QString note;
    /// The shortcut as the keycap shows it.
    QString label;
    /// "Change", or "Cancel" while recording; empty where no key picked
    /// here would act.
    QString button;
    bool recording = false;
    bool operator==(const SpotterShortcutLine &) const = default;
};

class Settings;
class SpotterController;
namespace Platform::Keys {
class LocalKeyMonitor;
}

/// The Spotter tab of the settings page: the main switch with the panel's
/// Show/Hide and the guide, the three switches of what Spotter may do, the
/// modes with the selected one's editor, and the shortcut rows with their
/// recorder. It keeps nothing of its own but the recorder and the editor's
/// draft: every value is read live from the controller, the settings, the
/// mode store and the key map, and every action goes through them. The app
/// makes it once and hands it to the settings page, which shows it without
/// knowing Spotter.
class SpotterSettingsPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the Spotter pane.")
    /// Spotter is allowed for the account and switched on: only then are
    /// the groups below the first one shown.
    Q_PROPERTY(bool on READ on NOTIFY changed)
    /// "Hide" while the panel is on screen, else "Show".
    Q_PROPERTY(QString panelButton READ panelButton NOTIFY changed)
    /// "Again" once the guided tour was finished, else "Start".
    Q_PROPERTY(QString guideButton READ guideButton NOTIFY changed)
    Q_PROPERTY(bool readScreen READ readScreen WRITE setReadScreen NOTIFY changed)
    Q_PROPERTY(bool autoAnswer READ autoAnswer WRITE setAutoAnswer NOTIFY changed)
    Q_PROPERTY(bool keepNote READ keepNote WRITE setKeepNote NOTIFY changed)
    /// The modes in stored order (roles modeId, name, selected).
    Q_PROPERTY(QAbstractListModel *chips READ chipsModel CONSTANT)
    // The selected mode's editor, over a draft of it.
    Q_PROPERTY(QString draftName READ draftName WRITE setDraftName NOTIFY draftChanged)
    Q_PROPERTY(QString draftPrompt READ draftPrompt WRITE setDraftPrompt NOTIFY draftChanged)
    Q_PROPERTY(QString draftNotes READ draftNotes WRITE setDraftNotes NOTIFY draftChanged)
    Q_PROPERTY(bool draftUseScreen READ draftUseScreen WRITE setDraftUseScreen NOTIFY draftChanged)
    /// The caption over the notes, with their count: "... (120/6000)".
    Q_PROPERTY(QString notesCaption READ notesCaption NOTIFY draftChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY draftChanged)
    /// A row per action, in the actions' order (roles action, title, note,
    /// label, button, recording).
    Q_PROPERTY(QAbstractListModel *shortcuts READ shortcutsModel CONSTANT)
public:
    static inline const QString recordingNote = QStringLiteral("Press it with Super, Ctrl or Alt. Esc cancels.");
    static inline const QString notesLead =
        QStringLiteral("Notes to use, such as a resume, a job description or talking points (");

    /// The row title of an action's shortcut.
    static QString shortcutTitle(SpotterAction action);
    /// The caption over notes of `count` characters.
    static QString notesCaption(qsizetype count);

    /// Records through `monitor`, which outlives the pane; `count` adds to
    /// or takes from the count of key recorders recording now.
    SpotterSettingsPane(SpotterController *spotter, Platform::Keys::LocalKeyMonitor &monitor,
                        SpotterKeyRecorder::Count count, QObject *parent = nullptr);
    /// Ends a recording left running.
    ~SpotterSettingsPane() override;

    bool on() const;
    QString panelButton() const;
    QString guideButton() const;
    bool readScreen() const;
    void setReadScreen(bool on);
    bool autoAnswer() const;
    void setAutoAnswer(bool on);
    bool keepNote() const;
    void setKeepNote(bool on);
    QList<SpotterModeChipRow> chips() const;
    QAbstractListModel *chipsModel() { return &m_chips; }

    /// The editor's draft: a copy of the selected mode, taken anew whenever
    /// the selection changes.
    SpotterMode draft() const { return m_draft; }
    QString draftName() const { return m_draft.name; }
    void setDraftName(const QString &name);
    QString draftPrompt() const { return m_draft.prompt; }
    void setDraftPrompt(const QString &prompt);
    QString draftNotes() const { return m_draft.notes; }
    void setDraftNotes(const QString &notes);
    bool draftUseScreen() const { return m_draft.useScreen; }
    void setDraftUseScreen(bool on);
    QString notesCaption() const;
    /// Only the user's own modes can go, and never the last one.
    bool canDelete() const;

    /// The action being recorded, if any.
    std::optional<SpotterAction> recording() const { return m_recorder.recording(); }
    QList<SpotterShortcutLine> shortcuts() const;
    QAbstractListModel *shortcutsModel() { return &m_shortcuts; }

    /// The main switch: Spotter on or off.
    Q_INVOKABLE void setOn(bool on);
    /// "Hide" or "Show".
    Q_INVOKABLE void togglePanel();
    /// "Start" or "Again": a fresh guided tour.
    Q_INVOKABLE void startGuide();
    /// A mode chip.
    Q_INVOKABLE void pick(const QString &id);
    /// "Add": a new mode of the user's, selected and in the editor.
    Q_INVOKABLE void addMode();
    /// "Delete mode": the draft's mode goes.
    Q_INVOKABLE void deleteMode();
    /// "Reset templates": the shipped modes as shipped, the user's kept.
    Q_INVOKABLE void resetTemplates();
    /// "Change" on an action's row: Spotter lets go of its global shortcuts
    /// and the next key with Super, Alt or Ctrl becomes the action's.
    void change(SpotterAction action);
    /// "Change" or "Cancel" on the row of the action named `raw`; nothing
    /// where the row offers neither.
    Q_INVOKABLE void shortcutButton(const QString &raw);
    /// "Reset" on the "Move and scroll" row: every shortcut back to its
    /// default, held again.
    Q_INVOKABLE void resetKeys();
    /// The pane left the screen: a recording ends unchanged and the global
    /// shortcuts are held again.
    Q_INVOKABLE void leave();

signals:
    void changed();
    void modesChanged();
    void draftChanged();
    void shortcutsChanged();

private:
    bool pickable(SpotterAction action) const;
    Settings *settings() const;
    SpotterModeStore *store() const;
    /// The editor shows the selected mode afresh.
    void freshDraft();
    /// Stores the draft after an edit.
    void edited();

    QPointer<SpotterController> m_spotter;
    SpotterKeyRecorder m_recorder;
    SpotterMode m_draft;
    SpotterModeChips m_chips;
    RowsModel<SpotterShortcutLine> m_shortcuts{{
        {"action", [](const SpotterShortcutLine &r) { return QVariant(r.action); }},
        {"title", [](const SpotterShortcutLine &r) { return QVariant(r.title); }},
        {"note", [](const SpotterShortcutLine &r) { return QVariant(r.note); }},
        {"label", [](const SpotterShortcutLine &r) { return QVariant(r.label); }},
        {"button", [](const SpotterShortcutLine &r) { return QVariant(r.button); }},
        {"recording", [](const SpotterShortcutLine &r) { return QVariant(r.recording); }},
    }};
};

} // namespace Velto
