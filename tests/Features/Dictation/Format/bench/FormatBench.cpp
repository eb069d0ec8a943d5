// The formatter on a 300-word dictation as it runs on every finished cloud
// turn: the draft pass, 100 replacement pairs, 500 dictionary terms and the
// built-in commands; and the dictionary step alone, for its share. Then a
// 100-word line into a terminal and into an agent prompt, where the developer
// grammar runs with 100 key terms.

#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/DictationFormatter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace Velto;

namespace {

// Deterministic words, so runs compare.
struct Words {
    // Each Words starts from the same seed, so two generators asked the same questions in the same
    // order give the same answers.
    std::uint32_t state = 12345;
    std::uint32_t next()
    {
        // A linear congruential step that relies on unsigned wrap-around at 32 bits. The low bits
        // of such a generator repeat after short periods, so the lowest eight are shifted out
        // before callers take a remainder.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Picks a length between the two bounds, both included, then adds whole syllables until it is
    // reached. A word can therefore run over by up to three letters: nine letters and a wanted
    // ten, plus "ster", give thirteen. maxLength must not be below minLength.
    QString word(int minLength, int maxLength)
    {
        // The remainder of 20 in the loop below has to match the number of syllables here.
        static const char *syllables[] = {"ka", "re",   "mon", "ti",  "lo", "ven", "sa", "dor",  "pi", "qua",
                                          "ne", "ster", "bu",  "rix", "el", "or",  "an", "tech", "ly", "zu"};
        QString w;
        const int length = minLength + int(next() % std::uint32_t(maxLength - minLength + 1));
        while (w.size() < length)
            w += QString::fromLatin1(syllables[next() % 20]);
        return w;
    }
};

const QStringList &plainWords()
{
    static const QStringList list =
        QStringLiteral("so we should ship the build today and then check the notes with the team before the review "
                       "i think it works but um the tests are slow and we need more time to look at the numbers "
                       "please send the report to the client and make sure the meeting is on the calendar for friday")
            .split(u' ');
    return list;
}

// Builds the text and its context together. One generator feeds terms, pairs and text in turn, so
// changing the number of terms also changes every pair and the text, and timings from before and
// after no longer compare.
struct Fixture {
    QString text;
    FormatContext context;

    Fixture()
    {
        Words gen;
        QStringList terms;
        for (int i = 0; i < 500; ++i) {
            // One to three words, each capitalised, so that a term typically differs in case from
            // the lower-case speech.
            const int words = 1 + int(gen.next() % 3);
            QStringList term;
            for (int k = 0; k < words; ++k) {
                QString w = gen.word(5, 10);
                w[0] = w[0].toUpper();
                term << w;
            }
            terms << term.join(u' ');
        }
        QList<ReplacementPair> pairs;
        for (int i = 0; i < 100; ++i)
            pairs.push_back({gen.word(4, 9) + u' ' + gen.word(3, 6), gen.word(4, 8).toUpper()});

        // 300 words: ordinary speech, some terms misheard by one letter, a
        // few commands, fillers, an address and a spoken emoji.
        QStringList spoken;
        // Each round adds one item, so 300 counts items, and a few of them hold several words. The
        // special cases fall where i + 1 is divisible by 25, 17, 41 or 53. The smallest number
        // shared by two of these is 425, so they never compete within 300 rounds.
        for (int i = 0; spoken.size() < 300; ++i) {
            if (i % 25 == 24) {
                spoken << QStringLiteral("new paragraph.");
            } else if (i % 17 == 16) {
                QString t = terms[int(gen.next() % 500)].toLower();
                // Swaps the last letter but one, so "monti" becomes "monxi". Term words have at
                // least five letters, which keeps the index valid, and no syllable has an x before
                // its last letter, so the swap does change the word.
                t[t.size() - 2] = u'x';
                spoken << t;
            } else if (i % 41 == 40) {
                spoken << QStringLiteral("see example dot com slash docs");
            } else if (i % 53 == 52) {
                spoken << QStringLiteral("fire emoji.");
            } else {
                spoken << plainWords()[int(gen.next() % std::uint32_t(plainWords().size()))];
            }
        }
        text = spoken.join(u' ');

        context.pass = FormatPass::draft;
        context.mode = DictationMode::seeded().first();
        context.language = QStringLiteral("en");
        context.commands = DictationCommands::inForce({});
        context.pairs = pairs;
        context.terms = terms;
        // The two fields must agree: the field has text in it, and that text ends with a full stop
        // before the cursor.
        context.fieldEmpty = false;
        context.charBefore = QStringLiteral(".");
    }
};

const Fixture &fixture()
{
    // Built on the first call and then shared. The benchmarks fetch it before their timing loop,
    // so the setup is not measured.
    static const Fixture f;
    return f;
}

void BM_FormatDraft300Words(benchmark::State &state)
{
    const Fixture &f = fixture();
    // Keeps the compiler from discarding a result that nobody reads.
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationFormatter::format(f.text, f.context));
}
BENCHMARK(BM_FormatDraft300Words)->Unit(benchmark::kMillisecond);

void BM_DictionaryStep300Words(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        // Declared inside the loop so that each iteration starts with an empty list and does not
        // grow the previous one.
        QStringList used;
        benchmark::DoNotOptimize(DictationFormatter::applyDictionary(f.text, f.context.terms, used));
    }
}
BENCHMARK(BM_DictionaryStep300Words)->Unit(benchmark::kMillisecond);

