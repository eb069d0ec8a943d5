#pragma once

#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/FnKeyUsage.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

/// What the fn note says and offers: shown only when fn is the dictation
/// key and the system also uses fn (or dictation holds that use off).
class FnNoteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::FnKeyUsage *usage READ usage WRITE setUsage NOTIFY usageChanged)
    Q_PROPERTY(QString dictationKey READ dictationKey WRITE setDictationKey NOTIFY dictationKeyChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    Q_PROPERTY(QString firstButton READ firstButton NOTIFY contentChanged)
    Q_PROPERTY(QString firstVariant READ firstVariant NOTIFY contentChanged)
    Q_PROPERTY(QString secondButton READ secondButton NOTIFY contentChanged)
    Q_PROPERTY(QString secondVariant READ secondVariant NOTIFY contentChanged)
public:
    explicit FnNoteModel(QObject *parent = nullptr);

    /// Whether a note for this state has anything to show.
    static bool shows(const FnKeyUsage &usage, DictationKey key);

    FnKeyUsage *usage() const { return m_usage; }
    void setUsage(FnKeyUsage *usage);
    QString dictationKey() const { return m_key; }
    void setDictationKey(const QString &key);

    /// "none", "held" (a caption alone) or "conflict" (a caption and two buttons).
    QString mode() const;
    QString text() const;
    QString firstButton() const;
    QString firstVariant() const;
    QString secondButton() const;
    QString secondVariant() const;

    Q_INVOKABLE void pressFirst();
    Q_INVOKABLE void pressSecond();

    /// Sets the dictation key ("Use Right Alt"); its owner sets it.
    std::function<void(DictationKey)> setKey;
    /// Opens the keyboard settings ("Keyboard settings").
    std::function<void()> openSettings = [] { DictationKeys::openKeyboardSettings(); };

signals:
    void usageChanged();
    void dictationKeyChanged();
    void contentChanged();

private:
    bool isFn() const;
    void useRightOption();

    QPointer<FnKeyUsage> m_usage;
    QString m_key;
};

} // namespace Velto
