#pragma once

#include "Platform/Dialogs/OpenDialog.h"

namespace Velto::Platform::Sim {

/// Answers with scripted files, or cancels when none are set; records what
/// it was asked.
class SimOpenDialog final : public OpenDialog {
public:
    std::optional<QList<QUrl>> answer;
    QStringList messages;
    QList<QStringList> filters;

    std::optional<QList<QUrl>> pickFiles(const QString &message, const QStringList &filterList) override
    {
        messages << message;
        filters << filterList;
        return answer;
    }
};

} // namespace Velto::Platform::Sim
