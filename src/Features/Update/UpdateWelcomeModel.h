#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Update/UpdateFeed.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <functional>
#include <optional>

namespace Velto {

class UpdateStore;

/// One step of an install as the welcome lists it.
struct UpdateStepRow {
    QString label;
    /// 0 pending, 1 current, 2 done.
    int stepState = 0;
    bool operator==(const UpdateStepRow &) const = default;
};

/// What the update welcome shows for the release on offer and the store's
/// phase, and what its buttons do. Keeps nothing of its own beyond whether
/// a recording runs, which the root object tells it. Main thread.
class UpdateWelcomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root object")
    Q_PROPERTY(Content content READ content NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool closable READ closable NOTIFY changed)
    Q_PROPERTY(QString lede READ lede NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    Q_PROPERTY(bool showsNotNow READ showsNotNow NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    /// The four steps (roles label, stepState: 0 pending, 1 current, 2 done).
    Q_PROPERTY(QAbstractListModel *steps READ stepsModel CONSTANT)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
    Q_PROPERTY(QString untouched READ untouched NOTIFY changed)
    Q_PROPERTY(QString closeTip READ closeTip CONSTANT)
    /// False for a copy that can't install itself: no Update, the download
    /// page instead, and `lede` says why.
    Q_PROPERTY(bool installsItself READ installsItself NOTIFY changed)
    Q_PROPERTY(QString downloadPage READ downloadPageText NOTIFY changed)
    Q_PROPERTY(bool linkCopied READ linkCopied NOTIFY changed)
    /// Said when no browser took the download page; empty otherwise.
    Q_PROPERTY(QString pageNote READ pageNote NOTIFY changed)
public:
    enum class Content { Offer, Installing, Problem };
    Q_ENUM(Content)
    enum class StepState { pending, current, done };

    /// How the download page is opened (false: nothing opened it) and its
    /// address copied; unset: neither happens.
    struct Links {
        std::function<bool(const QUrl &)> openPage;
        std::function<void(const QString &)> copyText;
    };

    /// `running`: the version this copy is ("2.4.0 (812)").
    UpdateWelcomeModel(UpdateStore *store, QString running, Links links = {}, QObject *parent = nullptr);

    void setRecording(bool recording);
    bool recording() const { return m_recording; }

    Content content() const;
    bool installing() const;
    QString heading() const;
    QString title() const;
    bool closable() const { return !installing(); }
    static QString closeTip() { return QStringLiteral("Back to Velto. The version waits in Settings."); }
    QString lede() const;
    QStringList notes() const;
    bool showsNotNow() const;
    bool canUpdate() const { return !m_recording; }
    QString footnote() const;
    double progress() const;
    int currentStep() const;
    StepState stepState(int step) const;
    QList<UpdateStepRow> steps() const;
    QAbstractListModel *stepsModel() { return &m_steps; }
    QString sentence() const;
    QString untouched() const;

    bool installsItself() const;
    QString downloadPageText() const;
    bool linkCopied() const { return m_linkCopied; }
    QString pageNote() const { return m_pageNote; }

    /// The lede for a number of notes.
    static QString ledeFor(qsizetype notes);

    /// The cross: closes, records nothing.
    Q_INVOKABLE void close();
    /// The offer's "Not now": closes and puts the build off.
    Q_INVOKABLE void notNow();
    Q_INVOKABLE void update();
    /// The problem view's "Not now": closes, records nothing.
    Q_INVOKABLE void leaveProblem();
    /// Back to the offer at once, then a check by hand.
    Q_INVOKABLE void tryAgain();
    /// A copy that can't install itself: the download page in the browser,
    /// or its address on the clipboard.
    Q_INVOKABLE void openDownloadPage();
    Q_INVOKABLE void copyLink();

signals:
    void changed();

private:
    std::optional<UpdateFeed::Release> release() const;
    QString size() const;

    QPointer<UpdateStore> m_store;
    QString m_running;
    Links m_links;
    bool m_recording = false;
    RowsModel<UpdateStepRow> m_steps{{
        {"label", [](const UpdateStepRow &r) { return QVariant(r.label); }},
        {"stepState", [](const UpdateStepRow &r) { return QVariant(r.stepState); }},
    }};
    bool m_linkCopied = false;
    QString m_pageNote;
};

} // namespace Velto
