/*
 * Decodes the catalogue of summary shapes and the written versions of a note's summary, and
 * derives the lines of text shown for them. A shape is looked up by its ref, first in the
 * service's lists and then in the catalogue built in here, so known refs resolve even when the
 * service sent nothing. The built-in shapes are made on first use and shared by reference from
 * then on.
 */
#include "Models/Shapes.h"

#include "Core/Json/JsonDecode.h"

namespace Velto {

namespace {

const QString kSeparator = QStringLiteral(" · ");

// The color is left absent, so shapes the app carries itself have none.
ShapeMeta shape(const char *ref, const char *name, const char *icon, std::initializer_list<const char *> titles)
{
    ShapeMeta meta{QString::fromUtf8(ref), QString::fromUtf8(name), QString::fromUtf8(icon), std::nullopt, {}};
    for (const char *title : titles)
        meta.sectionTitles << QString::fromUtf8(title);
    return meta;
}

// The result points into the list, so it holds only as long as those elements do; callers copy the
// shape out at once. When a ref occurs twice, the earlier shape wins.
const ShapeMeta *firstWith(const std::optional<QList<ShapeMeta>> &list, const QString &ref)
{
    if (!list)
        return nullptr;
    for (const ShapeMeta &meta : *list)
        if (meta.ref == ref)
            return &meta;
    return nullptr;
}

} // namespace

ShapeMeta ShapeMeta::fromJson(const QJsonObject &object)
{
    ShapeMeta meta;
    meta.ref = Json::required<QString>(object, QStringLiteral("ref"));
    // The name falls back to the ref, so the ref has to be read first.
    meta.name = Json::lenient<QString>(object, QStringLiteral("name")).value_or(meta.ref);
    meta.icon = Json::lenient<QString>(object, QStringLiteral("icon"));
    meta.color = Json::lenient<QString>(object, QStringLiteral("color"));
    meta.sectionTitles = Json::lenient<QStringList>(object, QStringLiteral("sectionTitles")).value_or(QStringList());
    return meta;
}

QString ShapeMeta::outline() const
{
    // Taking four from a shorter list gives what is there. The seven titles of "general" become
    // "Overview · Discussion · Decisions · Action Items · …", while the Brief's four are shown
    // without the ellipsis.
    QString out = sectionTitles.mid(0, 4).join(kSeparator);
    if (sectionTitles.size() > 4)
        out += kSeparator + QStringLiteral("…");
    return out;
}

ShapesLibrary::Prefs ShapesLibrary::Prefs::fromJson(const QJsonObject &object)
{
    return Prefs{Json::optional<QStringList>(object, QStringLiteral("recents"))};
}

ShapesLibrary ShapesLibrary::fromJson(const QJsonObject &object)
{
    ShapesLibrary library;
    library.builtins = Json::optional<QList<ShapeMeta>>(object, QStringLiteral("builtins"));
    library.workspace = Json::optional<QList<ShapeMeta>>(object, QStringLiteral("workspace"));
    library.personal = Json::optional<QList<ShapeMeta>>(object, QStringLiteral("personal"));
    library.prefs = Json::optional<Prefs>(object, QStringLiteral("prefs"));
    return library;
}

std::optional<ShapeMeta> ShapesLibrary::find(const QString &ref) const
{
    // Answered before the lists are searched, so a shape the service sends under this ref cannot
    // replace the Brief.
    if (ref == u"brief")
        return Shapes::brief();
    // The order is the precedence: a built-in from the service hides a workspace or personal shape
    // with the same ref. Pointers are used so that the loop does not copy the lists.
    for (const auto *list : {&builtins, &workspace, &personal})
        if (const ShapeMeta *meta = firstWith(*list, ref))
            return *meta;
    // The call wraps the list in a temporary optional that is gone before meta is read. The
    // pointer stays valid because a copied QList shares its elements with the original, here a
    // static that lives on; a container that copies its elements would leave it dangling.
    if (const ShapeMeta *meta = firstWith(Shapes::builtins(), ref))
        return *meta;
    return std::nullopt;
}

SummaryVersion SummaryVersion::fromJson(const QJsonObject &object)
{
    SummaryVersion version;
    version.id = Json::required<QString>(object, QStringLiteral("id"));
    version.shapeRef = Json::lenient<QString>(object, QStringLiteral("shapeRef")).value_or(QString());
    version.shapeName = Json::lenient<QString>(object, QStringLiteral("shapeName")).value_or(QStringLiteral("Summary"));
    version.shapeIcon = Json::lenient<QString>(object, QStringLiteral("shapeIcon"));
    version.status = Json::lenient<QString>(object, QStringLiteral("status")).value_or(QStringLiteral("ready"));
    version.label = Json::lenient<QString>(object, QStringLiteral("label"));
    version.pinned = Json::lenient<bool>(object, QStringLiteral("pinned")).value_or(false);
    version.model = Json::lenient<QString>(object, QStringLiteral("model"));
    // ServerDate turns unreadable input into an absent date instead of failing. A missing or null
    // key therefore leaves createdAt empty, while an unreadable value gives a createdAt that is
    // present but not valid, which is why detail() tests for both.
    const QJsonValue created = object.value(QStringLiteral("createdAt"));
    if (!created.isUndefined() && !created.isNull())
        version.createdAt = ServerDate::fromJsonValue(created);
    return version;
}

QString SummaryVersion::detail(const DateLabels::Context &context) const
{
    // These two states replace the whole line; any other status, known or not, gets the parts
    // below.
    if (status == u"failed")
        return QStringLiteral("Failed");
    if (status == u"generating")
        return QStringLiteral("Generating…");
    QStringList parts;
    // The shape name is added only when a label exists; an empty label counts as none.
    if (label && !label->isEmpty())
        parts << shapeName;
    if (createdAt && createdAt->isValid())
        parts << DateLabels::stampLabel(createdAt->date(), context);
    if (model) {
        // Keeps what follows the last slash: "vendor/name" gives "name", and a text without a
        // slash stays whole. Empty pieces are skipped, so a trailing slash does no harm and a
        // model of slashes alone adds nothing.
        const QStringList pieces = model->split(u'/', Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            parts << pieces.last();
    }
    // Without a label, a valid date and a model this is an empty text.
    return parts.join(kSeparator);
}

NoteSummaries NoteSummaries::fromJson(const QJsonObject &object)
{
    // The values are matched to fields by position, so their order must follow the declaration in
    // the struct.
    return NoteSummaries{Json::optional<QString>(object, QStringLiteral("activeSummaryId")),
                         Json::required<QList<SummaryVersion>>(object, QStringLiteral("items"))};
}

ActivatedSummary ActivatedSummary::fromJson(const QJsonObject &object)
{
    // The raw value goes to the lenient decoder even when the key is missing, so there is no
    // separate test for that here.
    return ActivatedSummary{Lenient<ActiveSummary>::decode(object.value(QStringLiteral("activeSummary")))};
}

namespace Shapes {

const ShapeMeta &brief()
{
    static const ShapeMeta shape_ =
        shape("brief", "Brief", "file-text", {"Key Takeaways", "Topics", "Action items", "Decisions"});
    return shape_;
}

const QList<ShapeMeta> &builtins()
{
    // The refs are the keys find() matches when the service's lists have no such shape, and each
    // icon has a row in the table of symbol(). A new entry needs a ref of its own, or the earlier
    // one hides it.
    static const QList<ShapeMeta> shapes{
        shape("general", "General Meeting", "users",
              {"Overview", "Discussion", "Decisions", "Action Items", "Open Questions", "Risks", "Next Steps"}),
        shape("standup", "Daily Stand-up", "sun", {"Yesterday", "Today", "Blockers", "Dependencies", "Help Needed"}),
        shape("product-review", "Product Review", "package",
              {"Problem", "Ideas", "Trade-offs", "Decisions", "Rejected Ideas", "Timeline"}),
        shape("eng-design", "Engineering Design", "drafting-compass",
              {"Architecture", "Alternatives", "Technical Debt", "Risks", "Rollout Plan", "Action Items"}),
        shape("sales-call", "Sales Call", "handshake",
              {"Customer", "Stakeholders", "Pain Points", "Budget", "Timeline", "Objections", "Buying Signals",
               "Follow-ups"}),
        shape("customer-interview", "Customer Interview", "mic",
              {"Goals", "Pain Points", "Current Workflow", "Feature Requests", "Competitors", "Next Steps"}),
        shape("one-on-one", "1:1", "heart-handshake",
              {"Wins", "Challenges", "Feedback", "Career Goals", "Action Items"}),
        shape("board", "Board Meeting", "landmark",
              {"Financial Updates", "Strategic Decisions", "Risks", "Approvals", "Next Steps"}),
        shape("brainstorm", "Brainstorm", "lightbulb", {"Ideas", "Themes", "Opportunities", "Risks", "Experiments"}),
    };
    return shapes;
}

QString symbol(const std::optional<QString> &icon)
{
    // Maps the service's icon names to symbol names by exact, case-sensitive match. The Brief's
    // "file-text" has no row and so gets the fallback "doc.text", as an absent icon does.
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("users"), QStringLiteral("person.2")},
        {QStringLiteral("sun"), QStringLiteral("sun.max")},
        {QStringLiteral("package"), QStringLiteral("shippingbox")},
        {QStringLiteral("drafting-compass"), QStringLiteral("pencil.and.ruler")},
        {QStringLiteral("handshake"), QStringLiteral("person.line.dotted.person")},
        {QStringLiteral("mic"), QStringLiteral("mic")},
        {QStringLiteral("heart-handshake"), QStringLiteral("heart")},
        {QStringLiteral("landmark"), QStringLiteral("building.columns")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb")},
    };
    if (icon)
        for (const auto &[name, symbolName] : table)
            if (name == *icon)
                return symbolName;
    return QStringLiteral("doc.text");
}

} // namespace Shapes

} // namespace Velto
