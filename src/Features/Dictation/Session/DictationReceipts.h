#pragma once

#include "Core/Wiring/Hooks.h"
#include "Models/Dictation/OutputRules.h"
#include "Models/Dictation/DictationLanguages.h"
#include "Features/Dictation/Session/SessionOwner.h"

#include <QtCore/QObject>

#include <optional>

namespace Velto {

class DictationLog;
class DictationFormatting;

class DictationWidget;
class SessionRecord;
class Settings;

/// The short tail after the words land: the done receipt's chip and detail,
/// and its two offers (the words as said, and other letters for this
/// destination), with the island's button that keeps the offered letters.
/// Main thread only.
class DictationReceipts : public QObject {
    Q_OBJECT
public:
    /// The done receipt's chip and one-line detail.
    struct Receipt {
        std::optional<QString> chip;
        std::optional<QString> detail;
        bool operator==(const Receipt &) const = default;
    };
    /// The letters the done receipt offers to keep for a destination.
    struct PendingLetters {
        Destination destination;
        DictationLanguages::Writing letters = DictationLanguages::Writing::latin;
        bool operator==(const PendingLetters &) const = default;
    };

    /// What the stage is built on. Pointers must outlive it; without
    /// settings no rule is read or kept.
    struct Deps {
        Settings *settings = nullptr;
        /// Shows the offers and the note of the letters kept.
        DictationWidget *widget = nullptr;

        Hooks hooks() const;
    };

    DictationReceipts(Deps deps, const SessionRules &rules, const DictationFormatting &formatting,
                      const FieldWords &field, DictationLog &log, QObject *parent = nullptr);
    ~DictationReceipts() override;

    Hooks hooks() const { return m_deps.hooks(); }

    /// The receipt of the words that landed (`onDevice`: from the draft).
    Receipt receipt(const SessionRecord &session, bool onDevice) const;
    /// Offers "Use my words" when the clean-up changed the typed words.
    void offerAsSaid(SessionRecord &session, const FocusTarget &target);
    /// Offers to switch the letters for the target's destination.
    void offerLetters(SessionRecord &session, const FocusTarget &target);

    std::optional<PendingLetters> pendingLetters() const { return m_pendingLetters; }
    void setPendingLetters(std::optional<PendingLetters> offer) { m_pendingLetters = std::move(offer); }
    /// The island's letters button: keeps the offered letters for their
    /// destination; nothing without an open offer.
    void switchLetters();

    /// "<name> types in Hindi letters from your next dictation."
    static QString lettersNote(const Destination &destination, DictationLanguages::Writing letters);
    /// Every character a single scalar of the scripts keys and selections
    /// handle reliably (Latin, Greek, Cyrillic, common punctuation).
    static bool isPlain(const QString &text);

private:
    Deps m_deps;
    const SessionRules &m_rules;
    const DictationFormatting &m_formatting;
    const FieldWords &m_field;
    DictationLog &m_log;
    std::optional<PendingLetters> m_pendingLetters;
};

} // namespace Velto