void BM_FormatFinal300Words(benchmark::State &state)
{
    // A copy, because the shared fixture is const and the draft benchmark needs its pass
    // unchanged.
    Fixture f = fixture();
    f.context.pass = FormatPass::final;
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationFormatter::format(f.text, f.context));
}
BENCHMARK(BM_FormatFinal300Words)->Unit(benchmark::kMillisecond);

// A 100-word line of symbols, identifiers, numbers and file names, with
// 100 key terms of the length the pipeline allows.
Fixture developerLine(DictationSurface surface)
{
    static const QStringList chunks = {
        QStringLiteral("git commit dash m quote fixes hash forty two quote"),
        QStringLiteral("then run npm install dash dash save dev"),
        QStringLiteral("and open main dot py"),
        QStringLiteral("where camel case user name dot length equals twenty five"),
        QStringLiteral("call get user name open paren close paren"),
        QStringLiteral("on port eighty eighty with dot env"),
        QStringLiteral("if open paren x ampersand ampersand y close paren"),
        QStringLiteral("the api uses jason over http"),
    };
    Words gen;
    // Starts as the full dictation fixture. Mode, language, commands and the character before the
    // cursor are kept, and the rest is replaced below.
    Fixture f;
    QStringList words;
    // Whole chunks are added, so the count overshoots: thirteen of them make 104 words. The resize
    // then cuts the last one to "call get user name".
    for (int i = 0; words.size() < 100; ++i)
        words << chunks[i % chunks.size()].split(u' ');
    words.resize(100);
    f.text = words.join(u' ');
    f.context.pass = FormatPass::final;
    f.context.surface = surface;
    // The agent prompt differs from the terminal in this flag as well as in its surface.
    f.context.codeLike = surface == DictationSurface::terminal;
    // Matches the spoken "get user name" in the chunks, so at least one term has something to
    // find. The others are random words with a capital inside.
    QStringList terms{QStringLiteral("getUserName")};
    while (terms.size() < 100) {
        QString w = gen.word(4, 8) + gen.word(4, 8)[0].toUpper() + gen.word(3, 6);
        terms << w;
    }
    // The terms come in as screen terms while dictionary and pairs are emptied, so the time of
    // those two steps at full size stays out of the result.
    f.context.terms = {};
    f.context.screenTerms = terms;
    f.context.pairs = {};
    return f;
}

void BM_FormatTerminal100Words(benchmark::State &state)
{
    const Fixture f = developerLine(DictationSurface::terminal);
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationFormatter::format(f.text, f.context));
}
BENCHMARK(BM_FormatTerminal100Words)->Unit(benchmark::kMillisecond);

void BM_FormatAgentPrompt100Words(benchmark::State &state)
{
    const Fixture f = developerLine(DictationSurface::agentPrompt);
    for (auto _ : state)
        benchmark::DoNotOptimize(DictationFormatter::format(f.text, f.context));
}
BENCHMARK(BM_FormatAgentPrompt100Words)->Unit(benchmark::kMillisecond);

} // namespace
