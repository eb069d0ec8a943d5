/*
 * Picks one on-device engine at construction and forwards the drafting calls to it, with a
 * fallback where no recogniser was given. A caller can turn a language into a locale with
 * supportedLocale(), pass that to prepare(), then call start() with the audio frames and end with
 * finish() or cancel(), while volatileText() carries the live words. The engine is held both as
 * the base pointer, for the calls the two engines share, and as its concrete type, for what one of
 * them alone offers.
 */
#include "Features/Dictation/Speech/LocalDraft.h"

#include "Features/Dictation/Foundation/DictationLog.h"
#include "Models/Dictation/LanguageProfile.h"
#include "Features/Dictation/Speech/LegacyDraftEngine.h"
#include "Features/Dictation/Speech/LocalDraftEngine.h"
#include "Platform/Environment.h"

namespace Velto {

namespace {
QString noEngineSentence()
{
    return QStringLiteral("Speech on this computer is not available, so the words come from the cloud.");
}
} // namespace

LocalDraft::LocalDraft(Platform::SpeechRecognizer *recognizer, Platform::Clock &clock, DictationLog &log,
                       Options options, QObject *parent)
    : QObject(parent), m_recognizer(recognizer), m_options(std::move(options))
{
    // An empty function would throw when wanted() calls it, so the default is put back.
    if (!m_options.systemLocale)
        m_options.systemLocale = &Platform::systemLocaleName;
    // Leaves m_engine null, which is what the methods below test before they take their fallback.
    if (!m_recognizer)
        return;
    if (!m_options.forceLegacy) {
        m_analyser = new LocalDraftEngine(*m_recognizer, clock, log, this);
        m_engine = m_analyser;
    } else {
        m_legacy = new LegacyDraftEngine(*m_recognizer, clock, log, this);
        m_engine = m_legacy;
        log.append(QStringLiteral("draft: VELTO_FORCE_LEGACY=1, using the older on-device recognizer"));
    }
    connect(m_engine, &DraftEngine::unfinishedChanged, this, &LocalDraft::unfinishedChanged);
}

LocalDraft::~LocalDraft() = default;

bool LocalDraft::forcedLegacy(const Platform::Environment &environment)
{
    // An unset variable, "0" and "true" all leave the analyser in use.
    const auto value = environment.variable(QStringLiteral("VELTO_FORCE_LEGACY"));
    return value && *value == QLatin1String("1");
}

const QList<std::pair<QString, QString>> &LocalDraft::defaultLocale()
{
    // Built once, on the first call, and handed out by reference from then on. A list keeps the
    // rows in the order written, which a hash would not.
    static const QList<std::pair<QString, QString>> table = [] {
        QList<std::pair<QString, QString>> t;
        const char *rows[][2] = {
            {"en", "en_US"}, {"hi", "hi_IN"}, {"ur", "ur_PK"}, {"es", "es_ES"}, {"pt", "pt_BR"}, {"de", "de_DE"},
            {"fr", "fr_FR"}, {"it", "it_IT"}, {"nl", "nl_NL"}, {"sv", "sv_SE"}, {"pl", "pl_PL"}, {"hr", "hr_HR"},
            {"ja", "ja_JP"}, {"zh", "zh_CN"}, {"ar", "ar_SA"}, {"th", "th_TH"}, {"tr", "tr_TR"}, {"no", "nb_NO"},
            {"da", "da_DK"}, {"fi", "fi_FI"}, {"vi", "vi_VN"}, {"he", "he_IL"},
        };
        for (const auto &row : rows)
            t.append({QString::fromLatin1(row[0]), QString::fromLatin1(row[1])});
        return t;
    }();
    return table;
}

QString LocalDraft::wanted(const QString &language, const QString &systemLocale)
{
    // A language that has no code counts as the default profile's. The system locale is tried
    // before the table, so the code pt keeps pt_PT on a Portuguese system but becomes pt_BR on an
    // en_GB one.
    const QString english = LanguageProfile::defaultProfile().code;
    const QString code = LanguageProfile::codeFor(language).value_or(english);
    // The table has no row for this code, so without the early return it would end at en_US.
    if (code == QLatin1String("hi-latn"))
        return QStringLiteral("en_IN");
    if (Platform::localeLanguage(systemLocale) == code)
        return Platform::normalizedLocale(systemLocale);
    for (const auto &[rowCode, locale] : defaultLocale()) {
        if (rowCode == code)
            return locale;
    }
    return QStringLiteral("en_US");
}

QString LocalDraft::wanted(const QString &language) const
{
    return wanted(language, m_options.systemLocale());
}

QCoro::Task<std::optional<QString>> LocalDraft::supportedLocale(QString language)
{
    if (!m_recognizer)
        co_return std::nullopt;
    const QString locale = wanted(language);
    // The two engines resolve a locale by their own rules, so the one that will run has to be
    // asked.
    if (m_analyser)
        co_return LocalDraftEngine::resolve(*m_recognizer, locale);
    co_return LegacyDraftEngine::resolve(*m_recognizer, locale);
}

bool LocalDraft::isReady() const
{
    return m_engine && m_engine->isReady();
}

bool LocalDraft::downloading() const
{
    return m_analyser && m_analyser->downloading();
}

std::optional<QString> LocalDraft::unavailableReason() const
{
    if (!m_engine)
        return noEngineSentence();
    return m_engine->unavailableReason();
}

Stream<QString> LocalDraft::volatileText()
{
    if (!m_engine) {
        // A stream that has already finished lets a reader's loop end at once rather than wait for
        // words that cannot come.
        auto ended = std::make_shared<StreamState<QString>>(1);
        ended->finish();
        return Stream<QString>(ended);
    }
    return m_engine->live().subscribe(1);
}

QCoro::Task<> LocalDraft::prepare(QString locale, QStringList contextualTerms)
{
    if (!m_engine)
        co_return;
    QPointer<DraftEngine> engine(m_engine);
    co_await engine->prepare(std::move(locale), std::move(contextualTerms));
}

QCoro::Task<> LocalDraft::start(Stream<QByteArray> frames)
{
    // Unlike prepare() and finish(), which return quietly without an engine, this throws, and the
    // caller gets the error when it awaits the task.
    if (!m_engine)
        throw DraftError(DraftError::Kind::notReady);
    co_await m_engine->start(std::move(frames));
}

QCoro::Task<DraftResult> LocalDraft::finish()
{
    if (!m_engine)
        co_return DraftResult{};
    co_return co_await m_engine->finish();
}

void LocalDraft::cancel()
{
    if (m_engine)
        m_engine->cancel();
}

void LocalDraft::setVerbose(bool verbose)
{
    // The older engine has no such switch, so the call does nothing there.
    if (m_analyser)
        m_analyser->setVerbose(verbose);
}

} // namespace Velto

#include "moc_LocalDraft.cpp"
