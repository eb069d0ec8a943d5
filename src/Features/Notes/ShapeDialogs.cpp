/*
 * Turns the shape catalogue and a note's summary versions into the rows two dialogs draw, and
 * passes their presses on to the ShapesStore. The free functions build cards, rows and labels from
 * what they are handed; ShapeSwitcher and SummaryVersions feed them from the store and forward its
 * signals as changed(). Loads and version edits are spawned without being awaited, so the dialogs
 * follow the store's signals rather than a result. SummaryVersions also keeps a row model, which
 * it refills on every changed().
 */
#include "Features/Notes/ShapeDialogs.h"

#include "Core/Async/Tasks.h"
#include "Models/TextUnits.h"

namespace Velto::ShapeDialogs {

namespace {

Card cardOf(const ShapeMeta &shape, const QSet<QString> &readyRefs, const QString &activeRef,
            const std::optional<QString> &streamingRef)
{
    Card c;
    c.ref = shape.ref;
    c.name = shape.name;
    c.symbol = Shapes::symbol(shape.icon);
    c.outline = shape.outline();
    c.active = shape.ref == activeRef;
    // The Brief is always at hand, so it counts as saved.
    c.saved = shape.ref == Shapes::brief().ref || readyRefs.contains(shape.ref);
    // Without a running stream there is no ref to match, so no card is marked.
    c.generating = streamingRef && shape.ref == *streamingRef;
    return c;
}

QVariantMap cardMap(const Card &c)
{
    return {{QStringLiteral("ref"), c.ref},
            {QStringLiteral("name"), c.name},
            {QStringLiteral("symbol"), c.symbol},
            {QStringLiteral("outline"), c.outline},
            {QStringLiteral("active"), c.active},
            {QStringLiteral("saved"), c.saved},
            {QStringLiteral("generating"), c.generating}};
}

} // namespace

QList<Group> groups(const Catalogue &catalogue, const QSet<QString> &readyRefs, const QString &activeRef,
                    const std::optional<QString> &streamingRef)
{
    const auto group = [&](const QString &title, const QList<ShapeMeta> &shapes) {
        Group g{title, {}};
        for (const ShapeMeta &shape : shapes)
            g.cards << cardOf(shape, readyRefs, activeRef, streamingRef);
        return g;
    };
    QList<Group> out;
    // Groups without shapes are left out, so no heading stands alone.
    if (!catalogue.recents.isEmpty())
        out << group(QStringLiteral("Recent"), catalogue.recents);
    // The Brief goes in front of the built-ins, so this group always has a card and first() below
    // is the Brief's.
    QList<ShapeMeta> shapes{Shapes::brief()};
    shapes << catalogue.builtins;
    Group main = group(QStringLiteral("Shapes"), shapes);
    // The Brief is never written anew, so its card never shows the orb.
    main.cards.first().generating = false;
    out << main;
    // The library and each of its two lists may be absent, and an absent list is treated like an
    // empty one. A library with only personal shapes adds "My shapes" and no "Workspace shapes".
    if (catalogue.library) {
        const QList<ShapeMeta> workspace = catalogue.library->workspace.value_or(QList<ShapeMeta>());
        if (!workspace.isEmpty())
            out << group(QStringLiteral("Workspace shapes"), workspace);
        const QList<ShapeMeta> personal = catalogue.library->personal.value_or(QList<ShapeMeta>());
        if (!personal.isEmpty())
            out << group(QStringLiteral("My shapes"), personal);
    }
    return out;
}

VersionRow versionRow(const SummaryVersion &v, const std::optional<QString> &activeId,
                      const DateLabels::Context &context)
{
    VersionRow r;
    r.id = v.id;
    // An empty label counts as none, so such a version is titled by its shape.
    r.title = v.label && !v.label->isEmpty() ? *v.label : v.shapeName;
    r.detail = v.detail(context);
    r.symbol = Shapes::symbol(v.shapeIcon);
    r.active = activeId && *activeId == v.id;
    const bool ready = v.status == QStringLiteral("ready");
    const bool generating = v.status == QStringLiteral("generating");
    const bool failed = v.status == QStringLiteral("failed");
    // A generating version shows as working and has no tools; a failed one is dimmed and has tools
    // but no rename; a ready one can be pressed and renamed. press(), togglePin() and rename()
    // test the same statuses again, so a change here has to be made there too.
    r.working = generating;
    r.pressable = ready;
    r.toolsShown = !generating;
    r.pinned = v.pinned;
    r.pinSymbol = v.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
    r.pinTip = v.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
    r.renameShown = !generating && !failed;
    r.opacity = failed ? 0.7 : 1.0;
    return r;
}

QString cutLabel(const QString &draft)
{
    // Counted in graphemes, so a letter with a combining accent or a composed emoji at the limit
    // is not split.
    return TextUnits::graphemePrefix(draft, 80);
}

} // namespace Velto::ShapeDialogs

