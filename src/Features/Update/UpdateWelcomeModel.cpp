/*
 * Turns the update store's phase and offered release into the words, progress and step rows of the
 * update welcome, and passes its button presses back to the store. Getters work their answers out
 * from the store at each read, so one signal, changed, covers them all; the store's phase and
 * offer signals feed it. The step rows are the exception: they are a stored list, refilled
 * whenever changed fires. The presses check their own conditions again, whatever the view shows.
 * With no store the getters fall back to plain defaults and the presses do nothing.
 */
#include "Features/Update/UpdateWelcomeModel.h"

#include "Features/Update/UpdateFormat.h"
#include "Features/Update/UpdateStore.h"

namespace Velto {

using Kind = UpdateStore::Phase::Kind;

UpdateWelcomeModel::UpdateWelcomeModel(UpdateStore *store, QString running, Links links, QObject *parent)
    : QObject(parent), m_store(store), m_running(std::move(running)), m_links(std::move(links))
{
    if (store) {
        connect(store, &UpdateStore::phaseChanged, this, &UpdateWelcomeModel::changed);
        connect(store, &UpdateStore::offeredChanged, this, &UpdateWelcomeModel::changed);
    }
    // The steps property is constant, so the view learns of new steps only through this refill.
    // Connected in the constructor, it runs before slots connected to changed later, which then
    // find the rows up to date.
    connect(this, &UpdateWelcomeModel::changed, this, [this] { m_steps.setRows(steps()); });
    m_steps.setRows(steps());
}

void UpdateWelcomeModel::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit changed();
}

std::optional<UpdateFeed::Release> UpdateWelcomeModel::release() const
{
    // The store is held weakly: once it is destroyed, this reads as nothing on offer.
    return m_store ? m_store->offered() : std::nullopt;
}

bool UpdateWelcomeModel::installing() const
{
    return m_store && m_store->phase().installing();
}

UpdateWelcomeModel::Content UpdateWelcomeModel::content() const
{
    if (installing())
        return Content::Installing;
    if (m_store && m_store->phase().kind == Kind::failed)
        return Content::Problem;
    // All that is neither installing nor failed lands here, a missing store included.
    return Content::Offer;
}

QString UpdateWelcomeModel::heading() const
{
    return installing() ? QStringLiteral("INSTALLING") : QStringLiteral("NEW VERSION");
}

QString UpdateWelcomeModel::title() const
{
    const auto r = release();
    return r ? QStringLiteral("Velto ") + r->version : QString();
}

QString UpdateWelcomeModel::ledeFor(qsizetype n)
{
    if (n == 1)
        return QStringLiteral("One thing changed since you last opened Velto.");
    if (n == 0)
        return QStringLiteral("Small fixes since you last opened Velto.");
    static const char *const words[] = {"Two", "Three", "Four", "Five", "Six"};
    // The words cover 2 to 6: 2 takes words[0], "Two", and 6 takes words[4], "Six". 7 is written
    // in digits, as "7 things changed".
    const QString count = n >= 2 && n <= 6 ? QLatin1String(words[n - 2]) : QString::number(n);
    return count + QStringLiteral(" things changed since you last opened Velto.");
}

bool UpdateWelcomeModel::installsItself() const
{
    // True without a store, yet update() still does nothing then, since it checks for the store
    // itself.
    return !m_store || m_store->installsItself();
}

QString UpdateWelcomeModel::downloadPageText() const
{
    return m_store ? m_store->downloadPage().toString() : QString();
}

QString UpdateWelcomeModel::lede() const
{
    // A copy that can't install itself says why, in its own one sentence.
    if (m_store)
        if (const auto why = m_store->cannotInstall())
            return *why;
    const auto r = release();
    // With nothing on offer the count is 0, which gives the "Small fixes" sentence.
    return ledeFor(r ? r->notes.size() : 0);
}

QStringList UpdateWelcomeModel::notes() const
{
    const auto r = release();
    return r ? r->notes : QStringList();
}

bool UpdateWelcomeModel::showsNotNow() const
{
    const auto r = release();
    // Only a critical release takes "Not now" away; with nothing on offer it stays.
    return !(r && r->isCritical());
}

QString UpdateWelcomeModel::size() const
{
    const auto r = release();
    return r ? UpdateFormat::megabytes(r->bytes) : QString();
}

