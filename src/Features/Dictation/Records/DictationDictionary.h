#pragma once

#include "Models/Dictation/CommandPhrase.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Models/Dictation/DictationModes.h"
#include "Models/Dictation/DictationAccountRecords.h"
#include "Models/Dictation/DictationRecords.h"
#include "Platform/Files/FileIo.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace Velto {

/// The local copy of the user's vocabulary and dictation account, kept in
/// memory and in "dictionary.json" (pretty, keys sorted, all twelve keys).
/// Lives on the main thread; every change is written before it returns.
class DictationDictionary : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    struct Cache {
        QStringList keyterms;
        QList<ReplacementPair> replacements;
        QList<DictationMode> modes;
        QList<CommandPhrase> commands;
        qint64 fetchedAt = 0;
        bool enabled = true;
        bool keepText = true;
        bool onDeviceOnly = false;
        QStringList learnedTerms;
        QList<ReplacementPair> learnedPairs;
        bool autoLearn = false;
        QStringList refusedLessons;

        QJsonObject toJson() const;
        /// Field by field: a key absent, null or not of its type (one bad
        /// element included) takes that field's default alone.
        static Cache fromJson(const QJsonObject &object);
        bool operator==(const Cache &) const = default;
    };

    explicit DictationDictionary(DictationFiles files, std::shared_ptr<Platform::FileIo> io = {},
                                 QObject *parent = nullptr);

    QString path() const { return m_path; }
    const Cache &cache() const { return m_cache; }
    /// Replaces the cache without writing; notifies only when it differs.
    void setCache(const Cache &cache);
    bool loaded() const { return m_loaded; }

    void load();
    void update(const QList<DictionaryTerm> &terms, const QDateTime &now);
    void update(std::optional<bool> enabled, std::optional<bool> keepText, std::optional<bool> onDeviceOnly,
                std::optional<bool> autoLearn);
    void update(const SttToken &token, const QDateTime &now);
    QStringList keytermsQuery(const QStringList &extra, int maxTerms, int maxChars, int urlBudget) const;
    /// The service's commands (or the built-in ones), completed with the
    /// built-in send, select-all and delete commands they lack.
    QList<CommandPhrase> commands() const;
    void learn(const QStringList &terms, const QList<ReplacementPair> &pairs);
    void promote(const QList<LearnResponse::Accepted> &accepted);
    void refuse(const QList<QPair<QString, QString>> &lessons);
    static QString lessonKey(const QString &typed, const QString &kept);

    /// Lower case, letters and digits kept, other runs one space.
    static QString bare(const QString &phrase);
    /// What a term costs in the stream URL: its percent-encoded length.
    static int urlCost(const QString &term);

signals:
    void cacheChanged();
    void loadedChanged();

private:
    void save();
    void pruneLearned();

    DictationFiles m_files;
    QString m_path;
    std::shared_ptr<Platform::FileIo> m_io;
    Cache m_cache;
    bool m_loaded = false;
};

} // namespace Velto
