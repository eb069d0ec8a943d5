#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Ask/AskStore.h"
#include "Features/Ask/AskViews.h"
#include "Features/Dictation/Keys/DictationKey.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

class AskViewKit;
namespace Platform {
class OpenDialog;
}

/// The question box as drawn: the draft, what its controls show and what
/// its keys do. The host sets the inputs and answers the signals; the box
/// owns no chat state.
class AskComposer : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY stateChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool attaches READ attaches CONSTANT)
    Q_PROPERTY(bool attachEnabled READ attachEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString attachTooltip READ attachTooltip NOTIFY stateChanged)
    Q_PROPERTY(QString sendTooltip READ sendTooltip NOTIFY stateChanged)
    /// The attached files (roles uploadId, name, uploadState, size, tooltip,
    /// removeTip).
    Q_PROPERTY(QAbstractListModel *chips READ chipsModel CONSTANT)
    Q_PROPERTY(bool focused READ focused NOTIFY stateChanged)
    /// "hold <key> to talk" shows: the field has the focus and no draft.
    Q_PROPERTY(bool showHint READ showHint NOTIFY stateChanged)
    Q_PROPERTY(QString keyName READ keyName NOTIFY stateChanged)
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY textChanged)
    /// The field's measured height and the height it is given (20 to 200).
    Q_PROPERTY(double measured READ measured WRITE setMeasured NOTIFY measuredChanged)
    Q_PROPERTY(double fieldHeight READ fieldHeight NOTIFY measuredChanged)
    Q_PROPERTY(double leadingInset READ leadingInset CONSTANT)
    /// A fresh value asks the field to take the focus.
    Q_PROPERTY(QString focusToken READ focusToken NOTIFY focusTokenChanged)
public:
    struct Deps {
        AskViewKit *kit = nullptr;
        Platform::OpenDialog *picker = nullptr;
        bool attaches = true;
        QString placeholder = QStringLiteral("Ask anything about your notes");
    };
    explicit AskComposer(Deps deps, QObject *parent = nullptr);

    // ---- inputs from the host ----
    void setAsking(bool asking);
    void setUploads(const QList<AskUpload> &uploads);
    void setRoom(int room);
    void setKey(std::optional<DictationKey> key);
    void setFocusToken(const QUuid &token);
    void setPlaceholder(const QString &placeholder);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString placeholder() const { return m_deps.placeholder; }
    bool asking() const { return m_asking; }
    bool uploading() const;
    bool canSend() const;
    bool attaches() const { return m_deps.attaches; }
    bool attachEnabled() const { return m_room > 0; }
    QString attachTooltip() const;
    QString sendTooltip() const;
    QAbstractListModel *chipsModel() { return &m_chips; }
    bool focused() const { return m_focused; }
    /// Only a key to name makes a hint.
    bool showHint() const { return m_focused && m_text.isEmpty() && m_key.has_value(); }
    QString keyName() const;
    bool showPlaceholder() const { return m_text.isEmpty(); }
    double measured() const { return m_measured; }
    void setMeasured(double height);
    double fieldHeight() const { return std::clamp(m_measured, 20.0, 200.0); }
    double leadingInset() const { return m_deps.attaches ? 8 : 14; }
    QString focusToken() const { return m_focusToken.isNull() ? QString() : m_focusToken.toString(); }

    /// Return in the field: sends when a question can leave.
    Q_INVOKABLE void submit();
    /// Escape in the field: stops the answer while one streams.
    Q_INVOKABLE void escape();
    /// The field's focus changed.
    Q_INVOKABLE void focusChanged(bool focused);
    /// A paste: true, and the files handed on, when the clipboard holds
    /// local files; false leaves the paste to the field.
    Q_INVOKABLE bool pasteFiles();
    /// A drop: the local files among `urls` handed on at once; false when
    /// there are none, so the field takes the drop as text.
    Q_INVOKABLE bool dropFiles(const QList<QUrl> &urls);
    /// The attach button: the open dialog, then the chosen files.
    Q_INVOKABLE void attach();
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void stopAnswer() { emit stop(); }
    Q_INVOKABLE void sendNow();

signals:
    void textChanged();
    void stateChanged();
    void measuredChanged();
    void focusTokenChanged();
    void placeholderChanged();
    // ---- to the host ----
    void send();
    void stop();
    void files(const QList<QUrl> &urls);
    void removeUpload(const QUuid &id);
    void focusChange(bool focused);

private:
    Deps m_deps;
    QString m_text;
    bool m_asking = false;
    QList<AskUpload> m_uploads;
    int m_room = AskStore::maxFiles;
    std::optional<DictationKey> m_key;
    bool m_focused = false;
    double m_measured = 20;
    QUuid m_focusToken;
    RowsModel<AskViews::UploadChip> m_chips{{
        {"uploadId", [](const AskViews::UploadChip &c) { return QVariant(c.uploadId); }},
        {"name", [](const AskViews::UploadChip &c) { return QVariant(c.name); }},
        {"uploadState", [](const AskViews::UploadChip &c) { return QVariant(c.uploadState); }},
        {"size", [](const AskViews::UploadChip &c) { return QVariant(c.size); }},
        {"tooltip", [](const AskViews::UploadChip &c) { return QVariant(c.tooltip); }},
        {"removeTip", [](const AskViews::UploadChip &c) { return QVariant(c.removeTip); }},
    }};
};

} // namespace Velto
