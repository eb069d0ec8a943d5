#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Dictation/Keys/ArmedKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/TypingConsent.h"
#include "Features/Dictation/Page/DictationFigures.h"
#include "Features/Dictation/Page/DictationHistorySection.h"
#include "Features/Dictation/Page/YearGrid.h"
#include "Features/Dictation/Session/DictationController.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QTimeZone>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

class DictationStore;
class Navigation;
class Settings;

/// The dictation page's model: what each part of the page shows (the
/// figures or the load banner, the year of squares, the key card with its
/// picker, the last seven days, the apps and the dictionary words), decided
/// from the dictation store, the controller's state and the key setting,
/// and the page's life cycle (local history then a refresh when it shows,
/// the local history again when a dictation ends, the key picker asked for
/// from elsewhere, the picker stopped when the page goes).
class DictationPageHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the dictation page's model.")
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY gridChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)

    // ---- status slot ----
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)
    /// The large figures (roles value, label, dim).
    Q_PROPERTY(QAbstractListModel *figures READ figuresModel CONSTANT)
    /// Whether the numbers row has loaded once (its entrance animates).
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

    // ---- the year ----
    Q_PROPERTY(bool gridShown READ gridShown NOTIFY gridChanged)
    /// The shown week columns, oldest first (role label: the month name
    /// above a column, or empty).
    Q_PROPERTY(QAbstractListModel *gridColumns READ gridColumnsModel CONSTANT)
    /// The shown columns' squares, column after column, Sunday first; every
    /// column has seven but the last, which ends today (roles dayKey, fill,
    /// today).
    Q_PROPERTY(QAbstractListModel *gridSquares READ gridSquaresModel CONSTANT)
    Q_PROPERTY(double gridCell READ gridCell NOTIFY gridChanged)
    Q_PROPERTY(double gridGap READ gridGap NOTIFY gridChanged)
    /// [{text, strong}]
    Q_PROPERTY(QVariantList gridFoot READ gridFoot NOTIFY gridChanged)
    /// The legend's five colours, Less to More (role swatch).
    Q_PROPERTY(QAbstractListModel *legend READ legendModel CONSTANT)
    /// Top to bottom, Sunday first: "", Mon, "", Wed, "", Fri, "".
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)

    /// The page's headline: how the armed key dictates (held, or pressed twice).
    Q_PROPERTY(QString headline READ headline NOTIFY changed)

    // ---- key card ----
    Q_PROPERTY(QString keyName READ keyName NOTIFY changed)
    /// The keycap's legend: the armed key's name, "…" while picking, or "No key".
    Q_PROPERTY(QString keyLegend READ keyLegend NOTIFY changed)
    /// The desktop's keyboard shortcut for dictation, set up and removed
    /// here (null where the desktop takes none).
    Q_PROPERTY(Velto::DictationShortcut *shortcut READ shortcut CONSTANT)
    /// When the desktop lends its keyboard, with the card's "Ask again"
    /// (null where no desktop keyboard is used).
    Q_PROPERTY(Velto::TypingConsent *consent READ consent CONSTANT)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(QString keyTitle READ keyTitle NOTIFY changed)
    Q_PROPERTY(QString keySubtitle READ keySubtitle NOTIFY changed)
    Q_PROPERTY(QString keyButton READ keyButton NOTIFY changed)
    Q_PROPERTY(QString readyLabel READ readyLabel NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)

    // ---- last seven days ----
    Q_PROPERTY(QString weekDetail READ weekDetail NOTIFY changed)
    /// The last seven days, today last (roles barHeight, barColor, tip,
    /// letter, today).
    Q_PROPERTY(QAbstractListModel *weekBars READ weekBarsModel CONSTANT)

    // ---- apps ----
    Q_PROPERTY(QString appsDetail READ appsDetail NOTIFY changed)
    /// The applications dictated into most (roles name, words, fraction).
    Q_PROPERTY(QAbstractListModel *apps READ appsModel CONSTANT)

    // ---- words ----
    Q_PROPERTY(bool wordsCardShown READ wide NOTIFY changed)
    Q_PROPERTY(QString wordsDetail READ wordsDetail NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString moreChips READ moreChips NOTIFY changed)
    Q_PROPERTY(QString wordsButton READ wordsButton NOTIFY changed)

    // ---- history ----
    Q_PROPERTY(Velto::DictationHistorySection *history READ history CONSTANT)
