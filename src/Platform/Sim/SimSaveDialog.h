#pragma once

#include "Platform/Dialogs/SaveDialog.h"

#include <QtCore/QStringList>

namespace Velto::Platform::Sim {

/// Answers with a scripted path, or cancels when none is set; records what
/// it was asked.
class SimSaveDialog final : public SaveDialog {
public:
    std::optional<QString> answer;
    QStringList suggestedNames;
    QStringList extensions;

    std::optional<QString> askSavePath(const QString &suggestedName, const QString &extension) override
    {
        suggestedNames << suggestedName;
        extensions << extension;
        return answer;
    }
};

} // namespace Velto::Platform::Sim
