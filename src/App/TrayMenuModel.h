#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QKeySequence>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace Velto {

class CaptureAssembly;
class CaptureStore;
class DictationController;
class DictationLog;
class DictationTyping;
class MeetingDetector;
class Navigation;
class Permissions;
class SessionStore;
class Settings;
class SpotterController;
struct SpotterShortcut;
class UpdateStore;
class UploadCenter;

namespace Platform {
class Clock;
class Autostart;
} // namespace Platform

/// One entry of the tray menu.
struct MenuItem {
    enum class Kind { text, button, toggle, separator };
    enum class Action {
        none,
        permissionFix,
        recordOffer,
        recordNow,
        togglePause,
        stop,
        update,
        spotter,
        learnSpotter,
        open,
        testCallCard,
        checkDictation,
        noticeCalls,
        recordWithoutAsking,
        openAtLogin,
        quit,
    };

    Kind kind = Kind::text;
    QString title;
    Action action = Action::none;
    bool checked = false;
    QString shortcut; ///< shown beside the title ("Ctrl+Q"); the main window binds it

    bool operator==(const MenuItem &) const = default;
};

/// Everything the menu's items depend on, read when it opens.
struct MenuInputs {
    QString status;
    std::optional<QString> uploadsLine;
    std::optional<QString> permissionFix;
    bool recording = false; ///< a recording is active (starting to stopping)
    bool paused = false;
    std::optional<QString> offerLabel; ///< a call still offered
    std::optional<QString> updateLine;
    bool updateInstalling = false; ///< downloading, verifying, unpacking or restarting
    bool signedIn = false;
    bool spotterAllowed = false;
    bool spotterOn = false;
    bool spotterVisible = false;
    bool spotterLearned = false;
    QString spotterShortcut;
    bool alternateHeld = false; ///< the diagnostics key (Alt) was down at opening
    bool noticeCalls = false;
    bool recordWithoutAsking = false;
    bool openAtLogin = false;
};

/// The tray menu: what it lists for a state, and what choosing an item does.
class TrayMenuModel : public QObject {
    Q_OBJECT
public:
    /// What the menu reads and acts on, the root object's.
    struct Parts {
        Navigation *navigation = nullptr;
        SessionStore *session = nullptr;
        Settings *settings = nullptr;
        CaptureStore *capture = nullptr;
        /// Starts and stops a recording by hand, as the record button does.
        CaptureAssembly *recording = nullptr;
        MeetingDetector *meetings = nullptr;
        UploadCenter *uploads = nullptr;
        UpdateStore *updates = nullptr;
        SpotterController *spotter = nullptr;
        DictationController *dictationController = nullptr;
        /// The typing stack "Check dictation here" runs on; null without
        /// this computer's hardware.
        DictationTyping *dictationTyping = nullptr;
        DictationLog *dictationLog = nullptr;
    };

    /// `permissions`, `clock` and `autostart` may be null (then their items
    /// do nothing or read as off).
    TrayMenuModel(Parts parts, Permissions *permissions, Platform::Clock *clock, Platform::Autostart *autostart,
                  QObject *parent = nullptr);

    /// The items for `in`, top to bottom.
    static QList<MenuItem> build(const MenuInputs &in);
    /// The missing permission to offer while no recording runs: watching
    /// without Accessibility, or no microphone. `watch` is MeetingDetector::Watch.
    static std::optional<QString> permissionFix(bool recording, int watch, bool accessibilityOn);
    /// The toggle shortcut's label when Spotter has none stored.
    static QString defaultSpotterShortcut();
    /// Quit's keys, shown beside "Quit Velto" and bound in the main window.
    static QKeySequence quitKeys();
    /// Keys as this desktop writes them ("Ctrl+Q").
    static QString keyLabel(const QKeySequence &keys);

    /// The inputs read from the app now; `alternateHeld` as given.
    MenuInputs inputs(bool alternateHeld) const;
    QList<MenuItem> items(bool alternateHeld) const { return build(inputs(alternateHeld)); }

    /// Carries out the item's action.
    void choose(MenuItem::Action action);
    /// Makes the keys the menu shows work in the main window `window` (Quit's
    /// Ctrl+Q): a desktop without a tray otherwise leaves no way to quit.
    void bindKeys(QWindow *window);

    /// Brings the main window forward ("Open Velto").
    std::function<void()> open;
    /// Asks the app to quit, through the check that guards a recording.
    std::function<void()> quit;

private slots:
    void quitFromWindow();

private:
    void checkDictation();
    static QCoro::Task<> runCheck(QPointer<TrayMenuModel> self);

    /// How long "Check dictation here" waits for the menu to close.
    static constexpr int checkDelayMs = 400;

    Parts m_parts;
    QPointer<Permissions> m_permissions;
    Platform::Clock *m_clock;
    Platform::Autostart *m_autostart;
    std::shared_ptr<DictationLog> m_checkLog; ///< made on the first check
};

} // namespace Velto
