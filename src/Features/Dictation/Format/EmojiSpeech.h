#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

/// Spoken emoji: "fire emoji", "emoji fire" and Hinglish "smiley wala emoji"
/// become the emoji. Pure functions over fixed tables built once.
namespace Velto::EmojiSpeech {

struct Entry {
    QString emoji;      ///< as stored, with U+FE0F where it has one
    QStringList names;  ///< lower case, one space between words
    bool tones = false; ///< takes a skin-tone modifier
    bool operator==(const Entry &) const = default;
};

/// The 169 entries, in table order.
const QList<Entry> &entries();
/// Each spoken name to its entry (the first entry with the name).
const QHash<QString, Entry> &byName();
/// The largest number of words in a name.
qsizetype maxNameWords();

const QSet<QString> &triggers();
const QSet<QString> &walaWords();
const QSet<QString> &determiners();
const QSet<QString> &continuers();

struct SkinTone {
    QStringList words;
    QString modifier;
};
/// Tried in table order (longer phrases first).
const QList<SkinTone> &skinTones();

struct Applied {
    QString text;
    QStringList used; ///< the emoji put in, in text order, repeats included
    bool operator==(const Applied &) const = default;
};

/// Replaces the spoken emoji of a text; with `enabled` false, an empty text
/// or nothing found, the text comes back as it was with no emoji.
Applied apply(const QString &text, bool enabled);

/// The matching form of a word: lower case without apostrophes.
QString normalised(const QString &word);

} // namespace Velto::EmojiSpeech