QString UpdateWelcomeModel::footnote() const
{
    // The recording notice replaces the release's details, and does so even with nothing on offer.
    if (m_recording)
        return QStringLiteral("Not while Velto is recording. Stop the recording first.");
    const auto r = release();
    if (!r)
        return {};
    const QString dot = QStringLiteral(" \u00B7 ");
    return AppVersion(r->version, r->build).label() + dot + r->dateLabel() + dot + size();
}

double UpdateWelcomeModel::progress() const
{
    if (!m_store)
        return 0;
    const UpdateStore::Phase phase = m_store->phase();
    switch (phase.kind) {
    // The download fills the first four fifths of the bar: half downloaded, 0.5, shows as 0.4. The
    // phases after it have fixed points above 0.8, so the bar never steps back between them. Any
    // other phase, failed included, reads 0.
    case Kind::downloading: return phase.fraction * 0.8;
    case Kind::verifying: return 0.86;
    case Kind::unpacking: return 0.93;
    case Kind::restarting: return 1.0;
    default: return 0;
    }
}

int UpdateWelcomeModel::currentStep() const
{
    if (!m_store)
        return 0;
    switch (m_store->phase().kind) {
    case Kind::downloading: return 1;
    case Kind::verifying: return 2;
    case Kind::unpacking:
    case Kind::restarting: return 3;
    default: return 0;
    }
}

UpdateWelcomeModel::StepState UpdateWelcomeModel::stepState(int step) const
{
    const int current = currentStep();
    // Steps count from 1. With step 2 current, step 1 is done and 3 and 4 are pending; with 0, no
    // step running, all four are pending.
    return step < current ? StepState::done : step == current ? StepState::current : StepState::pending;
}

QList<UpdateStepRow> UpdateWelcomeModel::steps() const
{
    const auto r = release();
    const QString labels[] = {QStringLiteral("Downloaded, ") + size(), QStringLiteral("Checked the download"),
                              QStringLiteral("Replacing Velto"),
                              QStringLiteral("Starting ") + (r ? r->version : QString())};
    QList<UpdateStepRow> out;
    for (int i = 0; i < 4; ++i)
        out.append(UpdateStepRow{labels[i], int(stepState(i + 1))});
    return out;
}

QString UpdateWelcomeModel::sentence() const
{
    return m_store && m_store->phase().kind == Kind::failed ? m_store->phase().sentence : QString();
}

QString UpdateWelcomeModel::untouched() const
{
    return QStringLiteral("Velto is untouched. You are still on ") + m_running + QLatin1Char('.');
}

void UpdateWelcomeModel::close()
{
    // The cross does nothing during an installation, so the welcome stays open until the phase
    // changes.
    if (m_store && closable())
        m_store->setWelcomeOpen(false);
}

void UpdateWelcomeModel::notNow()
{
    // Dismissing a critical release is refused here too, as is a press that arrives once the offer
    // has given way to an installation or a problem.
    if (m_store && showsNotNow() && content() == Content::Offer)
        m_store->dismiss();
}

void UpdateWelcomeModel::update()
{
    // The store starts an installation only from the available phase.
    if (m_store && !m_recording && content() == Content::Offer && installsItself())
        m_store->install();
}

void UpdateWelcomeModel::leaveProblem()
{
    close();
}

void UpdateWelcomeModel::openDownloadPage()
{
    if (!m_store || !m_links.openPage)
        return;
    // A page that opens clears the note an earlier failed attempt left.
    const QString note = m_links.openPage(m_store->downloadPage())
                             ? QString()
                             : QStringLiteral("No browser opened the page. Copy the link and open it yourself.");
    if (note != m_pageNote) {
        m_pageNote = note;
        emit changed();
    }
}

void UpdateWelcomeModel::copyLink()
{
    if (!m_store || !m_links.copyText)
        return;
    m_links.copyText(m_store->downloadPage().toString());
    // The flag is never set back, so a second press copies the address again but has nothing new
    // to announce.
    if (!m_linkCopied) {
        m_linkCopied = true;
        emit changed();
    }
}

void UpdateWelcomeModel::tryAgain()
{
    if (!m_store)
        return;
    // Leaving the failed phase comes first, which brings the offer back. Set after the check, idle
    // would overwrite any phase the check had already entered.
    m_store->setPhase(UpdateStore::Phase::idle());
    m_store->checkNow();
}

} // namespace Velto

#include "moc_UpdateWelcomeModel.cpp"
