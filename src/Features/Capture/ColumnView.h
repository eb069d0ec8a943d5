#pragma once

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/SystemTap.h"
#include "Features/Capture/Turn.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace Velto {

class CaptureStore;
class HandleView;

/// Whether the call-ended row counts down (savingIn) or only says so.
enum class CaptureStore_CallEndedKind { savingIn, stillRecording };

/// The rows of the live-words list. Follows the store's merged list with
/// row inserts, removals and single-row updates, so a long list is never
/// rebuilt when a turn is added or one grows, wherever it lies.
class TurnRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NameRole = Qt::UserRole + 1, TimeRole, TextRole, MineRole, YouRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The store's merged list (CaptureStore::turns()), in one pass when
    /// each part is in time order.
    static QList<Turn> merged(const QList<Turn> &you, const QList<Turn> &other, const QList<Turn> &typed);
    /// Brings the rows to `turns`.
    void sync(QList<Turn> turns);
    const QList<Turn> &turns() const { return m_turns; }

private:
    void reset(QList<Turn> turns);
    QList<Turn> m_turns;
};

/// The live-words column's view model: what each piece shows and when, the
/// list's following rule, and the actions, all from the capture store.
class ColumnView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ColumnModel)
    Q_MOC_INCLUDE("Features/Capture/HandleView.h")
    /// The root view model the column is shown in (a HandleView).
    Q_PROPERTY(Velto::HandleView *host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QObject *capture READ captureObject WRITE setCaptureObject NOTIFY captureChanged)
    // Named in full: the QML type information knows the type only so.
    Q_PROPERTY(Velto::TurnRows *rows READ rows CONSTANT)
    // Head
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(QString titleText READ titleText NOTIFY changed)
    Q_PROPERTY(QString pauseLabel READ pauseLabel NOTIFY changed)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY changed)
    // Pieces
    Q_PROPERTY(bool dim READ dim NOTIFY changed)
    Q_PROPERTY(bool showLevels READ showLevels NOTIFY changed)
    Q_PROPERTY(bool showPauseStop READ showLevels NOTIFY changed)
    Q_PROPERTY(bool showFoot READ showLevels NOTIFY changed)
    Q_PROPERTY(bool showCallEnded READ showCallEnded NOTIFY changed)
    Q_PROPERTY(QString callEndedText READ callEndedText NOTIFY changed)
    Q_PROPERTY(bool showKeep READ showKeep NOTIFY changed)
    Q_PROPERTY(bool showOtherSide READ showOtherSide NOTIFY changed)
    Q_PROPERTY(QString othersNotice READ othersNotice NOTIFY changed)
    Q_PROPERTY(bool showAllow READ showAllow NOTIFY changed)
    Q_PROPERTY(bool showWarning READ showWarning NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(double backdropOpacity READ backdropOpacity NOTIFY changed)
    Q_PROPERTY(double columnOpacity READ columnOpacity NOTIFY changed)
    // Levels
    Q_PROPERTY(double levelYou READ levelYou NOTIFY changed)
    Q_PROPERTY(double levelOthers READ levelOthers NOTIFY changed)
    Q_PROPERTY(bool othersQuiet READ othersQuiet NOTIFY changed)
    /// Tenths of a second into the recording: the live dot steps on it.
    Q_PROPERTY(int beat READ beat NOTIFY changed)
    /// The caret's fade, stepped on the same tick.
    Q_PROPERTY(double caretOpacity READ caretOpacity NOTIFY changed)
    // List
    Q_PROPERTY(QString statusText READ statusText NOTIFY wordsChanged)
    Q_PROPERTY(QString ownPartial READ ownPartial NOTIFY wordsChanged)
    Q_PROPERTY(QString othersPartial READ othersPartial NOTIFY wordsChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(double viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
public:
    /// The remembered system-audio grant, and what "Allow" opens.
    using GrantReader = std::function<SystemAudioGrant()>;
    using Opener = std::function<void()>;

    /// What the pieces show, from the store's state.
    struct Input {
        bool dim = false;
        bool paused = false;
        bool stopping = false;
        std::optional<CaptureStore_CallEndedKind> callEnded;
        bool othersNotice = false;
        bool warning = false;
        bool grantDenied = false;
    };
    struct Pieces {
        bool levels = false; ///< also Pause, Stop and the foot
        bool stopEnabled = false;
        QString pauseLabel;
        bool callEnded = false;
        bool keep = false;
        bool otherSide = false;
        bool allow = false;
        bool warning = false;
        bool staticDot = false;
        double backdrop = 0.55;
        double opacity = 1;
        bool operator==(const Pieces &) const = default;
    };
    static Pieces pieces(const Input &in);

    explicit ColumnView(QObject *parent = nullptr);

    CaptureStore *capture() const { return m_capture; }
    void setCapture(CaptureStore *capture);
    QObject *captureObject() const;
    void setCaptureObject(QObject *capture);
    void setSystemAudio(GrantReader grant, Opener open);
    HandleView *host() const;
    void setHost(HandleView *host);

    TurnRows *rows() { return &m_rows; }

    bool paused() const;
    QString clockText() const;
    QString titleText() const;
    QString pauseLabel() const;
    bool stopEnabled() const;
    bool dim() const;
    bool showLevels() const { return !dim(); }
    bool showCallEnded() const;
    QString callEndedText() const;
    bool showKeep() const;
    bool showOtherSide() const;
    QString othersNotice() const;
    bool showAllow() const { return pieces(input()).allow; }
    bool showWarning() const;
    QString warningText() const;
    double backdropOpacity() const { return dim() ? 0.35 : 0.55; }
    double columnOpacity() const { return dim() ? 0.55 : 1; }
    double levelYou() const;
    double levelOthers() const;
    bool othersQuiet() const;
    int beat() const;
    double caretOpacity() const;
    QString statusText() const;
    QString ownPartial() const;
    QString othersPartial() const;
    QString liveText() const { return m_liveText; }
    bool following() const { return m_following; }
    double viewport() const { return m_viewport; }
    void setViewport(double viewport);

    /// The end marker reported its offset below the top of the visible area.
    Q_INVOKABLE void endReported(double end);
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void fold();
    Q_INVOKABLE void keepRecording();
    Q_INVOKABLE void allow();
    Q_INVOKABLE void submit(const QString &draft);
    Q_INVOKABLE void pointer(bool over);

signals:
    void captureChanged();
    void hostChanged();
    void changed();
    void wordsChanged();
    void liveTextChanged();
    void followingChanged();
    void viewportChanged();
    /// The list is to jump to its end now (it grew while following).
    void scrollToEnd();

private:
    Input input() const;
    void syncRows();
    void refreshGrant();
    void updateLiveText();

    QPointer<CaptureStore> m_capture;
    QPointer<HandleView> m_host;
    GrantReader m_grant;
    Opener m_open;
    TurnRows m_rows;
    QString m_liveText;
    bool m_following = true;
    double m_viewport = 0;
    bool m_denied = false;
    QList<QMetaObject::Connection> m_links;
};

} // namespace Velto
