/*
 * Drives the dictation page: figures, side cards, year grid, the key and its picker, and the
 * history section. Store signals run update(), which refills the row models before telling the
 * view, while changes to key, picker, shortcut or consent only announce `changed`, as those texts
 * are computed when read. The grid has its own signal, sent only if its contents differ. appear()
 * and disappear() bracket the time on screen, and reloads after a dictation or a sync, as well as
 * key picker requests, are acted on only in between. Work that may finish later holds guarded
 * pointers, because the page can be gone by then.
 */
#include "Features/Dictation/Page/DictationPageHost.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/Page/DictationFigures.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Shell/Navigation.h"

#include <QtCore/QPointer>

namespace Velto {

// The initialisers read m_deps after the argument was moved into it, so m_deps must be declared
// before m_picker and m_history. The store, settings and pickers are used without a check and must
// be given; shortcut, navigation, consent and phase may be absent.
DictationPageHost::DictationPageHost(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_picker(*m_deps.pickers),
      m_history({m_deps.store, m_deps.settings, m_deps.clipboard, m_deps.now, m_deps.locale, m_deps.zone})
{
    DictationStore *store = m_deps.store;
    for (auto signal : {&DictationStore::statsChanged, &DictationStore::sessionsChanged, &DictationStore::termsChanged,
                        &DictationStore::streakChanged, &DictationStore::loadedChanged, &DictationStore::errorChanged})
        connect(store, signal, this, &DictationPageHost::update);
    connect(m_deps.settings, &Settings::dictationKeyChanged, this, &DictationPageHost::changed);
    connect(&m_picker, &KeyPicker::recordingChanged, this, &DictationPageHost::changed);
    connect(&m_picker, &KeyPicker::hintChanged, this, &DictationPageHost::changed);
    if (m_deps.shortcut)
        connect(m_deps.shortcut, &DictationShortcut::changed, this, &DictationPageHost::changed);
    if (m_deps.navigation)
        connect(m_deps.navigation, &Navigation::wantsKeyPickerChanged, this, &DictationPageHost::keyPickerAsked);
    if (m_deps.consent)
        connect(m_deps.consent, &TypingConsent::changed, this, &DictationPageHost::changed);
    // Starting from the real phase keeps the first phaseChanged() from seeing a change that did
    // not happen.
    if (m_deps.phase)
        m_lastPhase = m_deps.phase();
    rebuild();
    // The result is ignored: nothing can be connected to this object's signals yet.
    rebuildGrid();
}

DictationPageHost::~DictationPageHost() = default;

void DictationPageHost::setWidth(double width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    emit changed();
}

void DictationPageHost::setGridWidth(double width)
{
    // qFuzzyCompare is relative and finds hardly anything equal to 0. Adding 1 to both sides makes
    // widths at or near 0 compare sensibly.
    if (qFuzzyCompare(m_gridWidth + 1, width + 1))
        return;
    m_gridWidth = width;
    // Only the squares follow the grid's width.
    if (rebuildGrid())
        emit gridChanged();
}

bool DictationPageHost::bannerShown() const
{
    // An error after a successful load shows no banner, as there is content to display.
    return m_deps.store->error().has_value() && !m_deps.store->loaded();
}

QString DictationPageHost::bannerTitle() const
{
    // bannerShown() has established that an error exists, so it can be dereferenced.
    return bannerShown() ? *m_deps.store->error() : QString();
}

bool DictationPageHost::loaded() const
{
    return m_deps.store->loaded();
}

bool DictationPageHost::gridShown() const
{
    return m_gridShown;
}

QString DictationPageHost::dayKey(int column, int row) const
{
    const QList<GridColumn> &columns = m_gridColumns.rows();
    // The row is checked against its own column's length, so a column shorter than the others is
    // handled too. Outside the grid the key is empty.
    if (column < 0 || column >= columns.size() || row < 0 || row >= columns.at(column).days.size())
        return {};
    return columns.at(column).days.at(row).dayKey;
}

QStringList DictationPageHost::weekdayLabels() const
{
    // One entry for each of seven rows that begin on Sunday. Qt numbers Monday as 1, so Monday,
    // Wednesday and Friday fall on indexes 1, 3 and 5, and the rows between stay blank.
    const QLocale &l = m_deps.locale;
    return {QString(), l.dayName(1, QLocale::ShortFormat), QString(), l.dayName(3, QLocale::ShortFormat),
            QString(), l.dayName(5, QLocale::ShortFormat), QString()};
}

ArmedKey DictationPageHost::armed() const
{
    // The callback knows what is really armed. Without it the answer is derived from the key in
    // the settings alone.
    if (m_deps.armedKey)
        return m_deps.armedKey();
    return armedKeyOf(nullptr, m_deps.settings->dictationKey());
}

QString DictationPageHost::keyName() const
{
    // While picking, the keycap follows the chosen key; otherwise it names
    // the key that is armed (empty where the desktop named it).
    if (recording())
        return m_deps.settings->dictationKeyName();
    return armed().keyName();
}

QString DictationPageHost::keyLegend() const
{
    if (recording())
        return QStringLiteral("\u2026");
    const ArmedKey key = armed();
    return key.bound() ? key.label : QStringLiteral("No key");
}

QString DictationPageHost::keyTitle() const
{
    if (recording())
        return QStringLiteral("Press the key to hold");
    return armed().title(true);
}

// The first thing that applies wins: the picker's hint, then a key that is not bound, then typing
// that is unavailable, then drafting that is unavailable, and only when all is well how to finish
// or keep talking.
QString DictationPageHost::keySubtitle() const
{
    if (recording())
        return m_picker.hint().isEmpty() ? QStringLiteral("Alt or Super (either side), or Alt+Space. Esc cancels.")
                                         : m_picker.hint();
    const ArmedKey key = armed();
    if (!key.bound())
        return key.waiting ? key.hint() : key.missing;
    // What keeps words from other applications comes first: it is said
    // here until it is fixed.
    if (const QString typing = m_deps.typingUnavailable ? m_deps.typingUnavailable() : QString(); !typing.isEmpty())
        return typing;
    const QString unavailable = m_deps.draftUnavailable ? m_deps.draftUnavailable() : QString();
    if (!unavailable.isEmpty())
        return unavailable;
    // Tested before the mode, because a desktop shortcut's line also says where to change it.
    if (key.kind == ArmedKey::Kind::desktopShortcut)
        return QStringLiteral("Press it again to finish. ") + DictationShortcut::whereToChange();
    return key.mode == ArmedKey::Mode::toggle ? QStringLiteral("Press it again to finish.")
                                              : QStringLiteral("Press twice to keep talking hands-free.");
}

QString DictationPageHost::keyButton() const
{
    if (recording())
        return QStringLiteral("Cancel");
    // Empty when the armed key cannot be changed here. The recording check comes first, so a
    // running recording can be cancelled in either case.
    return armed().pickable() ? QStringLiteral("Change key") : QString();
}

QString DictationPageHost::readyLabel() const
{
    // Without a phase callback the page counts as idle. Idle, armed and done leave the switch and
    // take their label from the key. There is no default case, so compilers can warn about a phase
    // that is not handled.
    switch (m_deps.phase ? m_deps.phase() : Phase::idle) {
    case Phase::finishing:
    case Phase::drafted:
    case Phase::correcting:
    case Phase::awaitingCloud: return QStringLiteral("Typing");
    case Phase::listening: return QStringLiteral("Listening");
    case Phase::idle:
    case Phase::armed:
    case Phase::done: break;
    }
    return armed().readyLabel();
}

bool DictationPageHost::listening() const
{
    return m_deps.phase && m_deps.phase() == Phase::listening;
}

QMap<QString, qint64> DictationPageHost::yearWords() const
{
    const DictationStore &store = *m_deps.store;
    // The year is optional and must be checked before it is dereferenced. An empty map makes each
    // day read as 0 words.
    if (!store.hasAny() || !store.year())
        return {};
    return store.year()->wordsByDay();
}

QString DictationPageHost::tip(const QString &key) const
{
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    // A day without an entry counts as 0 words. The last field is always false here, so the tip is
    // asked for as for a day other than today.
    return YearGrid::tip({key, date, yearWords().value(key, 0), false}, m_deps.locale);
}

void DictationPageHost::keyButtonClicked()
{
    if (m_picker.recording())
        m_picker.stop();
    else
        startPicker();
}

void DictationPageHost::openSettings()
{
    if (m_deps.navigation)
        m_deps.navigation->openSettings(SettingsTab::dictation);
}

void DictationPageHost::retry()
{
    spawn(m_deps.store->refresh());
}

void DictationPageHost::appear()
{
    if (m_onScreen)
        return;
    // Must be set before keyPickerAsked(), which does nothing while the page is off screen. The
    // check above makes a repeated call harmless to the history's row count and starts no second
    // load.
    m_onScreen = true;
    m_history.pageShown();
    if (m_deps.phase)
        m_lastPhase = m_deps.phase();
    // A request made before the page opened is honoured now.
    keyPickerAsked();
    QPointer<DictationPageHost> self(this);
    QPointer<DictationStore> store(m_deps.store);
    // The pointers are parameters, not captures: parameters are copied into the coroutine's frame,
    // while captures live in the lambda object, which is gone after this statement although the
    // coroutine may still be suspended.
    spawn([](QPointer<DictationPageHost> self, QPointer<DictationStore> store) -> QCoro::Task<> {
        if (self && self->m_deps.loadLocal)
            co_await self->m_deps.loadLocal();
        // Local dictations come first so the page need not wait for the service. The page or the
        // store may have been destroyed during that wait, hence the second check.
        if (self && store)
            co_await store->refresh();
    }(self, store));
}

void DictationPageHost::disappear()
{
    // A half-done key recording never outlives the page.
    m_picker.stop();
    // From here on phaseChanged() and synced() start no loads, and a key picker request waits for
    // the next appear().
    m_onScreen = false;
}

void DictationPageHost::phaseChanged()
{
    const Phase phase = m_deps.phase ? m_deps.phase() : Phase::idle;
    // Only a change into idle or done counts, so listening to done reloads, and so does armed to
    // idle, while the same phase reported twice does not. The comparison must come before
    // m_lastPhase is overwritten.
    const bool ended = phase != m_lastPhase && (phase == Phase::idle || phase == Phase::done);
    m_lastPhase = phase;
    // A finished dictation shows up without asking the service.
    if (m_onScreen && ended && m_deps.loadLocal)
        spawn(m_deps.loadLocal());
    emit changed();
}

void DictationPageHost::synced()
{
    // The service counts a dictation only once it is uploaded: the day's
    // words and the service's list are asked again then, on screen.
    if (m_onScreen)
        spawn(m_deps.store->refresh());
}

void DictationPageHost::keyPickerAsked()
{
    // The request is taken last, after the other tests have passed. Off screen it is therefore
    // left pending, and appear() can still honour it.
    if (!m_onScreen || !m_deps.navigation || !m_deps.navigation->takeKeyPickerRequest())
        return;
    // A recording already under way goes on instead of being started afresh.
    if (!m_picker.recording())
        startPicker();
}

void DictationPageHost::update()
{
    // The models are refilled before the signal, so whoever reacts to `changed` reads the new
    // values.
    rebuild();
    emit changed();
    if (rebuildGrid())
        emit gridChanged();
}

void DictationPageHost::startPicker()
{
    // The callback runs once a key is chosen, which may be after the settings are gone, so it
    // holds a guarded pointer. Storing the key makes the settings announce it, and that refreshes
    // the page.
    m_picker.start([settings = QPointer<Settings>(m_deps.settings)](DictationKey key) {
        if (settings)
            settings->setDictationKey(key);
    });
}

void DictationPageHost::rebuild()
{
    const DictationStore &store = *m_deps.store;
    // Which day counts as today depends on the zone, so the clock is moved to the page's zone
    // first.
    const QDateTime now = m_deps.now().toTimeZone(m_deps.zone);
    const QLocale &locale = m_deps.locale;

    // The first-time look needs a finished load that found nothing. Until then an empty store is
    // not taken for a new user.
    m_figures.setRows(
        DictationFigures::figures(store.stats(), store.streak(), store.loaded() && !store.hasAny(), now, locale));

    const DictationFigures::WeekCard week = DictationFigures::week(store.stats(), now, locale);
    m_weekDetail = week.detail;
    m_weekBars.setRows(week.bars);

    m_apps.setRows(DictationFigures::appRows(DictationFigures::topApps(store.sessions(), now), locale));

    const DictationFigures::WordsCard words = DictationFigures::words(store.terms());
    m_words = {words.detail, words.chips, words.more, words.button};
}

bool DictationPageHost::rebuildGrid()
{
    // The new grid is built in locals and compared with the old one before anything is stored. The
    // return value tells callers whether to emit gridChanged. Before loading, the locals stay
    // empty.
    QList<GridColumn> columns;
    QVariantList foot;
    YearGrid::Fit fit;
    const bool shown = m_deps.store->loaded();
    const bool dim = !m_deps.store->hasAny();
    if (shown) {
        const QMap<QString, qint64> words = yearWords();
        const QList<QList<YearGrid::Day>> all = YearGrid::weeks(m_deps.now().toTimeZone(m_deps.zone).date(), words);
        fit = YearGrid::fit(m_gridWidth, all.size());
        // Keeps the newest weeks that fit: of 53 weeks with room for 20, indexes 33 to 52 remain.
        // The fit must not exceed the number of weeks, or the start would be negative.
        const qsizetype from = all.size() - fit.columns;
        for (qsizetype i = from; i < all.size(); ++i) {
            QList<GridSquare> days;
            for (const YearGrid::Day &day : all.at(i))
                days.append({day.key, YearGrid::fill(day.words, dim), day.today});
            // The label gets the position among the shown columns, so the first visible one is 0
            // however many weeks were cut.
            columns.append({YearGrid::monthLabel(i - from, all.at(i), m_deps.locale), days});
        }
        const qint64 median = m_deps.store->stats() ? m_deps.store->stats()->totals.medianWpm : 0;
        for (const YearGrid::Run &run : YearGrid::foot(words, median, dim, m_deps.locale))
            foot.append(QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("strong"), run.strong}});
    }
    // Has to run before the members are overwritten and `columns` is moved away. The squares need
    // no test of their own, since they are the same days in a flat list.
    const bool same = shown == m_gridShown && dim == m_gridDim && fit == m_fit && columns == m_gridColumns.rows()
                      && foot == m_gridFoot;
    m_gridShown = shown;
    m_gridDim = dim;
    m_fit = fit;
    QList<GridSquare> squares;
    // Flattened column by column, so the days of one week stay next to each other.
    for (const GridColumn &column : columns)
        squares.append(column.days);
    m_gridSquares.setRows(std::move(squares));
    m_gridColumns.setRows(std::move(columns));
    m_gridFoot = std::move(foot);
    QList<QColor> legend;
    // Uses the dim state stored above, so the legend's colours match the squares.
    for (const qint64 words : YearGrid::legend)
        legend.append(YearGrid::fill(words, m_gridDim));
    m_legend.setRows(std::move(legend));
    return !same;
}

} // namespace Velto

#include "moc_DictationPageHost.cpp"
