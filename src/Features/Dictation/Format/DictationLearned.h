#pragma once

#include "Features/Dictation/Foundation/Romanizer.h"
#include "Features/Dictation/Format/LearnedWriting.h"
#include "Features/Dictation/Format/StyleMemory.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// What dictation learns about the user's writing and keeps on this
/// computer only: the style per application and the user's own Latin
/// spellings of Devanagari words.
struct LearnedCache {
    StyleMemory::Memory style;
    /// Devanagari word to the Latin spelling the user wants.
    QHash<QString, QString> spellings;
    bool operator==(const LearnedCache &) const = default;

    /// The file's form: {"spellings": {...}, "style": {"apps": {application id:
    /// [{"at": seconds since 2001-01-01 UTC, "observation": name}]}}}.
    QByteArray toJson() const;
    /// Each member decoded on its own; a bad one falls back to empty.
    static LearnedCache fromJson(const QByteArray &data);
};

/// `learned.json` in the dictation folder, held in memory. Main thread; the
/// file is written synchronously and atomically.
class DictationLearned : public QObject, public LearnedWriting {
    Q_OBJECT
public:
    static constexpr int maxSpellings = 100;

    /// `file`: the learned file (the dictation folder's learned.json).
    explicit DictationLearned(QString file, QObject *parent = nullptr);

    const LearnedCache &cache() const { return m_cache; }
    QHash<QString, QString> spellings() const override { return m_cache.spellings; }
    StyleMemory::Preference style(const QString &appId, const QDateTime &now) const override
    {
        return m_cache.style.preference(appId, now);
    }
    /// Notifies only on a change; does not write the file.
    void setCache(LearnedCache cache);
    bool loaded() const { return m_loaded; }
    QString file() const { return m_file; }

    /// Replaces the cache from the file (empty when missing or unreadable).
    void load();
    /// Writes the cache; failures are silent.
    void save();
    /// Stores the user's spelling of a word (at most 100 kept) and saves.
    void keep(const Romanizer::Learned &learned);
    /// (standard romanisation, user's spelling) pairs for the polish, up to
    /// 100, by word; pairs that differ only in case are left out.
    QList<QStringList> spellingPairs() const;

    /// Seconds since 2001-01-01 00:00:00 UTC, as the file keeps times.
    static double referenceSeconds(const QDateTime &at);
    static QDateTime fromReferenceSeconds(double seconds);

signals:
    void cacheChanged();
    void loadedChanged();

private:
    QString m_file;
    LearnedCache m_cache;
    bool m_loaded = false;
};

namespace LearnedSpellings {
/// The Devanagari words of a text, in order, repeats included. Dandas,
/// Devanagari digits and the abbreviation sign end a word.
QStringList devanagariWords(const QString &text);
} // namespace LearnedSpellings

} // namespace Velto
