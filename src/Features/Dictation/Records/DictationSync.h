#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Dictation/Records/DictationHistory.h"
#include "Models/Dictation/DictationAccountRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class UserDefaults;
}

/// What a device registration says about this machine.
struct DeviceFacts {
    QString name; ///< the host name without a trailing ".local"
    std::optional<QString> osVersion;
    std::optional<QString> appVersion; ///< absent when the application has none

    /// This machine and this process.
    static DeviceFacts current();
    /// `host` without a trailing ".local".
    static QString machineName(const QString &host);
};

/// Uploads the local dictation history (history.jsonl) to the service and
/// registers this machine as a dictation device. Remembers across launches
/// the byte offset up to which the file was consumed, the installation id
/// and whether the account keeps the words.
///
/// Lives on the main thread; its operations suspend at their network calls
/// and while the history is rewritten, and the `generation`/`rewriting`
/// flags keep those interleavings from storing an offset into a file that
/// changed underneath. A sync never stalls on one window: a line longer than
/// a window, and a batch the service refuses the same way on three drains
/// in a row, are passed over with a log line.
class DictationSync : public QObject {
    Q_OBJECT
public:
    struct Operations {
        std::function<QCoro::Task<SessionBatchResponse>(SessionBatchBody)> sendBatch;
        std::function<QCoro::Task<>(EditMarkersBody)> markEdits;
        std::function<QCoro::Task<DeviceRegisterResponse>(DeviceRegisterBody)> registerDevice;

        /// POST /v1/dictation/sessions, /sessions/edits and /devices.
        static Operations fromApi(const APIClient &api);
    };
    /// A sleep on the monotonic clock (stops while the machine sleeps);
    /// throws Cancelled when its token is.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds, CancelToken)>;

    struct Deps {
        Operations operations;
        Platform::UserDefaults *defaults = nullptr; ///< required
        QString historyPath;                        ///< history.jsonl
        Sleep sleep;                                ///< the main loop's timers when empty
        std::function<void(const QString &)> log;   ///< `dictationLog` when empty
        DictationLog *dictationLog = nullptr;
        DeviceFacts device = DeviceFacts::current();
    };

    static inline const QString installIdKey = QStringLiteral("dictationInstallId");
    static inline const QString offsetKey = QStringLiteral("dictationSyncOffset");
    static inline const QString keepTextKey = QStringLiteral("dictationKeepText");

    static constexpr qint64 windowBytes = 1'000'000;
    static constexpr int windowItems = 250;
    static constexpr int passesPerDrain = 8;
    static constexpr std::chrono::milliseconds debounce{2000};
    static constexpr std::chrono::milliseconds tick{300'000};
    /// Drains in a row a window may be refused the same way before it is passed over.
    static constexpr int refusalsBeforePassingOver = 3;

    explicit DictationSync(Deps deps, QObject *parent = nullptr);
    ~DictationSync() override;

    QString installId() const { return m_installId; }
    bool keepText() const { return m_keepText; }
    bool enabled() const { return m_enabled; }
    qint64 offset() const { return m_offset; }
    bool isDraining() const { return m_draining; }

    /// The account's keep-text flag from another answer (the dictation
    /// settings), so that a failed registration cannot upload the words of
    /// an account that keeps none. Call it before the first drain.
    void adoptKeepText(bool keep);

    /// Registers this machine; nullopt when that failed (logged).
    QCoro::Task<std::optional<DeviceRegisterResponse>> registerDevice(QMap<QString, bool> permissions,
                                                                      QMap<QString, QString> settings);
    /// A drain 2 s after the last of a burst of calls; the first call also
    /// starts a drain every 300 s.
    void schedule();
    /// Runs the drain loop now; when one runs, asks it for one more pass.
    QCoro::Task<> drain();
    /// Rewrites the history through `transform` and keeps the stored offset
    /// pointing at the same place. Overlapping rewrites run one after another.
    QCoro::Task<> rewrite(DictationHistory &history, DictationHistory::Transform transform);
    /// Erases the history and starts the upload over at its beginning, under
    /// the same guard as a rewrite.
    QCoro::Task<> erase(DictationHistory &history);

    /// One read of the history.
    struct Window {
        QList<SessionItem> items;
        QStringList edits;
        qint64 next = 0;
        bool more = false;
        /// Bytes of one line longer than a window, consumed without uploading.
        qint64 passedOver = 0;
    };
    static Window readWindow(const QString &path, qint64 from, bool keepText);
    static std::optional<SessionItem> sessionItem(const HistoryLine &line, bool keepText);

signals:
    /// A drain loop ended (tests wait on it).
    void drained();
    /// The service stored new dictations of this computer: its numbers and
    /// list now count them.
    void stored();
    void rewriteEnded();

private:
    QCoro::Task<> drainOnce();
    /// Handles one failed request of a window. True when the window's part
    /// is to be passed over (refused the same way too often), else it logs
    /// the failure and the drain ends.
    bool failed(const QString &what, qint64 at, qsizetype count, const std::exception_ptr &error);
    void note(const QString &what, const std::exception_ptr &error);
    void setKeepText(bool keep);
    void storeOffset(qint64 offset);
    void log(const QString &line) const;

    Deps m_deps;
    QString m_installId;
    bool m_keepText = true;
    bool m_enabled = true;
    qint64 m_offset = 0;
    bool m_draining = false;
    bool m_drainAgain = false;
    quint64 m_generation = 0;
    int m_rewrites = 0; // rewrites asked for and not ended
    bool m_historyBusy = false;
    bool m_rewriting = false;
    TaskHandle m_ticker;
    TaskHandle m_pending;
    struct Refusal {
        QString what;
        qint64 offset = -1;
        int status = 0;
        int count = 0;
    } m_refusal;
};

} // namespace Velto
