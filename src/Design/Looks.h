#pragma once

#include <QtCore/QObject>
#include <QtGui/QFont>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/QJSValue>
#include <QtQml/qqmlregistration.h>

namespace Velto::Design {

/// The rules of the small components, tiles, chips and pickers: what each
/// shows and in which colour, decided here so the views only draw.
class Looks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Looks(QObject *parent = nullptr);

    /// The status chip's text for a note status ("uploading", ...);
    /// empty for "ready", which shows no chip.
    Q_INVOKABLE static QString statusChipText(const QString &status);

    /// The count shown after a tab's name: its decimal digits when `counts`
    /// holds a value of at least 1 for `name`, else empty.
    Q_INVOKABLE static QString tabCountText(const QVariantMap &counts, const QString &name);
    /// The width to lay `text` out in, in `font`, within `room`: all of it
    /// when the text fits on one line; else the narrowest that keeps it to
    /// two lines as even as the words allow, so no word stands alone.
    Q_INVOKABLE static double balancedWidth(const QString &text, const QFont &font, double room);
    /// What a screen reader calls that tab: its name, then its count.
    Q_INVOKABLE static QString tabName(const QVariantMap &counts, const QString &name);

    /// Corner radius and border width of a picture tile of edge `size`.
    Q_INVOKABLE static double tileRadius(double size) { return 0.27 * size; }
    Q_INVOKABLE static double tileBorder(double size);

    /// The drawn stand-in of a note's tile when there is no picture.
    /// `kind` is "platform" or "app"; `platform` the platform's raw name.
    Q_INVOKABLE static QString tileSymbol(const QString &kind, const QString &platform);
    Q_INVOKABLE static QColor tileColour(const QString &kind, const QString &platform);

    /// The brand tile's picture name, or empty when the provider has none
    /// (then `brandTileLetter` is shown).
    Q_INVOKABLE static QString brandTilePicture(const QString &provider);
    Q_INVOKABLE static QString brandTileLetter(const QString &provider);

    Q_INVOKABLE static QColor personFill(bool lit, bool pending);
    Q_INVOKABLE static QColor personText(bool pending);

    Q_INVOKABLE static QColor chipFill(bool lit);
    Q_INVOKABLE static QColor chipBorder(bool lit);
    Q_INVOKABLE static QColor chipText(bool lit);

    /// A progress value clamped to 0...1.
    Q_INVOKABLE static double clampProgress(double progress);

    /// The menu pill's text: the label of the first option whose id is
    /// `value`, else `value` itself. Options are {id, label} maps.
    Q_INVOKABLE static QString menuPillText(const QString &value, const QVariantList &options);
    /// The pill's menu rows: {id, title, checked} per option, in order.
    Q_INVOKABLE static QVariantList menuPillRows(const QString &value, const QVariantList &options);

    /// A question for ConfirmDialog: {id, title, line, confirm, action},
    /// with a fresh random id.
    Q_INVOKABLE QJSValue confirmation(const QString &title, const QString &line, const QString &confirm,
                                      const QJSValue &action);
};

} // namespace Velto::Design
