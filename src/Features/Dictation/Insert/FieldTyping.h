#pragma once

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Features/Dictation/Insert/RichPaste.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// Where a dictation's words, its Return and its pictures go: the
/// inserter on the desktop, a scripted field in tests.
class FieldTyping {
public:
    virtual ~FieldTyping() = default;
    /// Types `text` into `target`'s field.
    virtual QCoro::Task<InsertResult> insert(QString text, FocusTarget target, std::optional<RichPaste> rich) = 0;
    /// Presses Return in `target`; true when the key was posted.
    virtual QCoro::Task<bool> pressReturn(FocusTarget target) = 0;
    /// Pastes picture files after the words; the number delivered.
    virtual QCoro::Task<int> deliverPictures(QStringList files, FocusTarget target, QString clipboardText) = 0;
    /// Puts `text` on the clipboard only.
    virtual void copyOnly(const QString &text) = 0;
};

} // namespace Velto
