/*
 * Keeps the user's Spotter modes in memory and mirrors them to the user defaults, the list as JSON
 * and the selected id as a plain string. The constructor loads both; add(), update(), remove() and
 * resetTemplates() change the list, notify of the change, then write the list whole through
 * save(). The selection takes its own path, because setSelectedID() stores the id itself. The list
 * has to stay non-empty, since selected() and selectFirstUnlessPresent() take its first mode
 * without checking.
 */
#include "Features/Spotter/SpotterModes.h"

#include "Core/Json/JsonDecode.h"
#include "Models/TextUnits.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace Velto {

namespace {

const QString kModesKey = QStringLiteral("cueModes");
const QString kSelectedKey = QStringLiteral("cueModeID");
// Has to match the id of a template, so that a first start with nothing stored finds its selection
// in the list.
const QString kGeneral = QStringLiteral("general");

SpotterMode builtIn(const char *id, const char *name, bool useScreen, const char *prompt)
{
    return SpotterMode{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(prompt), useScreen, {}, true};
}

} // namespace

QList<SpotterModeChipRow> modeChipRows(const SpotterModeStore *store)
{
    QList<SpotterModeChipRow> out;
    if (!store)
        return out;
    // The lit chip is found by id alone: when the selected id names no mode, no chip is lit,
    // although selected() then answers with the first mode.
    for (const SpotterMode &mode : store->modes())
        out << SpotterModeChipRow{mode.id, mode.name, mode.id == store->selectedID()};
    return out;
}

SpotterModeChips::SpotterModeChips()
    : RowsModel<SpotterModeChipRow>({
        {"modeId", [](const SpotterModeChipRow &r) { return QVariant(r.modeId); }},
        {"name", [](const SpotterModeChipRow &r) { return QVariant(r.name); }},
        {"selected", [](const SpotterModeChipRow &r) { return QVariant(r.selected); }},
    })
{
}

SpotterMode SpotterMode::fromJson(const QJsonObject &o)
{
    // The values are matched to the fields by position, so their order has to follow the struct's.
    // Swapping two strings, such as name and prompt, would still compile.
    return SpotterMode{
        Json::required<QString>(o, QStringLiteral("id")),     Json::required<QString>(o, QStringLiteral("name")),
        Json::required<QString>(o, QStringLiteral("prompt")), Json::required<bool>(o, QStringLiteral("useScreen")),
        Json::required<QString>(o, QStringLiteral("notes")),  Json::required<bool>(o, QStringLiteral("builtIn"))};
}

Json::OrderedObject SpotterMode::toJson() const
{
    Json::OrderedObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("prompt"), prompt);
    o.insert(QStringLiteral("useScreen"), useScreen);
    o.insert(QStringLiteral("notes"), notes);
    o.insert(QStringLiteral("builtIn"), builtIn);
    return o;
}

QList<SpotterMode> SpotterModeStore::templates()
{
    // The ids are stored with the user's list and selection, so changing one orphans a saved
    // selection. New wording here reaches a user with a stored list only through resetTemplates(),
    // because the constructor prefers that list. General comes first, which makes it the fallback
    // after a reset.
    return {
        builtIn("general", "General", true,
                "Help with whatever is on my screen or in my conversation. Be brief and direct."),
        builtIn("meeting", "Meeting", true,
                "I am in a meeting. Answer questions put to me, suggest what to say next, and keep track of decisions "
                "and action items. Keep answers short enough to say out loud."),
        builtIn("sales", "Sales", true,
                "I am on a sales call. Help me handle objections, answer product and pricing questions from my notes, "
                "and suggest the next question that moves the deal forward. Never invent numbers."),
        builtIn("support", "Support", true,
                "I am helping a customer. Find the likely cause of their problem, give me clear steps to walk them "
                "through, and suggest what to check next."),
        builtIn("lecture", "Lecture", true,
                "I am in a lecture or class. Explain terms and ideas as they come up, in plain words, and point out "
                "what is likely to matter later."),
        builtIn("interview-prep", "Interview prep", true,
                "Help me prepare for an interview. Using my notes, such as my resume and the job description, suggest "
                "strong answers to the questions I am practising, with concrete examples from my experience. Point "
                "out gaps I should be ready for."),
        builtIn("mock-interview", "Mock interview", false,
                "Run a mock interview for practice. Ask me one interview question at a time, based on my notes. When "
                "I answer, give short, honest feedback on what worked and what to improve, then ask the next "
                "question."),
    };
}

