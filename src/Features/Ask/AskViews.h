#pragma once

// What the Ask views show, decided here so it can be tested without
// drawing: the canned prompts, the greeting, the turn row's parts and the
// composer's controls.

#include "Features/Ask/AskConversation.h"
#include "Features/Ask/AskStore.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Models/DateLabels.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTime>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto {

struct AskStarter {
    QString symbol;
    QString label;
    QString prompt;
    bool operator==(const AskStarter &) const = default;
};

struct AskRecipe {
    QString label;
    QString prompt;
    static const QList<AskRecipe> &all();
    bool operator==(const AskRecipe &) const = default;
};

namespace AskViews {

const QList<AskStarter> &pageStarters();
const QList<AskStarter> &noteStarters();
/// "Good morning" to 11:59, "Good afternoon" to 17:59, then "Good evening".
QString greeting(const QTime &time);

// ---- turns ----

/// The activity line's rotating labels, in order.
const QStringList &activityLabels();
/// The label shown after `tick` rotations: the list runs once, then stays.
QString activityLabel(int tick);
/// The symbol of a tool step, by the service's tool name (exact match).
QString toolSymbol(const QString &name);
/// "Looked through your notes · 1 step".
QString receiptHeader(int steps);
/// "1 source", "2 sources".
QString sourcesLabel(int count);
/// The initials in the question's avatar: "Y" without them.
QString avatarInitials(const QString &initials);

/// The clock labels of a conversation's turns, kept by minute, zone and
/// locale by the view model that draws them: the locale's pattern generator
/// behind one label costs more than the rest of a turn's look.
class ClockLabels {
public:
    QString label(const QDateTime &at, const DateLabels::Context &context);

private:
    QHash<QString, QString> m_labels;
};

/// One turn row as drawn: a map the turn views read (see the .cpp for keys).
/// With `clocks` its times come from (and go to) that memo.
QVariantMap turnLook(const AskTurn &turn, bool isLast, bool showsSources, const QString &initials,
                     const DateLabels::Context &context = {}, ClockLabels *clocks = nullptr);

// ---- composer ----

bool uploading(const QList<AskUpload> &uploads);
/// A question can leave: trimmed text, no answer streaming, no file on its way.
bool canSend(const QString &text, bool asking, const QList<AskUpload> &uploads);
/// The key named in "hold <key> to talk".
QString keyName(std::optional<DictationKey> key);
QString attachTooltip(int room);
QString sendTooltip(bool uploading);
/// An attached file as its chip shows it.
struct UploadChip {
    QString uploadId;
    QString name;
    QString uploadState; ///< "uploading", "ready" or "failed"
    QString size;        ///< ready only
    QString tooltip;
    QString removeTip;
    bool operator==(const UploadChip &) const = default;
};
/// One chip per upload, in the uploads' order.
QList<UploadChip> chips(const QList<AskUpload> &uploads);

} // namespace AskViews
} // namespace Velto