namespace Velto {

using namespace ShapeDialogs;

ShapeSwitcher::ShapeSwitcher(ShapesStore *store, QString noteId, Actions actions, QObject *parent)
    : QObject(parent), m_store(store), m_noteId(std::move(noteId)), m_actions(std::move(actions))
{
    // Without a store the switcher still lists the built-in shapes; it just has nothing to follow.
    if (!store)
        return;
    // The cards depend on the catalogue, on the running stream and on which shapes are ready for
    // the note, so all three signals have to cause a redraw.
    connect(store, &ShapesStore::changed, this, &ShapeSwitcher::changed);
    connect(store, &ShapesStore::streamsChanged, this, &ShapeSwitcher::changed);
    connect(store, &ShapesStore::versionsChanged, this, &ShapeSwitcher::changed);
}

void ShapeSwitcher::setActiveRef(const QString &ref)
{
    // Setting the ref it already has emits nothing, which spares the view a redraw.
    if (m_activeRef == ref)
        return;
    m_activeRef = ref;
    emit changed();
}

std::optional<QString> ShapeSwitcher::streamingRef() const
{
    // Looked up for this note, so a shape being written for another note marks no card here.
    const auto stream = m_store ? m_store->stream(m_noteId) : std::nullopt;
    return stream ? std::optional<QString>(stream->shape.ref) : std::nullopt;
}

QList<Group> ShapeSwitcher::groups() const
{
    Catalogue catalogue;
    QSet<QString> ready;
    if (m_store) {
        catalogue = {m_store->recents(), m_store->builtins(), m_store->library()};
        ready = m_store->readyRefs(m_noteId);
    } else {
        // With no store there are no recents, library or ready refs: one "Shapes" group is left,
        // in which only the Brief counts as saved.
        catalogue.builtins = Shapes::builtins();
    }
    return ShapeDialogs::groups(catalogue, ready, m_activeRef, streamingRef());
}

QVariantList ShapeSwitcher::groupsValue() const
{
    QVariantList out;
    for (const Group &g : groups()) {
        QVariantList cards;
        for (const Card &c : g.cards)
            cards << cardMap(c);
        out << QVariantMap{{QStringLiteral("title"), g.title}, {QStringLiteral("cards"), cards}};
    }
    return out;
}

void ShapeSwitcher::appear()
{
    if (!m_store)
        return;
    // The store and id are parameters, not captures: a coroutine copies its parameters into its
    // own frame, whereas captures would go with the temporary lambda at the end of this statement.
    spawn([](QPointer<ShapesStore> store, QString noteId) -> QCoro::Task<> {
        co_await store->loadLibrary();
        // The store may have been destroyed while the library loaded, so it is tested before the
        // second request.
        if (store)
            co_await store->loadVersions(noteId);
    }(m_store, m_noteId));
}

void ShapeSwitcher::pick(const QString &ref)
{
    // Pressing the shape that is being written does nothing and leaves the dialog open. With no
    // stream the left side is empty and equals no ref.
    if (streamingRef() == ref)
        return;
    if (m_store)
        m_store->apply(ref, m_noteId, false);
    close();
}

void ShapeSwitcher::regenerate()
{
    if (!regenerateShown())
        return;
    // The same call as in pick(), but for the active shape and with the last argument true.
    if (m_store)
        m_store->apply(m_activeRef, m_noteId, true);
    close();
}

void ShapeSwitcher::openVersions()
{
    if (m_actions.versions)
        m_actions.versions();
}

void ShapeSwitcher::close()
{
    if (m_actions.close)
        m_actions.close();
}

SummaryVersions::SummaryVersions(ShapesStore *store, QString noteId, std::function<void()> close, QObject *parent)
    : QObject(parent), m_store(store), m_noteId(std::move(noteId)), m_close(std::move(close))
{
    // Connected before anyone outside can connect, so the rows are already rebuilt when the view's
    // own handlers of changed() run.
    connect(this, &SummaryVersions::changed, this, [this] { m_rows.setRows(panelRows()); });
    // Filled once by hand, since no signal has been emitted yet and the store may already hold
    // versions.
    m_rows.setRows(panelRows());
    if (!store)
        return;
    connect(store, &ShapesStore::versionsChanged, this, &SummaryVersions::changed);
}

void SummaryVersions::setActiveId(const std::optional<QString> &id)
{
    if (m_activeId == id)
        return;
    m_activeId = id;
    emit changed();
}

bool SummaryVersions::loading() const
{
    // A reload of versions already held is not "loading".
    return m_store && m_store->versionsLoading().contains(m_noteId) && !m_store->versions(m_noteId);
}

QList<SummaryVersion> SummaryVersions::items() const
{
    const auto held = m_store ? m_store->versions(m_noteId) : std::nullopt;
    // Versions not yet held and a list without any look alike here; while a load runs, loading()
    // tells them apart.
    return held ? held->items : QList<SummaryVersion>();
}

std::optional<SummaryVersion> SummaryVersions::find(const QString &id) const
{
    for (const SummaryVersion &v : items())
        if (v.id == id)
            return v;
    return std::nullopt;
}

QList<VersionRow> SummaryVersions::rows() const
{
    QList<VersionRow> out;
    for (const SummaryVersion &v : items())
        out << versionRow(v, m_activeId);
    return out;
}

QList<SummaryVersions::PanelRow> SummaryVersions::panelRows() const
{
    QList<PanelRow> out;
    const QList<SummaryVersion> versions = items();
    for (const SummaryVersion &v : versions) {
        const VersionRow r = versionRow(v, m_activeId);
        // The shape's name goes along because the row's title may be the user's label. m_editing
        // is compared as an optional, so outside an edit no row matches.
        out << PanelRow{r, m_editing == r.id, v.shapeName};
    }
    return out;
}

void SummaryVersions::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    // A signal of its own: changed() would rebuild every row on each typed character.
    emit draftChanged();
}

