#pragma once

#include "Features/Shell/Navigation.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/User.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class Permissions;
class Settings;
namespace Platform {
class Clock;
class Autostart;
class UrlOpener;
} // namespace Platform

/// The settings store as the page's views know it (the app makes it).
struct SettingsForeign {
    Q_GADGET
    QML_FOREIGN(Velto::Settings)
    QML_NAMED_ELEMENT(Settings)
    QML_UNCREATABLE("The app makes the settings store.")
};

/// What every settings page works with, made once by the root object: the
/// settings, the autostart entry, a way to make a permissions holder, the view
/// models other features make for the panes (as objects, so the page
/// includes none of them), the window's navigation (the selected tab), and
/// Spotter access and the signed-in user as callbacks with their change
/// signals.
class SettingsPageHost : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsPageHost)
    QML_UNCREATABLE("made by the root object")
    Q_MOC_INCLUDE("Features/Settings/Store/Settings.h")
    Q_PROPERTY(Velto::Settings *settings READ settings CONSTANT)
    /// The running copy's version, "2.4.0 (812)".
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    /// The General pane's Updates group (the update feature's view model,
    /// which the app makes); none: no group.
    Q_PROPERTY(QObject *updatesGroup READ updatesGroup CONSTANT)
    /// The Dictation pane (dictation's view model, which the app makes);
    /// none: the pane shows nothing to choose.
    Q_PROPERTY(QObject *dictationPane READ dictationPane CONSTANT)
    /// The Spotter pane (Spotter's view model, which the app makes); none:
    /// the pane shows nothing to choose.
    Q_PROPERTY(QObject *spotterPane READ spotterPane CONSTANT)
    /// Said beside each "Hide from screen shares" switch when the windowing
    /// system can't keep windows out of captures; empty where it can.
    Q_PROPERTY(QString shareHidingNote READ shareHidingNote CONSTANT)
public:
    struct Deps {
        Settings *settings = nullptr;
        /// Read afresh each time the General pane shows or changes it.
        Platform::Autostart *autostart = nullptr;
        /// The page's polling clock.
        Platform::Clock *clock = nullptr;
        Platform::UrlOpener *urlOpener = nullptr;
        /// The web application's address ("Manage" opens a page under it).
        QUrl web;
        QObject *updatesGroup = nullptr;
        /// A fresh permissions holder, one per page.
        std::function<std::unique_ptr<Permissions>()> makePermissions;
        /// The dictation store's refresh, run each time the page shows.
        std::function<QCoro::Task<>()> refreshDictation;
        std::function<bool()> spotterAllowed;
        /// The window's navigation, which holds the selected tab.
        Navigation *navigation = nullptr;
        std::function<std::optional<User>()> user;
        /// Ends in the signed-out state whatever the service says.
        std::function<QCoro::Task<>()> signOut;
        std::function<QString()> versionLabel;
        QObject *dictationPane = nullptr;
        QObject *spotterPane = nullptr;
        /// Whether windows can be kept out of screen shares here.
        bool shareHidingWorks = true;
    };

    explicit SettingsPageHost(Deps deps, QObject *parent = nullptr);
    ~SettingsPageHost() override;

    const Deps &deps() const { return m_deps; }
    Settings *settings() const { return m_deps.settings; }
    QString versionLabel() const { return m_deps.versionLabel ? m_deps.versionLabel() : QString(); }
    QObject *updatesGroup() const { return m_deps.updatesGroup; }
    QObject *dictationPane() const { return m_deps.dictationPane; }
    QObject *spotterPane() const { return m_deps.spotterPane; }
    QString shareHidingNote() const;
    bool spotterAllowed() const { return m_deps.spotterAllowed && m_deps.spotterAllowed(); }
    SettingsTab tab() const { return m_deps.navigation ? m_deps.navigation->settingsTab() : SettingsTab::general; }
    void setTab(SettingsTab tab);
    std::optional<User> user() const { return m_deps.user ? m_deps.user() : std::nullopt; }

signals:
    /// The selected tab changed.
    void tabChanged();
    void spotterAllowedChanged();
    void userChanged();

private:
    Deps m_deps;
};

} // namespace Velto
