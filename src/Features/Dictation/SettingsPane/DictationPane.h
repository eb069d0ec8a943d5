#pragma once

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/Dictation/DictationAccountRecords.h"
#include "Models/Dictation/OutputRules.h"
#include "Platform/Apps/RunningApps.h"

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class DictationStore;
class Navigation;
namespace Platform {
namespace Apps {
class AppIcons;
} // namespace Apps
class UrlOpener;
} // namespace Platform

/// The Dictation pane: the key row with its picker, the language, output
/// and circle rows, the per-app rules, the words the service knows and the
/// privacy note's folder. Every text is decided here from the settings,
/// the rule store and the dictation store, and every choice is written
/// back at once; the pane keeps only what is being typed and whether a
/// word is being sent. The app makes it once and hands it to the settings
/// page, which shows it without knowing dictation.
class DictationPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the Dictation pane.")
    Q_PROPERTY(QString keyName READ keyName NOTIFY changed)
    /// The keycap's legend: the armed key's name, "…" while picking, or "No key".
    Q_PROPERTY(QString keyLegend READ keyLegend NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    /// "Press the key to hold" while the picker listens, else "Hold to talk".
    Q_PROPERTY(QString keyTitle READ keyTitle NOTIFY changed)
    Q_PROPERTY(QString keyNote READ keyNote NOTIFY changed)
    /// "Cancel" while the picker listens, else "Change".
    Q_PROPERTY(QString keyButton READ keyButton NOTIFY changed)
    Q_PROPERTY(QStringList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(QString languageText READ languageText NOTIFY changed)
    Q_PROPERTY(QString languageNote READ languageNote NOTIFY changed)
    Q_PROPERTY(QStringList arabicOptions READ arabicOptions CONSTANT)
    Q_PROPERTY(QString arabicText READ arabicText NOTIFY changed)
    Q_PROPERTY(QStringList outputOptions READ outputOptions CONSTANT)
    Q_PROPERTY(QString outputText READ outputText NOTIFY changed)
    Q_PROPERTY(QString outputNote READ outputNote NOTIFY changed)
    /// The "Add app" menu's one row when no application can be added.
    Q_PROPERTY(QString noAppsHeader READ noAppsHeader CONSTANT)
    Q_PROPERTY(QStringList letterOptions READ letterOptions CONSTANT)
    Q_PROPERTY(QStringList styleOptions READ styleOptions CONSTANT)
    /// {id, name, letters, style, icon (a data URL, empty for the globe),
    /// tip, removeName} per rule, in stored order.
    Q_PROPERTY(QVariantList rules READ rules NOTIFY rulesChanged)
    Q_PROPERTY(QString addRowTitle READ addRowTitle NOTIFY rulesChanged)
    Q_PROPERTY(bool editingWords READ editingWords NOTIFY wordsChanged)
    Q_PROPERTY(QString wordsButton READ wordsButton NOTIFY wordsChanged)
    Q_PROPERTY(QString wordsNote READ wordsNote NOTIFY wordsChanged)
    Q_PROPERTY(QString newWord READ newWord WRITE setNewWord NOTIFY wordsChanged)
    Q_PROPERTY(QString newSpelling READ newSpelling WRITE setNewSpelling NOTIFY wordsChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY wordsChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY wordsChanged)
    Q_PROPERTY(QString addButton READ addButton NOTIFY wordsChanged)
    Q_PROPERTY(QString addError READ addError NOTIFY wordsChanged)
    /// {id, shown, heardAs ("for <term>", empty without a replacement)} per
    /// term, in the store's order.
    Q_PROPERTY(QVariantList words READ words NOTIFY wordsChanged)
    // The privacy note's four lists: what leaves while dictating, what
    // never does, when none of it happens, and the files kept here.
    Q_PROPERTY(QStringList privacySent READ privacySent NOTIFY changed)
    Q_PROPERTY(QStringList privacyNever READ privacyNever CONSTANT)
    Q_PROPERTY(QStringList privacyCaveats READ privacyCaveats NOTIFY changed)
    Q_PROPERTY(QStringList privacyFiles READ privacyFiles NOTIFY changed)
public:
    using Writing = DictationLanguages::Writing;
    using Output = Settings::DictationOutput;

    static inline const QString instruction = QStringLiteral("Alt, Super, right Ctrl, or Alt+Space. Esc cancels.");
    static inline const QString noApps = QStringLiteral("Open the app first, then add it here");

    /// What the pane reads and writes; each may be missing (its rows then
    /// show nothing to choose).
    struct Deps {
        Settings *settings = nullptr;
        /// The words the service knows.
        DictationStore *store = nullptr;
        /// Why the draft engine is unavailable (none while it is); its
        /// changes come through `changed`, which the app connects.
        std::function<std::optional<QString>()> draftNote;
        /// The pickers its key picker counts in.
        KeyPickerActivity *keyPickers = nullptr;
        Platform::Apps::RunningApps *runningApps = nullptr;
        Platform::Apps::AppIcons *appIcons = nullptr;
        /// The folders "Show the files" creates and opens.
        std::optional<DictationFiles> files;
        Platform::UrlOpener *urlOpener = nullptr;
        /// The web application's address, named in the privacy note.
        QUrl web;
        /// The window's navigation, which runs "Check dictation here" on the
        /// field that has the focus.
        Navigation *navigation = nullptr;
        /// The key armed now; unset reads as the chosen key, held.
        std::function<ArmedKey()> armedKey;
    };

    explicit DictationPane(Deps deps, QObject *parent = nullptr);
    /// Stops a picker left listening.
    ~DictationPane() override;

    // ---- the texts, decided from values alone
    /// While recording, the hint, else the instruction; while idle, the
    /// draft note (none: no line).
    static std::optional<QString> keyNote(bool recording, const QString &hint, const std::optional<QString> &draftNote);
    static QString outputNote(Output output);
    static QString outputText(Output output);
    /// "Instant" instant, "Accurate" accurate, anything else polished.
    static Output outputFrom(const QString &text);
    static QString languageText(DictationLanguages::Speaks speaks);
    /// English when no label matches.
    static DictationLanguages::Speaks languageFrom(const QString &text);
    /// How the choice writes Hindi; none for English.
    static std::optional<QString> languageNote(DictationLanguages::Speaks speaks);
    static QString arabicText(DictationLanguages::Letters letters);
    /// Native when no label matches.
    static DictationLanguages::Letters arabicFrom(const QString &text);
    /// "Names it gets wrong" until the first load brings a word, then "1 word", "<n> words".
    static QString wordsNote(bool loaded, qsizetype count);
    /// A rule's letters: its own, else the default writing.
    static QString lettersText(std::optional<Writing> letters, Writing writing);
    /// Native for "Hindi", Latin for anything else.
    static Writing lettersFrom(const QString &text);
    /// A rule's style: its own, else polished when the output is.
    static QString styleText(std::optional<OutputRule::Style> style, bool polished);
    /// The style whose label matches, as said when none does.
    static OutputRule::Style styleFrom(const QString &text);
    /// A new rule's letters and style: the current choices, stored explicitly.
    static std::pair<Writing, OutputRule::Style> newRule(Writing writing, Output output);

    /// The privacy note's lists; `webHost` is the web application's host,
    /// `dataFolder` and `log` the dictation folder and log as shown.
    static QStringList privacySent(const QString &webHost);
    static QStringList privacyNever();
    static QStringList privacyCaveats(const QString &webHost);
    static QStringList privacyFiles(const QString &dataFolder, const QString &log);
    /// `path` with the home folder written "~".
    static QString shownPath(const QString &path, const QString &home);

    /// An application the "Add app" menu offers.
    struct AppChoice {
        QString key;
        QString name;
        bool operator==(const AppChoice &) const = default;
    };
    /// The ordinary running applications other than `own` without a rule
    /// in `existing`, named (by their key when they have no name) and sorted
    /// by name, case-insensitively in `locale`'s order; equal names keep the
    /// desktop's order.
    static QList<AppChoice> addable(const QList<Platform::Apps::RunningApp> &running, const QString &own,
                                    const QSet<QString> &existing, const QLocale &locale = QLocale::system());

    // ---- the view's properties
    KeyPicker *picker() const { return m_picker.get(); }
    QString keyName() const;
    QString keyLegend() const;
    bool recording() const { return m_picker && m_picker->recording(); }
    QString keyTitle() const;
    QString keyNote() const;
    QString keyButton() const;
    static QStringList languageOptions();
    QString languageText() const;
    QString languageNote() const;
    static QStringList arabicOptions();
    QString arabicText() const;
    static QStringList outputOptions();
    QString outputText() const;
    QString outputNote() const;
    static QString noAppsHeader() { return noApps; }
    static QStringList letterOptions();
    static QStringList styleOptions();
    QVariantList rules() const;
    QString addRowTitle() const;
    bool editingWords() const { return m_editingWords; }
    QString wordsButton() const;
    QString wordsNote() const;
    QString newWord() const { return m_newWord; }
    void setNewWord(const QString &text);
    QString newSpelling() const { return m_newSpelling; }
    void setNewSpelling(const QString &text);
    bool adding() const { return m_adding; }
    bool canAdd() const;
    QString addButton() const;
    QString addError() const;
    QVariantList words() const;
    QStringList privacySent() const;
    QStringList privacyCaveats() const;
    QStringList privacyFiles() const;

    /// "Change" starts the picker, "Cancel" stops it.
    Q_INVOKABLE void keyButtonClicked();
    /// "Check dictation here".
    Q_INVOKABLE void checkHere();
    /// The pane leaves the screen: a listening picker stops and the words'
    /// editing closes with what was typed, so it shows afresh next time.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void pickLanguage(const QString &text);
    Q_INVOKABLE void pickArabic(const QString &text);
    Q_INVOKABLE void pickOutput(const QString &text);
    Q_INVOKABLE void pickLetters(const QString &id, const QString &text);
    Q_INVOKABLE void pickStyle(const QString &id, const QString &text);
    Q_INVOKABLE void removeRule(const QString &id);
    /// What "Add app" offers now: {key, name} per application, or none
    /// (then the menu holds its header alone).
    Q_INVOKABLE QVariantList appChoices() const;
    /// Adds a rule for the chosen application with the current choices.
    Q_INVOKABLE void addApp(const QString &key, const QString &name);
    Q_INVOKABLE void toggleEditing();
    /// Sends the typed word: alone, or with its spelling as the term and the
    /// word as its replacement.
    Q_INVOKABLE void addWord();
    Q_INVOKABLE void removeWord(const QString &id);
    /// Creates the dictation folders, then opens the data folder.
    Q_INVOKABLE void showFiles();

signals:
    void changed();
    void rulesChanged();
    void wordsChanged();

private:
    Settings *settings() const;
    DictationStore *store() const;
    void setAdding(bool adding);

    Deps m_deps;
    std::unique_ptr<KeyPicker> m_picker;
    bool m_editingWords = false;
    QString m_newWord;
    QString m_newSpelling;
    bool m_adding = false;
};

} // namespace Velto
