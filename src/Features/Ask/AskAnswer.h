#pragma once

// Answer text as drawn: the progressive reveal of a streaming answer, its
// blocks as a list model whose rows change only when their block does, and
// the styled text of one block written into a text item's document.

#include "Core/Async/Tasks.h"
#include "Features/Ask/AskMarkdown.h"
#include "Features/Ask/AskViewKit.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

#include <chrono>
#include <optional>

namespace Velto {

/// The blocks of a text, one row each. Setting a new text changes only the
/// rows whose block differs, so the views restyle only those.
class AskBlocksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        LevelRole,
        TextRole,
        LanguageRole,
        ItemsRole,
        HeaderRole,
        RowsRole,
        ColumnsRole
    };
    using QAbstractListModel::QAbstractListModel;

    void setBlocks(const QList<AskBlock> &blocks);
    const QList<AskBlock> &blocks() const { return m_blocks; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_blocks.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The row as the views read it (the roles by name).
    static QVariant value(const AskBlock &block, int role);

private:
    QList<AskBlock> m_blocks;
};

/// One answer's text: revealed a fifth of the remaining gap (at least one
/// character) every 16 ms while `live`, the whole of it otherwise, read into
/// blocks.
class AskAnswerText : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AskReveal)
    Q_PROPERTY(Velto::AskViewKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(int shown READ shown NOTIFY revealedChanged)
    Q_PROPERTY(int target READ target NOTIFY revealedChanged)
    /// What the blocks are read from.
    Q_PROPERTY(QString revealed READ revealed NOTIFY revealedChanged)
    Q_PROPERTY(Velto::AskBlocksModel *blocks READ blocks CONSTANT)
public:
    static constexpr std::chrono::milliseconds tick{16};
    explicit AskAnswerText(QObject *parent = nullptr);
    ~AskAnswerText() override;

    AskViewKit *kit() const { return m_kit; }
    void setKit(AskViewKit *kit);
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool live() const { return m_live; }
    void setLive(bool live);
    int shown() const { return m_shown; }
    int target() const { return m_target; }
    QString revealed() const { return m_revealed; }
    AskBlocksModel *blocks() { return &m_blocks; }

    /// One step of the reveal: a fifth of the gap, at least one character.
    static int step(int shown, int target);

signals:
    void kitChanged();
    void textChanged();
    void liveChanged();
    void revealedChanged();

private:
    void restart();
    void update();
    QPointer<AskViewKit> m_kit;
    QString m_text;
    QList<int> m_starts; ///< where each character of the text begins
    bool m_live = false;
    int m_shown = 0;
    int m_target = 0;
    QString m_revealed;
    AskBlocksModel m_blocks;
    TaskHandle m_loop;
};

/// Writes one block text, styled, into a text item's document: emphasis,
/// code, links, citations raised and linked, the focused claim lit.
/// Made from QML it writes nothing until its text item completes (which
/// empties the document and asks for `refresh`), so the bindings set during
/// creation cost no parse or write each.
class AskRichText : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY changed)
    Q_PROPERTY(QVariantList known READ known WRITE setKnown NOTIFY changed)
    /// The citation in focus; -1 for none.
    Q_PROPERTY(int focus READ focus WRITE setFocus NOTIFY changed)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(QColor strong READ strongColor WRITE setStrongColor NOTIFY changed)
    Q_PROPERTY(bool struck READ struck WRITE setStruck NOTIFY changed)
    /// The weight of the text around the styled runs (headings: semibold).
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY changed)
    /// The plain characters shown.
    Q_PROPERTY(QString plain READ plain NOTIFY written)
public:
    using QObject::QObject;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    QVariantList known() const;
    void setKnown(const QVariantList &known);
    int focus() const { return m_focus; }
    void setFocus(int focus);
    double size() const { return m_size; }
    void setSize(double size);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    QColor strongColor() const { return m_strong; }
    void setStrongColor(const QColor &color);
    bool struck() const { return m_struck; }
    void setStruck(bool struck);
    QString plain() const { return m_plain; }
    int weight() const { return m_weight; }
    void setWeight(int weight);

    /// Writes `text` styled into `document`, replacing what it held.
    static void write(QTextDocument *document, const AskStyledText &text, double size, const QColor &color,
                      const QColor &accent, const QColor &strong, bool struck, int weight = QFont::Normal);

    /// Writes the document again (the text item clears it as it completes).
    Q_INVOKABLE void refresh();

    void classBegin() override { m_building = true; }
    void componentComplete() override { m_building = false; }

signals:
    void changed();
    void written();

private:
    QPointer<QQuickTextDocument> m_document;
    QString m_markdown;
    QSet<int> m_known;
    int m_focus = -1;
    double m_size = 13.5;
    QColor m_color{255, 255, 255, 235};
    QColor m_accent{112, 99, 190};
    QColor m_strong{255, 255, 255};
    bool m_struck = false;
    int m_weight = QFont::Normal;
    QString m_plain;
    bool m_building = false;
    // The last parse and what it was made from: colours and sizes restyle
    // without parsing again.
    struct Parsed {
        QString markdown;
        QSet<int> known;
        int focus = -1;
        AskStyledText text;
    };
    std::optional<Parsed> m_parsed;
};

} // namespace Velto
