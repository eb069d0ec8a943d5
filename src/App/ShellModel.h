#pragma once

#include "Features/Shell/Page.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class AppModel;

/// The signed-in shell's state and actions: the page shown, the sidebar's
/// form and workspace role, the palette and the update welcome, the
/// sidebar's navigation and the window's keyboard shortcuts. While it is
/// bound to the app, any page change closes the update welcome.
class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("App/AppModel.h")
    Q_PROPERTY(Velto::AppModel *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(bool inWorkspace READ inWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(QString workspaceRole READ workspaceRole NOTIFY workspaceChanged)
    Q_PROPERTY(bool paletteOpen READ paletteOpen NOTIFY paletteOpenChanged)
    /// The update welcome takes the page's place (open, with a release offered).
    Q_PROPERTY(bool showsWelcome READ showsWelcome NOTIFY showsWelcomeChanged)
public:
    explicit ShellModel(QObject *parent = nullptr);

    /// What the page panel shows: the welcome only when it is open and a
    /// release is offered.
    static bool showsWelcome(bool welcomeOpen, bool offered);

    AppModel *app() const;
    void setApp(AppModel *app);
    int page() const;
    bool sidebarCollapsed() const;
    bool inWorkspace() const;
    QString workspaceRole() const;
    bool paletteOpen() const;
    bool showsWelcome() const;

    /// A sidebar row: closes an open update welcome, then shows `page`.
    Q_INVOKABLE void go(int page);
    /// A page shortcut: shows `page` when it is not already shown.
    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void toggleSidebar();
    /// Ctrl+K: opens the palette, or closes it when open.
    Q_INVOKABLE void togglePalette();
    /// Ctrl+J: closes the palette and focuses the Ask box.
    Q_INVOKABLE void focusAsk();
    /// Ctrl+Shift+O: closes the palette, shows Ask and starts a new chat.
    Q_INVOKABLE void newChat();
    /// The number shortcuts' pages, in order: notes, ask, dictation, tasks.
    Q_INVOKABLE static QList<int> numberedPages();

signals:
    void appChanged();
    void pageChanged();
    void sidebarCollapsedChanged();
    void workspaceChanged();
    void paletteOpenChanged();
    void showsWelcomeChanged();

private:
    void setPage(Page page);

    QPointer<AppModel> m_app;
};

} // namespace Velto
