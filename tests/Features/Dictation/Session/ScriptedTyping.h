#pragma once

#include "Features/Dictation/Insert/FieldTyping.h"
#include "Features/Dictation/Session/TypedTail.h"

#include <functional>

namespace Velto::Testing {

/// A field the test scripts: each way in answers through its function;
/// an empty one types nothing, presses nothing and pastes nothing.
class ScriptedTyping : public FieldTyping {
public:
    std::function<QCoro::Task<InsertResult>(QString, FocusTarget, std::optional<RichPaste>)> onInsert;
    std::function<QCoro::Task<bool>(FocusTarget)> onPressReturn;
    std::function<QCoro::Task<int>(QStringList, FocusTarget, QString)> onDeliverPictures;
    std::function<void(const QString &)> onCopyOnly;

    QCoro::Task<InsertResult> insert(QString text, FocusTarget target, std::optional<RichPaste> rich) override
    {
        if (onInsert)
            co_return co_await onInsert(std::move(text), std::move(target), std::move(rich));
        co_return InsertResult{InsertOutcome::Failed{}, target, std::nullopt};
    }
    QCoro::Task<bool> pressReturn(FocusTarget target) override
    {
        if (onPressReturn)
            co_return co_await onPressReturn(std::move(target));
        co_return false;
    }
    QCoro::Task<int> deliverPictures(QStringList files, FocusTarget target, QString clipboardText) override
    {
        if (onDeliverPictures)
            co_return co_await onDeliverPictures(std::move(files), std::move(target), std::move(clipboardText));
        co_return 0;
    }
    void copyOnly(const QString &text) override
    {
        if (onCopyOnly)
            onCopyOnly(text);
    }
};

/// The typed words' field as the test scripts it: an empty reader finds
/// nothing, an empty comparison says the focus moved, an empty replacement
/// skips as unavailable.
class ScriptedTail : public TypedTail {
public:
    std::function<QCoro::Task<std::optional<FieldRead>>(FocusTarget)> onReadField;
    std::function<QCoro::Task<bool>(FocusTarget)> onSameTarget;
    std::function<QCoro::Task<ReplaceOutcome>(TailReplacement, FocusTarget, InsertMethod)> onReplaceTail;

    QCoro::Task<std::optional<FieldRead>> readField(FocusTarget target) override
    {
        if (onReadField)
            co_return co_await onReadField(std::move(target));
        co_return std::nullopt;
    }
    QCoro::Task<bool> sameTarget(FocusTarget target) override
    {
        if (onSameTarget)
            co_return co_await onSameTarget(std::move(target));
        co_return false;
    }
    QCoro::Task<ReplaceOutcome> replaceTail(TailReplacement replacement, FocusTarget target,
                                            InsertMethod landedBy) override
    {
        if (onReplaceTail)
            co_return co_await onReplaceTail(std::move(replacement), std::move(target), landedBy);
        co_return ReplaceOutcome{ReplaceOutcome::Skipped{QStringLiteral("unavailable")}};
    }
};

} // namespace Velto::Testing