SpotterModeStore::SpotterModeStore(Platform::UserDefaults *store, QObject *parent) : QObject(parent), m_store(store)
{
    if (const std::optional<QByteArray> data = m_store->dataValue(kModesKey)) {
        try {
            m_modes = Json::decode<QList<SpotterMode>>(*data);
        } catch (const Json::DecodingError &) {
            // A list this build cannot read gives way to the templates; the
            // next save writes over it.
            m_modes.clear();
        }
    }
    if (m_modes.isEmpty())
        m_modes = templates();
    // Only the id is read here, and it may name a mode that is gone. The check that follows needs
    // the list already filled, and it stores the replacement id if it has to pick one.
    m_selectedID = m_store->stringValue(kSelectedKey).value_or(kGeneral);
    selectFirstUnlessPresent();
}

void SpotterModeStore::setModes(const QList<SpotterMode> &modes)
{
    // Refusing an empty list here keeps the first mode available to selected(). The selection is
    // not checked, so a caller that drops modes follows up with selectFirstUnlessPresent(), as
    // resetTemplates() does.
    if (modes.isEmpty() || modes == m_modes)
        return;
    m_modes = modes;
    emit modesChanged();
}

void SpotterModeStore::setSelectedID(const QString &id)
{
    // The write comes before the comparison, so an id that was only assumed at start, such as the
    // default "general", is stored once it is chosen, even though nobody is notified.
    m_store->set(kSelectedKey, id);
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

SpotterMode SpotterModeStore::selected() const
{
    const auto it =
        std::find_if(m_modes.cbegin(), m_modes.cend(), [&](const SpotterMode &m) { return m.id == m_selectedID; });
    return it != m_modes.cend() ? *it : m_modes.first();
}

SpotterMode SpotterModeStore::add()
{
    SpotterMode mode{
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("New mode"), {}, true, {}, false};
    // The mode joins the list before it is selected, so whoever hears selectedIDChanged already
    // finds it there.
    m_modes.append(mode);
    emit modesChanged();
    setSelectedID(mode.id);
    save();
    return mode;
}

void SpotterModeStore::update(const SpotterMode &mode)
{
    const auto it = std::find_if(m_modes.begin(), m_modes.end(), [&](const SpotterMode &m) { return m.id == mode.id; });
    if (it == m_modes.end())
        return;
    SpotterMode kept = mode;
    // The notes are cut before the comparison, so text typed beyond the limit does not count as a
    // change: with 6000 characters kept, a 6001st at the end gives an equal mode and no signal.
    // The limit counts graphemes, so an accented letter or emoji is not split.
    kept.notes = TextUnits::graphemePrefix(mode.notes, notesLimit);
    if (*it != kept) {
        *it = kept;
        emit modesChanged();
    }
    // An editor updates on every keystroke: the file is written once the
    // typing pauses.
    save(true);
}

void SpotterModeStore::remove(const QString &id)
{
    const auto it = std::find_if(m_modes.cbegin(), m_modes.cend(), [&](const SpotterMode &m) { return m.id == id; });
    if (it == m_modes.cend() || it->builtIn)
        return;
    // The removal is tried on a copy, so a refusal leaves the real list untouched and nobody is
    // notified. Every entry with this id goes, not just the one found above.
    QList<SpotterMode> rest = m_modes;
    rest.removeIf([&](const SpotterMode &m) { return m.id == id; });
    // A list without modes would leave nothing to select or ask with.
    if (rest.isEmpty())
        return;
    m_modes = rest;
    emit modesChanged();
    // Until this runs, listeners to modesChanged still see the removed id as selected, and
    // selected() gives them the first mode. The id is compared only after the signal, so a
    // selection that a listener has moved meanwhile is kept.
    if (m_selectedID == id)
        setSelectedID(m_modes.first().id);
    save();
}

void SpotterModeStore::resetTemplates()
{
    // Built-in modes are replaced, so edits to them are lost, while the user's own keep their
    // order behind the templates. An edited General plus two own modes gives 7 + 2 = 9 entries.
    QList<SpotterMode> next = templates();
    for (const SpotterMode &m : std::as_const(m_modes))
        if (!m.builtIn)
            next.append(m);
    setModes(next);
    selectFirstUnlessPresent();
    save();
}

void SpotterModeStore::save(bool soon)
{
    // The whole list is written each time, so a delayed write and an immediate one both carry
    // every mode as it stands at the call.
    Json::OrderedArray list;
    for (const SpotterMode &m : std::as_const(m_modes))
        list.append(m.toJson());
    if (soon)
        m_store->setSoon(kModesKey, list.toJson());
    else
        m_store->set(kModesKey, list.toJson());
}

void SpotterModeStore::selectFirstUnlessPresent()
{
    const bool present =
        std::any_of(m_modes.cbegin(), m_modes.cend(), [&](const SpotterMode &m) { return m.id == m_selectedID; });
    if (!present)
        setSelectedID(m_modes.first().id);
}

} // namespace Velto

#include "moc_SpotterModes.cpp"
