#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Permissions/Permissions.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace Velto {

namespace Platform {
class Clock;
}

/// One permission of the first run's permissions screen.
struct PermissionStepRow {
    QString symbol;
    QString title;
    /// The job the permission does.
    QString detail;
    /// Shows "Allowed" in place of its button.
    bool allowed = false;
    bool operator==(const PermissionStepRow &) const = default;
};

/// The permissions screen while it is on screen: one row per permission
/// (microphone, system audio, Accessibility) with its state and its
/// request, and "Continue" held back until the microphone is granted, words
/// can be typed (Accessibility, or keys posted without it) and system audio
/// was asked at least once. Its own watcher polls each second from show()
/// until leave(); every change of the Accessibility grant after show() is
/// told to dictation, so the key is sensed anew.
class PermissionsStepModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PermissionsStepModel)
    QML_UNCREATABLE("made by the first-run flow")
    /// The permissions in the order of Row (roles symbol, title, detail,
    /// allowed).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY rowsChanged)
    /// What to do by hand when no settings program could be opened.
    Q_PROPERTY(QString help READ help NOTIFY helpChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString footNote READ footNote CONSTANT)
public:
    static QString title() { return QStringLiteral("Let Velto listen"); }
    static QString subtitle() { return QStringLiteral("Three permissions, each for one job."); }
    static QString footNote() { return QStringLiteral("Change these any time in Settings."); }

    struct Deps {
        /// A watcher of the step's own, not shared with other screens.
        std::unique_ptr<Permissions> permissions;
        Platform::Clock *clock = nullptr;
        /// Dictation's re-arming after Accessibility changed.
        std::function<void()> grantsChanged;
    };
    enum Row { microphone, systemAudio, accessibility };
    Q_ENUM(Row)

    PermissionsStepModel(Deps deps, std::function<void()> next, QObject *parent = nullptr);
    ~PermissionsStepModel() override;

    QList<PermissionStepRow> rows() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    /// Whether row `row` shows "Allowed" in place of its button.
    bool allowed(Row row) const;
    bool canContinue() const { return m_deps.permissions->enoughToStart(); }
    QString help() const { return m_deps.permissions->help(); }
    Permissions *permissions() const { return m_deps.permissions.get(); }

    /// The step came on screen: watching starts.
    void show();
    /// The step left the screen: watching stops.
    void leave();
    /// The row's "Allow".
    Q_INVOKABLE void allow(int row);
    /// "Continue" or Return: moves on only once the permissions are settled.
    Q_INVOKABLE bool proceed();
    /// "Skip for now": always moves on.
    Q_INVOKABLE void skip();

signals:
    void rowsChanged();
    void helpChanged();

private:
    RowsModel<PermissionStepRow> m_rows{{
        {"symbol", [](const PermissionStepRow &r) { return QVariant(r.symbol); }},
        {"title", [](const PermissionStepRow &r) { return QVariant(r.title); }},
        {"detail", [](const PermissionStepRow &r) { return QVariant(r.detail); }},
        {"allowed", [](const PermissionStepRow &r) { return QVariant(r.allowed); }},
    }};

    void grantsRead();

    Deps m_deps;
    std::function<void()> m_next;
    bool m_shown = false;
    bool m_accessibility = false;
};

} // namespace Velto
