/*
 * Flattens the command store's groups, selection and note details into plain maps that the
 * palette's views can draw. Attaching a store connects its change signals, and those of its
 * capture and notes stores, to one rebuild that reads everything again and announces only what
 * differs. Rows and preview are compared and announced separately, so a note's detail arriving can
 * refresh the preview while the list stays put. The status line skips the rebuild and is read
 * straight from the store's notice.
 */
#include "CommandPaletteModel.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Command/CommandStore.h"
#include "Features/Command/CommandText.h"
#include "Features/Notes/NotesStore.h"
#include "Models/DateLabels.h"
#include "Models/NoteDetail.h"

namespace Velto {

namespace {

// Positions are UTF-16 offsets into `text` exactly as passed, so callers must pass the very string
// they show. "Café" with the word "cafe" gives one run, start 0 and length 4.
QVariantList runsOf(const QString &text, const QStringList &words)
{
    QVariantList out;
    for (const HighlightRun &r : CommandText::highlighted(text, words))
        out << QVariantMap{{QStringLiteral("start"), r.start}, {QStringLiteral("length"), r.length}};
    return out;
}

QString tileStyle(const CommandItem &item)
{
    if (const CommandAction *a = item.action())
        return a->live ? QStringLiteral("live") : QStringLiteral("action");
    // Whatever is neither an action nor a setting is styled as a dictation; notes don't get here,
    // because putTile gives them a tile of their own.
    return item.setting() ? QStringLiteral("setting") : QStringLiteral("dictation");
}

QString symbolOf(const CommandItem &item)
{
    if (const CommandAction *a = item.action())
        return a->symbol;
    if (const CommandSetting *s = item.setting())
        return s->symbol;
    return QStringLiteral("mic.fill");
}

void putTile(QVariantMap &map, const CommandItem &item)
{
    // The keys depend on `tileKind`: "app" and "platform" tiles carry a platform and an app id,
    // while "command" tiles carry a symbol and a style. Rows and previews both go through here, so
    // an item has the same tile in both.
    if (const CommandNote *n = item.note()) {
        map[QStringLiteral("tileKind")] = n->tile.kind == TileSource::Kind::app ? QStringLiteral("app")
                                                                                : QStringLiteral("platform");
        map[QStringLiteral("tilePlatform")] = rawValue(n->tile.platform);
        map[QStringLiteral("tileApp")] = n->tile.appId;
    } else {
        map[QStringLiteral("tileKind")] = QStringLiteral("command");
        map[QStringLiteral("symbol")] = symbolOf(item);
        map[QStringLiteral("tileStyle")] = tileStyle(item);
    }
}

QString startLabel(const DictationSession &s, const DateLabels::Context &dates)
{
    // `startedAt` counts milliseconds since the epoch. Day and clock are made from the same
    // instant and the same context, so the two halves of the label agree.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(s.startedAt, Qt::UTC);
    return DateLabels::dayLabel(at, dates) + u' ' + DateLabels::clockLabel(at, dates);
}

} // namespace

CommandPaletteModel::CommandPaletteModel(QObject *parent) : QObject(parent)
{
    m_hints.setRows(hints());
}

QObject *CommandPaletteModel::storeObject() const
{
    return m_store;
}

void CommandPaletteModel::setStoreObject(QObject *store)
{
    // An object of another type casts to null, which detaches the current store just as passing
    // null does.
    setStore(qobject_cast<CommandStore *>(store));
}

void CommandPaletteModel::setStore(CommandStore *store)
{
    if (m_store == store)
        return;
    // The old connections go first. They include the old store's capture and notes objects, which
    // may live on and would otherwise keep triggering rebuilds here.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_store = store;
    if (store) {
        const auto changed = [this] { rebuild(); };
        m_connections << connect(store, &CommandStore::itemsChanged, this, changed)
                      << connect(store, &CommandStore::searchingChanged, this, changed)
                      << connect(store, &CommandStore::noticeChanged, this, &CommandPaletteModel::statusChanged);
        // The dependencies are read once, at this point. The store needs its capture and notes
        // stores set before it is attached for their signals to be followed.
        const CommandStore::Deps &deps = store->deps();
        if (CaptureStore *capture = deps.capture)
            m_connections << connect(capture, &CaptureStore::elapsedSecondsChanged, this, changed);
        if (NotesStore *notes = deps.notes)
            m_connections << connect(notes, &NotesStore::detailLoadingChanged, this, changed)
                          << connect(notes, &NotesStore::detailErrorsChanged, this, changed);
    }
    emit storeChanged();
    emit statusChanged();
    // Runs last, so a handler of storeChanged still sees the rows of the previous store;
    // rowsChanged follows if they differ.
    rebuild();
}

QString CommandPaletteModel::idleStatus()
{
    return QStringLiteral("The right side is the thing itself, so most searches end here.");
}

QString CommandPaletteModel::status() const
{
    // Without a store or a notice the idle sentence shows, so the status line is not left blank
    // for lack of a notice.
    const std::optional<QString> notice = m_store ? m_store->notice() : std::nullopt;
    return notice.value_or(idleStatus());
}

QList<CommandPaletteModel::Hint> CommandPaletteModel::hints()
{
    return {{QStringLiteral("↑↓"), QStringLiteral("Move")},
            {QStringLiteral("↩"), QStringLiteral("Open")},
            {CommandKeys::copy(), QStringLiteral("Copy")}};
}

int CommandPaletteModel::bodyHeight(int availableHeight) const
{
    return CommandText::bodyHeight(availableHeight);
}

void CommandPaletteModel::rebuild()
{
    QVariantList rows;
    QVariantMap preview{{QStringLiteral("kind"), QStringLiteral("none")}};
    QString selectedId;
    // Without a store the fresh values stay as they are: no rows, no selection and a preview of
    // kind "none". Detaching therefore clears the palette through the same comparison as any other
    // change.
    if (m_store) {
        const QStringList words = CommandItems::words(m_store->query());
        const QList<CommandGroup> groups = m_store->groups();
        const std::optional<CommandItem> selected = m_store->selected();
        selectedId = selected ? selected->id() : QString();
        const QList<CommandShortcut> keys =
            CommandItems::shortcutsMatching(CommandItems::shortcuts(m_store->state().dictationKey), words);
        // Says "nothing" only once the answer is final: words were typed, neither an item nor a
        // shortcut matches, and no search is running. Without the last test the row would flash up
        // while the service is still looking.
        if (groups.isEmpty() && keys.isEmpty() && !words.isEmpty() && !m_store->searching()) {
            QString trimmed = m_store->query();
            // Only spaces and tabs at the ends are cut, and inner ones stay: a query of two
            // spaces, "plan b" and a tab is quoted as "plan b".
            while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
                trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
                trimmed.chop(1);
            rows << QVariantMap{{QStringLiteral("type"), QStringLiteral("nothing")},
                                {QStringLiteral("title"), QStringLiteral("Nothing for \"%1\"").arg(trimmed)},
                                {QStringLiteral("text"),
                                 QStringLiteral("Try a word someone said, a person, or an app you typed into.")}};
        }
        for (const CommandGroup &group : groups) {
            rows << QVariantMap{{QStringLiteral("type"), QStringLiteral("header")},
                                {QStringLiteral("title"), group.label}};
            // The search error sits right under the header of the notes group. The group is found
            // by its label, so this text has to stay equal to the label the groups are built with.
            if (group.label == QStringLiteral("Notes") && m_store->searchErrorValue())
                rows << QVariantMap{{QStringLiteral("type"), QStringLiteral("error")},
                                    {QStringLiteral("title"), *m_store->searchErrorValue()}};
            // The selection is matched by id and not by position, because headers and error rows
            // shift the positions in this flat list.
            for (const CommandItem &item : group.items)
                rows << rowOf(item, words, item.id() == selectedId);
        }
        // Every shortcut with its keys, after what can be run.
        if (!keys.isEmpty()) {
            rows << QVariantMap{{QStringLiteral("type"), QStringLiteral("header")},
                                {QStringLiteral("title"), QStringLiteral("Keyboard shortcuts")}};
            // Shortcut rows have no id and no selected flag; they are there to be read, not run.
            for (const CommandShortcut &s : keys)
                rows << QVariantMap{{QStringLiteral("type"), QStringLiteral("shortcut")},
                                    {QStringLiteral("title"), s.what},
                                    {QStringLiteral("key"), s.keys}};
        }
        if (selected)
            preview = previewOf(*selected, words);
    }
    // Rows are compared by value, down to their highlight runs. The new values are stored before
    // the signal goes out, so a handler that reads them back gets the new list.
    const bool rowsMoved = rows != m_rows || selectedId != m_selectedId;
    m_rows = rows;
    m_selectedId = selectedId;
    if (rowsMoved)
        emit rowsChanged();
    // The preview is replaced after rowsChanged has gone out, so a handler of that signal still
    // reads the old preview.
    if (preview != m_preview) {
        m_preview = preview;
        emit previewChanged();
    }
}

QVariantMap CommandPaletteModel::rowOf(const CommandItem &item, const QStringList &words, bool selected) const
{
    QVariantMap row{{QStringLiteral("type"), QStringLiteral("item")},
                    {QStringLiteral("id"), item.id()},
                    {QStringLiteral("selected"), selected}};
    putTile(row, item);
    QString title;
    QString subtitle;
    QVariantList subtitleRuns;
    QString stopClock;
    QString trailing = QStringLiteral("none");
    QString trailingText;
    bool toggleOn = false;
    const DateLabels::Context dates = m_store->state().dates;
    if (const CommandNote *n = item.note()) {
        title = n->title;
        subtitle = CommandText::noteLine(*n, words, m_store->matchedLine(*n));
        // Runs are computed on the line that was chosen, since a bullet, the snippet or a
        // transcript line each has positions of its own.
        subtitleRuns = runsOf(subtitle, words);
        if (const std::optional<QString> when = n->when(dates)) {
            trailing = QStringLiteral("text");
            trailingText = *when;
        }
    } else if (const DictationSession *d = item.dictation()) {
        title = CommandText::dictationTitle(*d);
        const CommandText::TypedInto typed = CommandText::typedInto(*d);
        // The three pieces let a view set the app's name apart; the joined `subtitle` below holds
        // the same text in one string. A dictation's subtitle gets no highlight runs.
        row[QStringLiteral("subtitleLead")] = typed.lead;
        row[QStringLiteral("subtitleApp")] = typed.app;
        row[QStringLiteral("subtitleTail")] = typed.tail;
        subtitle = typed.lead + typed.app + typed.tail;
        trailing = QStringLiteral("text");
        trailingText = startLabel(*d, dates);
    } else if (const CommandAction *a = item.action()) {
        title = a->label;
        subtitle = a->subtitle.value_or(QString());
        subtitleRuns = runsOf(subtitle, words);
        const CaptureStore *capture = m_store->deps().capture;
        // Filled only while a recording is active. Seconds are widened to 64 bits before the
        // multiplication and passed on as milliseconds, so 75 becomes 75000.
        if (a->kind == CommandActionKind::stopRecording && capture && capture->active())
            stopClock = RecordingFiles::clock(qint64(capture->elapsedSeconds()) * 1000);
        // Tests whether the action has a switch at all, not whether it is on, so a switch that is
        // off still shows. An action with both a switch and a keycap shows the switch.
        if (a->toggle) {
            trailing = QStringLiteral("switch");
            toggleOn = *a->toggle;
        } else if (a->keycap) {
            trailing = QStringLiteral("cap");
            trailingText = *a->keycap;
        }
    } else if (const CommandSetting *s = item.setting()) {
        title = s->label;
        subtitle = s->value;
        subtitleRuns = runsOf(subtitle, words);
        trailing = QStringLiteral("text");
        trailingText = QStringLiteral("Settings");
    }
    // Comes after the branches on purpose: on the selected row the verb takes the place of
    // whatever the item would have shown at its end, be it a date, a keycap or a switch.
    if (selected) {
        trailing = QStringLiteral("verb");
        trailingText = item.verb() + QStringLiteral(" ↩");
    }
    // These keys are set for every kind of item, empty where they don't apply, so a view can read
    // them without checking the kind first.
    row[QStringLiteral("title")] = title;
    row[QStringLiteral("titleRuns")] = runsOf(title, words);
    row[QStringLiteral("stopClock")] = stopClock;
    row[QStringLiteral("subtitle")] = subtitle;
    row[QStringLiteral("subtitleRuns")] = subtitleRuns;
    row[QStringLiteral("trailing")] = trailing;
    row[QStringLiteral("trailingText")] = trailingText;
    row[QStringLiteral("toggleOn")] = toggleOn;
    return row;
}

QVariantMap CommandPaletteModel::previewOf(const CommandItem &item, const QStringList &words) const
{
    QVariantMap p{{QStringLiteral("id"), item.id()}};
    putTile(p, item);
    const DateLabels::Context dates = m_store->state().dates;
    if (const CommandNote *n = item.note()) {
        p[QStringLiteral("kind")] = QStringLiteral("note");
        p[QStringLiteral("title")] = n->title;
        p[QStringLiteral("titleRuns")] = runsOf(n->title, words);
        p[QStringLiteral("meta")] = CommandText::metaParts(*n, dates);
        const NotesStore *notes = m_store->deps().notes;
        // With no notes store there is no detail, no loading and no error, and the summary falls
        // back to what the note itself carries.
        const std::optional<NoteDetail> detail = notes ? notes->detail(n->id) : std::nullopt;
        const bool loading = notes && notes->isDetailLoading(n->id);
        const std::optional<QString> error = notes && notes->detailErrors().contains(n->id)
                                                 ? std::optional(notes->detailErrors().value(n->id))
                                                 : std::nullopt;
        const CommandText::Summary summary = CommandText::summary(*n, detail, loading, error);
        // Indexed by the value of Summary::Kind, so the names must keep the order of that enum:
        // `lines` is 0 and `nothing` is 5. A kind added to the enum needs its name here at the
        // same place, or the lookup reads the wrong entry or runs past the end.
        static const char *const kinds[] = {"lines", "text", "fetching", "error", "status", "nothing"};
        p[QStringLiteral("summaryKind")] = QString::fromLatin1(kinds[int(summary.kind)]);
        QVariantList lines;
        for (const QString &line : summary.lines)
            lines << QVariantMap{{QStringLiteral("text"), line}, {QStringLiteral("runs"), runsOf(line, words)}};
        p[QStringLiteral("summaryLines")] = lines;
        p[QStringLiteral("summaryText")] = summary.text;
        // Only text from the note is highlighted; status, error and fetching messages are the
        // app's own words and get no runs.
        p[QStringLiteral("summaryRuns")] =
            summary.kind == CommandText::Summary::Kind::text ? runsOf(summary.text, words) : QVariantList();
        const std::optional<CommandItems::MatchedLine> matched = m_store->matchedLine(*n);
        p[QStringLiteral("hasMatch")] = bool(matched);
        // The match keys are present only when `hasMatch` is true. A matched line without a time
        // keeps its text and gets an empty `matchTime`.
        if (matched) {
            p[QStringLiteral("matchSpeaker")] = matched->speaker;
            p[QStringLiteral("matchTime")] = matched->ms ? clockFromMs(*matched->ms) : QString();
            p[QStringLiteral("matchText")] = matched->text;
            p[QStringLiteral("matchRuns")] = runsOf(matched->text, words);
        }
        // The second button plays only when the matched line has a time. A time of 0 still counts,
        // since presence is tested and not the value.
        const bool play = matched && matched->ms;
        p[QStringLiteral("secondLabel")] = play ? QStringLiteral("Play from ") + clockFromMs(*matched->ms)
                                                : QStringLiteral("Copy summary");
        // -1 stands for no time, the same value that openNoteId() in the store takes as its
        // default. A match at 65000 ms is passed as 65000.0.
        p[QStringLiteral("secondMs")] = play ? double(*matched->ms) : -1.0;
    } else if (const DictationSession *d = item.dictation()) {
        p[QStringLiteral("kind")] = QStringLiteral("dictation");
        p[QStringLiteral("title")] = QStringLiteral("Dictation");
        const CommandText::TypedInto typed = CommandText::typedInto(*d);
        p[QStringLiteral("meta")] =
            QStringList{typed.lead + typed.app, startLabel(*d, dates), QStringLiteral("%1 words").arg(d->words)};
        // One test decides the body, its muted look and whether copying is offered, so the
        // replacement sentence is not offered as something to copy.
        const bool kept = !d->text.isEmpty();
        const QString body = kept ? d->text : QStringLiteral("%1 words. The text was not kept.").arg(d->words);
        p[QStringLiteral("body")] = body;
        p[QStringLiteral("bodyRuns")] = runsOf(body, words);
        p[QStringLiteral("bodyMuted")] = !kept;
        p[QStringLiteral("copyEnabled")] = kept;
    } else if (const CommandAction *a = item.action()) {
        p[QStringLiteral("kind")] = QStringLiteral("action");
        p[QStringLiteral("title")] = a->label;
        // An action without a subtitle gives an empty list rather than a list holding one empty
        // string.
        p[QStringLiteral("meta")] = a->subtitle ? QStringList{*a->subtitle} : QStringList();
        // The explanation is never highlighted.
        p[QStringLiteral("body")] = a->what;
        p[QStringLiteral("verb")] = item.verb();
        p[QStringLiteral("keycap")] = a->keycap.value_or(QString());
    } else if (const CommandSetting *s = item.setting()) {
        p[QStringLiteral("kind")] = QStringLiteral("setting");
        p[QStringLiteral("title")] = s->label;
        p[QStringLiteral("meta")] = QStringList{QStringLiteral("Settings")};
        p[QStringLiteral("body")] = s->value;
        p[QStringLiteral("bodyRuns")] = runsOf(s->value, words);
    }
    return p;
}

} // namespace Velto

#include "moc_CommandPaletteModel.cpp"
