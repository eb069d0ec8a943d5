#pragma once

// The summary-shape records as the service sends them, the catalogue of
// shapes the app carries itself, and the texts the shape views derive.
// Each record has its own leniency: read the comment before changing one.

#include "Models/ActiveSummary.h"
#include "Models/DateLabels.h"
#include "Models/Lenient.h"
#include "Models/ServerDate.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// One shape of the catalogue. "ref" is required (missing or not text fails
/// the shape); a malformed "name" is the ref, "icon" and "color" absent, and
/// "sectionTitles" empty when it is not a list of texts.
struct ShapeMeta {
    QString ref;
    QString name;
    std::optional<QString> icon;
    std::optional<QString> color;
    QStringList sectionTitles;

    static ShapeMeta fromJson(const QJsonObject &object);
    /// The first four section titles joined by " · ", with " · …" when more follow.
    QString outline() const;
    /// The badge a summary in this shape carries.
    ShapeBadge badge() const { return {ref, name, icon, color}; }
    bool operator==(const ShapeMeta &) const = default;
};

/// The catalogue (GET /v1/shapes). Every field may be absent; one shape that
/// fails, or a "recents" that is not a list of texts, fails the whole of it.
struct ShapesLibrary {
    struct Prefs {
        std::optional<QStringList> recents;
        static Prefs fromJson(const QJsonObject &object);
        bool operator==(const Prefs &) const = default;
    };
    std::optional<QList<ShapeMeta>> builtins;
    std::optional<QList<ShapeMeta>> workspace;
    std::optional<QList<ShapeMeta>> personal;
    std::optional<Prefs> prefs;

    static ShapesLibrary fromJson(const QJsonObject &object);
    /// "brief" is the Brief; else the first shape with that ref among the
    /// library's built-ins, workspace and personal shapes, then the app's own
    /// built-ins; else none.
    std::optional<ShapeMeta> find(const QString &ref) const;
    bool operator==(const ShapesLibrary &) const = default;
};

/// One written summary of a note. "id" is required; every other field falls
/// back (shapeRef "", shapeName "Summary", status "ready", not pinned).
struct SummaryVersion {
    QString id;
    QString shapeRef;
    QString shapeName;
    std::optional<QString> shapeIcon;
    QString status;
    std::optional<QString> label;
    bool pinned = false;
    std::optional<QString> model;
    std::optional<ServerDate> createdAt;

    static SummaryVersion fromJson(const QJsonObject &object);
    /// The second line of the version in a list: "Failed", "Generating…", or
    /// the shape name (only beside a label), the stamp and the model's name.
    QString detail(const DateLabels::Context &context = {}) const;
    bool operator==(const SummaryVersion &) const = default;
};

/// A note's versions (GET /v1/notes/{id}/summaries). One version that fails
/// fails the answer.
struct NoteSummaries {
    std::optional<QString> activeSummaryId;
    QList<SummaryVersion> items;

    static NoteSummaries fromJson(const QJsonObject &object);
    bool operator==(const NoteSummaries &) const = default;
};

/// The answer of both activate endpoints and of the "summary" stream event:
/// the note's active summary, held leniently (none shows the Brief).
struct ActivatedSummary {
    Lenient<ActiveSummary> activeSummary;

    static ActivatedSummary fromJson(const QJsonObject &object);
};

/// The catalogue the app carries: the Brief and nine built-in shapes, used
/// whenever the service's catalogue is not at hand.
namespace Shapes {
const ShapeMeta &brief();
const QList<ShapeMeta> &builtins();
/// The symbol name of a service icon; "doc.text" for none or one not known.
QString symbol(const std::optional<QString> &icon);
} // namespace Shapes

} // namespace Velto
