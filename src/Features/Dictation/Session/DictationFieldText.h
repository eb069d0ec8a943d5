#pragma once

#include "Features/Dictation/Session/SessionOwner.h"

namespace Velto {

class DictationFormatting;
class DictationLog;
class Settings;

/// The session's words as its field takes them: markup rendered for the
/// field's surface, the letters the user wants for the language, the rich
/// paste, and the context a clean-up is sent with. Built before the stages
/// that ask it (the clean-up, the receipts, the early polish, the landing).
/// Main thread only.
class DictationFieldText : public FieldWords {
public:
    /// `settings` may be null: the words then have a language only where
    /// the formatting's chooser names one.
    DictationFieldText(Settings *settings, const DictationFormatting &formatting, DictationLog &log);

    QString forTheField(const QString &text, SessionRecord &session, std::optional<bool> markup) const override;
    std::optional<PolishContext> context(const SessionRecord &session, const std::optional<QString> &before,
                                         bool around) const override;

private:
    Settings *m_settings = nullptr;
    const DictationFormatting &m_formatting;
    DictationLog &m_log;
};

} // namespace Velto
