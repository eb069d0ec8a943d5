#pragma once

#include "Core/Async/Cancellation.h"
#include "Core/Rows/RowsModel.h"
#include "Features/Onboarding/OnboardingAnswers.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class Clock;
}

/// One showing of a first-run question (who the user is, or where they
/// heard of Velto): a tile per answer, the stored answer lit until the
/// first tap, which stands for the showing. The tapped answer is handed on
/// a moment later, so the lit tile is seen; leaving the screen in that
/// moment hands it on at once rather than losing it.
class QuestionStepModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QuestionStepModel)
    QML_UNCREATABLE("made by the first-run flow")
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    /// The tiles in the order shown (roles answerId, label, symbol, lit).
    Q_PROPERTY(QAbstractListModel *tiles READ tilesModel CONSTANT)
    Q_PROPERTY(bool showsBack READ showsBack CONSTANT)
public:
    enum class Kind { role, source };

    /// One answer's tile: the answer, and whether it is drawn lit.
    struct Tile {
        QString id;
        QString label;
        QString symbol;
        bool lit = false;
        bool operator==(const Tile &) const = default;
    };

    /// From the tap to the answer handed on.
    static constexpr std::chrono::milliseconds kPickDelay{320};

    struct Actions {
        /// Called once with the tapped answer's id, kPickDelay after the tap.
        std::function<void(const QString &)> pick;
        /// "Back"; the button shows only when given.
        std::function<void()> back;
        std::function<void()> skip;
    };

    QuestionStepModel(Kind kind, std::optional<QString> chosen, Platform::Clock *clock, Actions actions,
                      QObject *parent = nullptr);
    /// Leaving during the wait still hands the answer on.
    ~QuestionStepModel() override;

    Kind kind() const { return m_kind; }
    QString kindName() const { return m_kind == Kind::role ? QStringLiteral("role") : QStringLiteral("source"); }
    QString title() const;
    QString subtitle() const;
    const QList<OnboardingAnswers::Option> &options() const;
    /// The answer drawn lit: the one tapped on this showing, else the stored one.
    std::optional<QString> lit() const { return m_lit ? m_lit : m_chosen; }
    QList<Tile> tiles() const;
    QAbstractListModel *tilesModel() { return &m_tiles; }
    bool showsBack() const { return bool(m_actions.back); }

    /// A tile: the first tap of a showing lights its answer and picks it;
    /// later taps are ignored. Ids outside the question's answers are too.
    Q_INVOKABLE void tap(const QString &id);
    Q_INVOKABLE void back();
    /// Moves on; nothing is stored or sent.
    Q_INVOKABLE void skip();
    /// The screen went: a pick still waiting is handed on now.
    void leave();

signals:
    void litChanged();

private:
    Kind m_kind;
    std::optional<QString> m_chosen;
    std::optional<QString> m_lit;
    Platform::Clock *m_clock;
    Actions m_actions;
    CancelSource m_wait;
    RowsModel<Tile> m_tiles{{
        {"answerId", [](const Tile &t) { return QVariant(t.id); }},
        {"label", [](const Tile &t) { return QVariant(t.label); }},
        {"symbol", [](const Tile &t) { return QVariant(t.symbol); }},
        {"lit", [](const Tile &t) { return QVariant(t.lit); }},
    }};
};

} // namespace Velto