void SummaryVersions::appear()
{
    if (m_store)
        spawn(m_store->loadVersions(m_noteId));
}

void SummaryVersions::pressBrief()
{
    // No id stands for the Brief, which is not among the listed versions.
    if (m_store)
        spawn(m_store->activate(m_noteId, std::nullopt));
}

void SummaryVersions::press(const QString &id)
{
    const auto v = find(id);
    // An unknown id, a version that is not ready and the one already active are ignored.
    // m_activeId is not changed here; it moves only through setActiveId().
    if (!m_store || !v || v->status != QStringLiteral("ready") || m_activeId == id)
        return;
    spawn(m_store->activate(m_noteId, id));
}

void SummaryVersions::togglePin(const QString &id)
{
    const auto v = find(id);
    // A failed version can still be pinned, as its row shows the tools.
    if (m_store && v && v->status != QStringLiteral("generating"))
        spawn(m_store->togglePin(*v, m_noteId));
}

void SummaryVersions::rename(const QString &id)
{
    const auto v = find(id);
    if (!v || v->status == QStringLiteral("generating") || v->status == QStringLiteral("failed"))
        return;
    m_editing = id;
    // Starts from the label alone, empty when there is none, and replaces whatever an earlier edit
    // left in the draft.
    setDraft(v->label.value_or(QString()));
    emit changed();
}

void SummaryVersions::save()
{
    if (!m_editing)
        return;
    // Looked up before m_editing is cleared, since that holds the id. If the version has gone
    // meanwhile, the edit ends and nothing is sent.
    const auto v = find(*m_editing);
    const QString label = cutLabel(m_draft);
    // The row leaves its editing state at once, without waiting for the store. A cleared draft is
    // sent as an empty label, which versionRow() titles with the shape's name.
    m_editing.reset();
    emit changed();
    if (m_store && v)
        spawn(m_store->rename(*v, m_noteId, label));
}

void SummaryVersions::cancelEdit()
{
    if (!m_editing)
        return;
    // The draft keeps its text; the next rename() overwrites it.
    m_editing.reset();
    emit changed();
}

void SummaryVersions::close()
{
    if (m_close)
        m_close();
}

} // namespace Velto

#include "moc_ShapeDialogs.cpp"