public:
    using Phase = DictationController::Phase;

    struct Deps {
        DictationStore *store = nullptr; ///< required
        Settings *settings = nullptr;    ///< required: the key shown and picked
        /// The application's key pickers, which the page's picker records among.
        KeyPickerActivity *pickers = nullptr; ///< required
        std::function<Phase()> phase;
        std::function<QString()> draftUnavailable;
        /// The key armed now; unset reads as the chosen key, held.
        std::function<ArmedKey()> armedKey;
        /// Why words can't reach other applications now, in words a user can
        /// act on; empty (or unset) when they can.
        std::function<QString()> typingUnavailable;
        /// The desktop's keyboard shortcut the card sets up and removes; what
        /// it binds reaches the card through `armedKey`. May be null.
        DictationShortcut *shortcut = nullptr;
        /// The desktop keyboard's consent, whose "Ask again" the card offers.
        /// May be null.
        TypingConsent *consent = nullptr;
        /// Reads this computer's history into the store.
        std::function<QCoro::Task<>()> loadLocal;
        /// The window's navigation: a key picker asked for (taken once), and
        /// Settings on its Dictation tab. May be null.
        Navigation *navigation = nullptr;
        /// Where a history row's Copy puts its text.
        Platform::Clipboard *clipboard = nullptr;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QLocale locale = QLocale::system();
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    static constexpr double wideFrom = 1140;

    explicit DictationPageHost(Deps deps, QObject *parent = nullptr);
    ~DictationPageHost() override;

    double width() const { return m_width; }
    void setWidth(double width);
    double gridWidth() const { return m_gridWidth; }
    void setGridWidth(double width);
    bool wide() const { return m_width >= wideFrom; }

    bool bannerShown() const;
    QString bannerTitle() const;
    QAbstractListModel *figuresModel() { return &m_figures; }
    bool loaded() const;

    bool gridShown() const;
    /// A square as the grid draws it.
    struct GridSquare {
        QString dayKey;
        QColor fill;
        bool today = false;
        bool operator==(const GridSquare &) const = default;
    };
    struct GridColumn {
        QString label;
        QList<GridSquare> days;
        bool operator==(const GridColumn &) const = default;
    };
    const QList<GridColumn> &gridColumns() const { return m_gridColumns.rows(); }
    QAbstractListModel *gridColumnsModel() { return &m_gridColumns; }
    QAbstractListModel *gridSquaresModel() { return &m_gridSquares; }
    /// The key of the square `row` (0 for Sunday) of the shown column
    /// `column`; empty where there is none.
    Q_INVOKABLE QString dayKey(int column, int row) const;
    double gridCell() const { return m_fit.cell; }
    double gridGap() const { return m_fit.gap; }
    QVariantList gridFoot() const { return m_gridFoot; }
    QAbstractListModel *legendModel() { return &m_legend; }
    QStringList weekdayLabels() const;

    QString headline() const { return armed().headline(); }
    QString keyName() const;
    QString keyLegend() const;
    DictationShortcut *shortcut() const { return m_deps.shortcut; }
    TypingConsent *consent() const { return m_deps.consent; }
    bool recording() const { return m_picker.recording(); }
    QString keyTitle() const;
    QString keySubtitle() const;
    QString keyButton() const;
    QString readyLabel() const;
    bool listening() const;

    QString weekDetail() const { return m_weekDetail; }
    QAbstractListModel *weekBarsModel() { return &m_weekBars; }
    QString appsDetail() const { return m_apps.rows().isEmpty() ? QString() : QStringLiteral("last 30 days"); }
    const QList<DictationFigures::AppRow> &apps() const { return m_apps.rows(); }
    QAbstractListModel *appsModel() { return &m_apps; }
    QString wordsDetail() const { return m_words.detail; }
    QStringList chips() const { return m_words.chips; }
    QString moreChips() const { return m_words.more; }
    QString wordsButton() const { return m_words.button; }
    DictationHistorySection *history() { return &m_history; }

    /// The year's words by day as the grid reads them (empty when the store
    /// reports nothing).
    QMap<QString, qint64> yearWords() const;

    /// A square's help text, made when it is hovered.
    Q_INVOKABLE QString tip(const QString &key) const;
    /// The key card's button: Change key, or Cancel while recording.
    Q_INVOKABLE void keyButtonClicked();
    /// The words card's button.
    Q_INVOKABLE void openSettings();
    /// The banner's Try again.
    Q_INVOKABLE void retry();
    /// The page came on screen or left it.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    /// The controller's phase changed.
    void phaseChanged();
    /// The service stored this computer's new dictations (the sync's
    /// `stored`): the page, while on screen, loads its numbers again.
    void synced();
    /// The key picker was asked for (AppModel.wantsKeyPicker).
    void keyPickerAsked();
    /// Something the page shows changed outside the store.
    void update();

signals:
    void changed();
    /// The year's squares changed (kept apart: redrawing them costs most).
    void gridChanged();

private:
    ArmedKey armed() const;
    void rebuild();
    /// True when the squares, their fit or the foot changed.
    bool rebuildGrid();
    void startPicker();

    Deps m_deps;
    KeyPicker m_picker;
    double m_width = 1200;
    double m_gridWidth = 0;
    bool m_onScreen = false;
    Phase m_lastPhase = Phase::idle;

    RowsModel<DictationFigures::Figure> m_figures{{
        {"value", [](const DictationFigures::Figure &f) { return QVariant(f.value); }},
        {"label", [](const DictationFigures::Figure &f) { return QVariant(f.label); }},
        {"dim", [](const DictationFigures::Figure &f) { return QVariant(f.dim); }},
    }};
    bool m_gridShown = false;
    bool m_gridDim = false;
    RowsModel<GridColumn> m_gridColumns{{
        {"label", [](const GridColumn &c) { return QVariant(c.label); }},
    }};
    RowsModel<GridSquare> m_gridSquares{{
        {"dayKey", [](const GridSquare &d) { return QVariant(d.dayKey); }},
        {"fill", [](const GridSquare &d) { return QVariant(d.fill); }},
        {"today", [](const GridSquare &d) { return QVariant(d.today); }},
    }};
    RowsModel<QColor> m_legend{{
        {"swatch", [](const QColor &c) { return QVariant(c); }},
    }};
    YearGrid::Fit m_fit;
    QVariantList m_gridFoot;
    QString m_weekDetail;
    RowsModel<DictationFigures::WeekBar> m_weekBars{{
        {"barHeight", [](const DictationFigures::WeekBar &b) { return QVariant(b.height); }},
        {"barColor", [](const DictationFigures::WeekBar &b) { return QVariant(b.color); }},
        {"tip", [](const DictationFigures::WeekBar &b) { return QVariant(b.tip); }},
        {"letter", [](const DictationFigures::WeekBar &b) { return QVariant(b.letter); }},
        {"today", [](const DictationFigures::WeekBar &b) { return QVariant(b.today); }},
    }};
    RowsModel<DictationFigures::AppRow> m_apps{{
        {"name", [](const DictationFigures::AppRow &a) { return QVariant(a.name); }},
        {"words", [](const DictationFigures::AppRow &a) { return QVariant(a.words); }},
        {"fraction", [](const DictationFigures::AppRow &a) { return QVariant(a.fraction); }},
    }};
    struct {
        QString detail;
        QStringList chips;
        QString more;
        QString button;
    } m_words;
    DictationHistorySection m_history;
};

} // namespace Velto
