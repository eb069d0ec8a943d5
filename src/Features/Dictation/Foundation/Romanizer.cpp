/*
 * Rewrites Devanagari text in Latin letters and decides which corrected spellings are worth
 * remembering. toLatin() gathers neighbouring letters into words and passes each to
 * resolveNormalised(), which tries the personal spellings, then the built-in lexicon, then the
 * spelling rules. The rules run in a fixed order: parse() splits the word into units,
 * deleteSchwas() silences unspoken vowels and render() writes the result. learn() uses the same
 * path to see whether a correction differs from what would be written anyway. The tables are built
 * once and never change afterwards.
 */
#include "Features/Dictation/Foundation/Romanizer.h"

#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

#include <vector>

namespace Velto::Romanizer {

namespace {

// A vowel can be spelled differently inside a word and at its end. U+0940 is "ee" inside and "i"
// at the end, so नीली becomes "neeli".
struct VowelSound {
    QString medial;
    QString final;
};

// What follows a unit's consonant: a written vowel, no vowel at all, or the "a" that a bare
// Devanagari consonant carries without a sign. Only the last kind can be silenced by
// deleteSchwas().
enum class Slot { explicitVowel, none, inherent };

// One consonant with its vowel, or a vowel standing alone, in which case onset is empty. The nasal
// and visarga marks are kept apart because they are written after the vowel, and because they
// protect an inherent "a" from being dropped.
struct Unit {
    QString onset;
    Slot slot = Slot::inherent;
    VowelSound sound; // for explicitVowel
    bool nasal = false;
    bool visarga = false;
};

struct Tables {
    QHash<char32_t, QString> consonants;
    QHash<char32_t, QString> nuktaConsonants;
    QHash<char32_t, QString> independentVowels;
    QHash<char32_t, VowelSound> matras;
    QHash<QString, QString> lexicon;
};

// Built on the first call and shared by every later one. The parts are read-only after that, so
// callers may hold the reference.
const Tables &tables()
{
    static const Tables t = [] {
        Tables t;
        // Several letters share a spelling, for example U+0919, U+091E, U+0923 and U+0928 are all
        // "n", so the original word can't be recovered from the result.
        const std::pair<char32_t, const char *> consonants[] = {
            {0x0915, "k"},   {0x0916, "kh"}, {0x0917, "g"},  {0x0918, "gh"}, {0x0919, "n"},  {0x091A, "ch"},
            {0x091B, "chh"}, {0x091C, "j"},  {0x091D, "jh"}, {0x091E, "n"},  {0x091F, "t"},  {0x0920, "th"},
            {0x0921, "d"},   {0x0922, "dh"}, {0x0923, "n"},  {0x0924, "t"},  {0x0925, "th"}, {0x0926, "d"},
            {0x0927, "dh"},  {0x0928, "n"},  {0x0929, "n"},  {0x092A, "p"},  {0x092B, "ph"}, {0x092C, "b"},
            {0x092D, "bh"},  {0x092E, "m"},  {0x092F, "y"},  {0x0930, "r"},  {0x0931, "r"},  {0x0932, "l"},
            {0x0933, "l"},   {0x0934, "l"},  {0x0935, "v"},  {0x0936, "sh"}, {0x0937, "sh"}, {0x0938, "s"},
            {0x0939, "h"},   {0x0958, "q"},  {0x0959, "kh"}, {0x095A, "g"},  {0x095B, "z"},  {0x095C, "d"},
            {0x095D, "dh"},  {0x095E, "f"},  {0x095F, "y"},  {0x0979, "z"},  {0x097A, "y"},
        };
        for (const auto &[c, s] : consonants)
            t.consonants.insert(c, QString::fromLatin1(s));
        // NFC writes the letters U+0958 to U+095F as a base letter followed by the nukta sign, so
        // normalised words reach those sounds through this table. U+091C alone is "j", and with
        // the nukta it is "z".
        const std::pair<char32_t, const char *> nukta[] = {
            {0x0915, "q"}, {0x0916, "kh"}, {0x0917, "g"}, {0x091C, "z"}, {0x0921, "d"}, {0x0922, "dh"},
            {0x092B, "f"}, {0x092F, "y"},  {0x0928, "n"}, {0x0930, "r"}, {0x0932, "l"},
        };
        for (const auto &[c, s] : nukta)
            t.nuktaConsonants.insert(c, QString::fromLatin1(s));
        // Vowels that stand alone have one spelling here. parse() uses it for both positions, and
        // glide() adjusts it where such a vowel ends a word after another vowel.
        const std::pair<char32_t, const char *> vowels[] = {
            {0x0904, "a"},  {0x0905, "a"},  {0x0906, "aa"}, {0x0907, "i"},  {0x0908, "ee"},
            {0x0909, "u"},  {0x090A, "oo"}, {0x090B, "ri"}, {0x0960, "ri"}, {0x090C, "li"},
            {0x0961, "li"}, {0x090D, "e"},  {0x090E, "e"},  {0x090F, "e"},  {0x0910, "ai"},
            {0x0911, "o"},  {0x0912, "o"},  {0x0913, "o"},  {0x0914, "au"}, {0x0972, "a"},
            {0x0973, "oo"}, {0x0974, "oo"}, {0x0975, "u"},  {0x0976, "e"},  {0x0977, "oo"},
        };
        for (const auto &[c, s] : vowels)
            t.independentVowels.insert(c, QString::fromLatin1(s));
        // Each row holds the sign, its spelling inside a word and its spelling at the end.
        const std::tuple<char32_t, const char *, const char *> matras[] = {
            {0x093A, "e", "e"},   {0x093B, "aa", "a"}, {0x093E, "aa", "a"},  {0x093F, "i", "i"},   {0x0940, "ee", "i"},
            {0x0941, "u", "u"},   {0x0942, "oo", "u"}, {0x0943, "ri", "ri"}, {0x0944, "ri", "ri"}, {0x0962, "li", "li"},
            {0x0963, "li", "li"}, {0x0945, "e", "e"},  {0x0946, "e", "e"},   {0x0947, "e", "e"},   {0x0948, "ai", "ai"},
            {0x0949, "o", "o"},   {0x094A, "o", "o"},  {0x094B, "o", "o"},   {0x094C, "au", "au"}, {0x094E, "e", "e"},
            {0x094F, "aa", "a"},  {0x0955, "e", "e"},  {0x0956, "u", "u"},   {0x0957, "oo", "oo"},
        };
        for (const auto &[c, medial, final] : matras)
            t.matras.insert(c, VowelSound{QString::fromLatin1(medial), QString::fromLatin1(final)});
        // Whole words whose usual spelling the rules may miss. ऑफिस would come out as "ophis" by
        // rule but is listed as "office". Only the exact word matches, so each inflected form
        // needs its own row.
        const std::pair<const char16_t *, const char16_t *> lexicon[] = {
            {u"मैं", u"main"},
            {u"मुझे", u"mujhe"},
            {u"मुझको", u"mujhko"},
            {u"मेरा", u"mera"},
            {u"मेरी", u"meri"},
            {u"मेरे", u"mere"},
            {u"हम", u"hum"},
            {u"हमें", u"humein"},
            {u"हमारा", u"hamara"},
            {u"हमारी", u"hamari"},
            {u"तुम", u"tum"},
            {u"तुम्हें", u"tumhe"},
            {u"तुम्हारा", u"tumhara"},
            {u"तुमने", u"tumne"},
            {u"तू", u"tu"},
            {u"आप", u"aap"},
            {u"आपको", u"aapko"},
            {u"आपका", u"aapka"},
            {u"आपने", u"aapne"},
            {u"वो", u"wo"},
            {u"वह", u"wah"},
            {u"उसे", u"use"},
            {u"उसका", u"uska"},
            {u"उसको", u"usko"},
            {u"उसने", u"usne"},
            {u"उन्हें", u"unhe"},
            {u"उनका", u"unka"},
            {u"उन्होंने", u"unhone"},
            {u"ये", u"ye"},
            {u"यह", u"yah"},
            {u"इसे", u"ise"},
            {u"इसका", u"iska"},
            {u"इसमें", u"isme"},
            {u"कोई", u"koi"},
            {u"किसी", u"kisi"},
            {u"कुछ", u"kuch"},
            {u"सब", u"sab"},
            {u"सभी", u"sabhi"},
            {u"अपना", u"apna"},
            {u"अपने", u"apne"},
            {u"खुद", u"khud"},
            {u"क्या", u"kya"},
            {u"क्यों", u"kyun"},
            {u"कैसे", u"kaise"},
            {u"कैसा", u"kaisa"},
            {u"कैसी", u"kaisi"},
            {u"कहाँ", u"kahan"},
            {u"कहां", u"kahan"},
            {u"कब", u"kab"},
            {u"कौन", u"kaun"},
            {u"कितना", u"kitna"},
            {u"कितने", u"kitne"},
            {u"कितनी", u"kitni"},
            {u"किसका", u"kiska"},
            {u"नहीं", u"nahi"},
            {u"नही", u"nahi"},
            {u"ना", u"na"},
            {u"मत", u"mat"},
            {u"हाँ", u"haan"},
            {u"हां", u"haan"},
            {u"जी", u"ji"},
            {u"ठीक", u"theek"},
            {u"अच्छा", u"accha"},
            {u"अच्छी", u"acchi"},
            {u"बुरा", u"bura"},
            {u"ज़रूर", u"zaroor"},
            {u"जरूर", u"zaroor"},
            {u"शायद", u"shayad"},
            {u"बिल्कुल", u"bilkul"},
            {u"सिर्फ", u"sirf"},
            {u"सिर्फ़", u"sirf"},
            {u"बस", u"bas"},
            {u"फिर", u"phir"},
            {u"बहुत", u"bahut"},
            {u"थोड़ा", u"thoda"},
            {u"ज़्यादा", u"zyada"},
            {u"ज्यादा", u"zyada"},
            {u"कम", u"kam"},
            {u"यहाँ", u"yahan"},
            {u"यहां", u"yahan"},
            {u"वहाँ", u"wahan"},
            {u"वहां", u"wahan"},
            {u"कहीं", u"kahin"},
            {u"अभी", u"abhi"},
            {u"अब", u"ab"},
            {u"तब", u"tab"},
            {u"कभी", u"kabhi"},
            {u"कल", u"kal"},
            {u"आज", u"aaj"},
            {u"परसों", u"parso"},
            {u"सुबह", u"subah"},
            {u"शाम", u"shaam"},
            {u"रात", u"raat"},
            {u"दोपहर", u"dopahar"},
            {u"दिन", u"din"},
            {u"हफ्ते", u"hafte"},
            {u"महीने", u"mahine"},
            {u"साल", u"saal"},
            {u"समय", u"samay"},
            {u"वक्त", u"waqt"},
            {u"वक़्त", u"waqt"},
            {u"बजे", u"baje"},
            {u"घंटे", u"ghante"},
            {u"मिनट", u"minute"},
            {u"जल्दी", u"jaldi"},
            {u"देर", u"der"},
            {u"सोमवार", u"somvar"},
            {u"मंगलवार", u"mangalvar"},
            {u"बुधवार", u"budhvar"},
            {u"गुरुवार", u"guruvar"},
            {u"शुक्रवार", u"shukravar"},
            {u"शनिवार", u"shanivar"},
            {u"रविवार", u"ravivar"},
            {u"इतवार", u"itwar"},
            {u"एक", u"ek"},
            {u"दो", u"do"},
            {u"तीन", u"teen"},
            {u"चार", u"char"},
            {u"पाँच", u"paanch"},
            {u"पांच", u"paanch"},
            {u"छह", u"chhah"},
            {u"छः", u"chhah"},
            {u"सात", u"saat"},
            {u"आठ", u"aath"},
            {u"नौ", u"nau"},
            {u"दस", u"das"},
            {u"ग्यारह", u"gyarah"},
            {u"बारह", u"barah"},
            {u"तेरह", u"terah"},
            {u"चौदह", u"chaudah"},
            {u"पंद्रह", u"pandrah"},
            {u"सोलह", u"solah"},
            {u"सत्रह", u"satrah"},
            {u"अठारह", u"atharah"},
            {u"उन्नीस", u"unnees"},
            {u"बीस", u"bees"},
            {u"सौ", u"sau"},
            {u"हज़ार", u"hazaar"},
            {u"हजार", u"hazaar"},
            {u"लाख", u"lakh"},
            {u"करोड़", u"crore"},
            {u"आधा", u"aadha"},
            {u"है", u"hai"},
            {u"हैं", u"hain"},
            {u"हूँ", u"hoon"},
            {u"हूं", u"hoon"},
            {u"हो", u"ho"},
            {u"था", u"tha"},
            {u"थी", u"thi"},
            {u"थे", u"the"},
            {u"होगा", u"hoga"},
            {u"होगी", u"hogi"},
            {u"होंगे", u"honge"},
            {u"हुआ", u"hua"},
            {u"हुई", u"hui"},
            {u"होता", u"hota"},
            {u"होती", u"hoti"},
            {u"होते", u"hote"},
            {u"रहा", u"raha"},
            {u"रही", u"rahi"},
            {u"रहे", u"rahe"},
            {u"रहूँगा", u"rahunga"},
            {u"करना", u"karna"},
            {u"करता", u"karta"},
            {u"करती", u"karti"},
            {u"करते", u"karte"},
            {u"किया", u"kiya"},
            {u"किए", u"kiye"},
            {u"किये", u"kiye"},
            {u"कर", u"kar"},
            {u"करो", u"karo"},
            {u"करूँगा", u"karunga"},
            {u"करेंगे", u"karenge"},
            {u"करके", u"karke"},
            {u"जाना", u"jana"},
            {u"जाता", u"jata"},
            {u"जाती", u"jati"},
            {u"जाते", u"jate"},
            {u"जाओ", u"jao"},
            {u"गया", u"gaya"},
            {u"गयी", u"gayi"},
            {u"गई", u"gayi"},
            {u"गए", u"gaye"},
            {u"आना", u"aana"},
            {u"आया", u"aaya"},
            {u"आयी", u"aayi"},
            {u"आए", u"aaye"},
            {u"आ", u"aa"},
            {u"आओ", u"aao"},
            {u"देखना", u"dekhna"},
            {u"देखा", u"dekha"},
            {u"देखो", u"dekho"},
            {u"देख", u"dekh"},
            {u"बोलना", u"bolna"},
            {u"बोला", u"bola"},
            {u"बोलो", u"bolo"},
            {u"कहना", u"kehna"},
            {u"कहा", u"kaha"},
            {u"कहो", u"kaho"},
            {u"सुनना", u"sunna"},
            {u"सुना", u"suna"},
            {u"सुनो", u"suno"},
            {u"खाना", u"khana"},
            {u"खाया", u"khaya"},
            {u"खाओ", u"khao"},
            {u"पीना", u"peena"},
            {u"लेना", u"lena"},
            {u"लिया", u"liya"},
            {u"देना", u"dena"},
            {u"दिया", u"diya"},
            {u"मिलना", u"milna"},
            {u"मिला", u"mila"},
            {u"मिलते", u"milte"},
            {u"मिलेंगे", u"milenge"},
            {u"भेजना", u"bhejna"},
            {u"भेजा", u"bheja"},
            {u"भेज", u"bhej"},
            {u"लिखना", u"likhna"},
            {u"लिखा", u"likha"},
            {u"पढ़ना", u"padhna"},
            {u"पढ़ा", u"padha"},
            {u"समझना", u"samajhna"},
            {u"समझा", u"samjha"},
            {u"समझ", u"samajh"},
            {u"चाहिए", u"chahiye"},
            {u"चाहता", u"chahta"},
            {u"चाहती", u"chahti"},
            {u"सकता", u"sakta"},
            {u"सकती", u"sakti"},
            {u"सकते", u"sakte"},
            {u"लगता", u"lagta"},
            {u"लगा", u"laga"},
            {u"पड़ेगा", u"padega"},
            {u"रखना", u"rakhna"},
            {u"और", u"aur"},
            {u"लेकिन", u"lekin"},
            {u"पर", u"par"},
            {u"मगर", u"magar"},
            {u"क्योंकि", u"kyunki"},
            {u"इसलिए", u"isliye"},
            {u"अगर", u"agar"},
            {u"तो", u"to"},
            {u"भी", u"bhi"},
            {u"या", u"ya"},
            {u"कि", u"ki"},
            {u"जब", u"jab"},
            {u"तक", u"tak"},
            {u"से", u"se"},
            {u"को", u"ko"},
            {u"का", u"ka"},
            {u"के", u"ke"},
            {u"की", u"ki"},
            {u"में", u"mein"},
            {u"ने", u"ne"},
            {u"साथ", u"saath"},
            {u"बाद", u"baad"},
            {u"पहले", u"pehle"},
            {u"बिना", u"bina"},
            {u"जैसे", u"jaise"},
            {u"वैसे", u"vaise"},
            {u"पास", u"paas"},
            {u"ऑफिस", u"office"},
            {u"ऑफ़िस", u"office"},
            {u"काम", u"kaam"},
            {u"बात", u"baat"},
            {u"घर", u"ghar"},
            {u"दोस्त", u"dost"},
            {u"यार", u"yaar"},
            {u"भाई", u"bhai"},
            {u"बहन", u"behan"},
            {u"पापा", u"papa"},
            {u"लड़का", u"ladka"},
            {u"लड़की", u"ladki"},
            {u"आदमी", u"aadmi"},
            {u"नाम", u"naam"},
            {u"पैसा", u"paisa"},
            {u"पैसे", u"paise"},
            {u"पानी", u"paani"},
            {u"चाय", u"chai"},
            {u"गाड़ी", u"gaadi"},
            {u"सड़क", u"sadak"},
            {u"शहर", u"shehar"},
            {u"देश", u"desh"},
            {u"दुनिया", u"duniya"},
            {u"किताब", u"kitaab"},
            {u"फोन", u"phone"},
            {u"मोबाइल", u"mobile"},
            {u"मीटिंग", u"meeting"},
            {u"कंपनी", u"company"},
            {u"टीम", u"team"},
            {u"प्रोजेक्ट", u"project"},
            {u"मैसेज", u"message"},
            {u"ईमेल", u"email"},
            {u"कॉल", u"call"},
            {u"डॉक्टर", u"doctor"},
            {u"छुट्टी", u"chhutti"},
            {u"तबीयत", u"tabiyat"},
            {u"दिक्कत", u"dikkat"},
            {u"मदद", u"madad"},
            {u"सवाल", u"sawaal"},
            {u"जवाब", u"jawaab"},
            {u"तरीका", u"tareeka"},
            {u"चीज़", u"cheez"},
            {u"चीज", u"cheez"},
            {u"जगह", u"jagah"},
            {u"तरफ", u"taraf"},
            {u"बारे", u"baare"},
            {u"मौका", u"mauka"},
            {u"सच", u"sach"},
            {u"झूठ", u"jhooth"},
            {u"गलत", u"galat"},
            {u"सही", u"sahi"},
            {u"मुश्किल", u"mushkil"},
            {u"आसान", u"aasaan"},
            {u"ज़रूरत", u"zaroorat"},
            {u"जरूरत", u"zaroorat"},
            {u"इंतज़ार", u"intezaar"},
            {u"माफ़", u"maaf"},
            {u"शुक्रिया", u"shukriya"},
            {u"धन्यवाद", u"dhanyavaad"},
            {u"नमस्ते", u"namaste"},
            {u"मतलब", u"matlab"},
            {u"यानी", u"yaani"},
            {u"अरे", u"arre"},
            {u"स्कूल", u"school"},
            {u"कॉलेज", u"college"},
            {u"इंजीनियर", u"engineer"},
            {u"हॉस्पिटल", u"hospital"},
            {u"लैपटॉप", u"laptop"},
            {u"गूगल", u"google"},
            {u"इंटरनेट", u"internet"},
            {u"ऐप", u"app"},
            {u"फाइल", u"file"},
            {u"टाइम", u"time"},
            {u"रिपोर्ट", u"report"},
            {u"अपडेट", u"update"},
            {u"व्हाट्सएप", u"whatsapp"},
            {u"प्लीज", u"please"},
            {u"सॉरी", u"sorry"},
            {u"थैंक्स", u"thanks"},
            {u"मुंबई", u"mumbai"},
            {u"दिल्ली", u"delhi"},
            {u"बैंगलोर", u"bangalore"},
            {u"इंडिया", u"india"},
        };
        // Keys are normalised because resolveNormalised() looks up the NFC form. Without this, a
        // row typed with a precomposed nukta letter would never match.
        for (const auto &[word, spelling] : lexicon)
            t.lexicon.insert(QString::fromUtf16(word).normalized(QString::NormalizationForm_C),
                             QString::fromUtf16(spelling));
        return t;
    }();
    return t;
}

constexpr char32_t nuktaSign = 0x093C;
constexpr char32_t virama = 0x094D;

// Leaves out U+0964 to U+0970, the punctuation and digits in the middle of the block. They end a
// word in toLatin(), which converts them on their own, and they make learn() reject a word.
bool isDevanagariLetterOrSign(char32_t c)
{
    return (c >= 0x0900 && c <= 0x0963) || (c >= 0x0971 && c <= 0x097F) || (c >= 0xA8E0 && c <= 0xA8FF);
}

// Splits a word into units, from left to right. A consonant opens a unit with an inherent "a", and
// the signs after it change that unit: मस्त gives "m" with inherent, "s" with none because of its
// virama, and "t" with inherent. Code points that no branch knows are stepped over and leave no
// trace. The word should be in NFC, since the nukta handling expects the sign after its base
// letter.
std::vector<Unit> parse(const QString &word)
{
    const Tables &t = tables();
    const QList<uint> s = word.toUcs4();
    std::vector<Unit> units;
    // Signs act on the unit before them. When a word begins with a sign there is none, so an empty
    // unit without a vowel is added first; calling back() on the empty vector would be undefined.
    auto last = [&units]() -> Unit & {
        if (units.empty())
            units.push_back(Unit{QString(), Slot::none, {}, false, false});
        return units.back();
    };
    for (qsizetype i = 0; i < s.size();) {
        const char32_t c = s[i];
        // The cluster ज्ञ is spelled "gy" as a whole. It has to be tested before the consonant
        // lookup, which would otherwise take its letters one by one and give "jn". All three code
        // points are consumed.
        if (c == 0x091C && i + 2 < s.size() && s[i + 1] == virama && s[i + 2] == 0x091E) {
            units.push_back(Unit{QStringLiteral("gy"), Slot::inherent, {}, false, false});
            i += 3;
            continue;
        }
        if (auto it = t.consonants.constFind(c); it != t.consonants.constEnd()) {
            QString onset = *it;
            ++i;
            if (i < s.size() && s[i] == nuktaSign) {
                // A letter with no entry in the nukta table keeps its plain spelling, and the sign
                // is consumed either way.
                onset = t.nuktaConsonants.value(c, onset);
                ++i;
            }
            units.push_back(Unit{onset, Slot::inherent, {}, false, false});
            continue;
        }
        if (auto it = t.independentVowels.constFind(c); it != t.independentVowels.constEnd())
            units.push_back(Unit{QString(), Slot::explicitVowel, VowelSound{*it, *it}, false, false});
        else if (auto m = t.matras.constFind(c); m != t.matras.constEnd()) {
            // The vowel sign replaces the inherent "a". A second sign on the same unit replaces
            // the first one.
            Unit &u = last();
            u.slot = Slot::explicitVowel;
            u.sound = *m;
        } else if (c == 0x0901 || c == 0x0902)
            last().nasal = true;
        else if (c == 0x0903)
            last().visarga = true;
        else if (c == virama)
            last().slot = Slot::none;
        ++i;
    }
    return units;
}

// True when the word ends in a consonant without a vowel followed by "r" or "y". Such a cluster
// can't be spoken without its final "a": मित्र stays "mitra", while मस्त loses the vowel and
// becomes "mast".
bool endsInSpokenCluster(const std::vector<Unit> &units)
{
    const size_t n = units.size();
    return n >= 2 && units[n - 2].slot == Slot::none
           && (units[n - 1].onset == QLatin1String("r") || units[n - 1].onset == QLatin1String("y"));
}

// Silences inherent vowels that are written in Devanagari but not spoken. It works on the units in
// place, first at the end of the word and then inside it. The first unit of a longer word is never
// changed.
void deleteSchwas(std::vector<Unit> &units)
{
    const size_t n = units.size();
    // A word of one unit keeps its vowel, so न is "na". The check also keeps n - 1 below from
    // wrapping around when there are no units.
    if (n < 2)
        return;
    Unit &lastUnit = units[n - 1];
    // The end has to be settled before the loop, because the unit before it looks at this slot to
    // decide whether its own vowel may go.
    if (lastUnit.slot == Slot::inherent && !lastUnit.nasal && !lastUnit.visarga && !endsInSpokenCluster(units))
        lastUnit.slot = Slot::none;
    if (n < 3)
        return;
    // An inner "a" goes only when both neighbours still have a vowel, so that consonants don't
    // pile up. Going from right to left decides which one goes: in बदलना the "l" loses its vowel
    // first, and then "d" keeps its own because the unit after it has none, giving "badalna". The
    // other direction would give "badlana". Stopping at 1 keeps i - 1 valid.
    for (size_t i = n - 2; i >= 1; --i) {
        Unit &u = units[i];
        const Unit &before = units[i - 1];
        const Unit &after = units[i + 1];
        if (u.slot == Slot::inherent && !u.nasal && !u.visarga && !u.onset.isEmpty() && before.slot != Slot::none
            && !before.nasal && after.slot != Slot::none)
            u.slot = Slot::none;
    }
}

// Respells a standalone vowel at the end of a word when it follows another vowel: नए becomes
// "naye" instead of "nae", and नई becomes "nai" instead of "naee". Other spellings pass through
// unchanged.
QString glide(const QString &spelling)
{
    if (spelling == QLatin1String("e"))
        return QStringLiteral("ye");
    if (spelling == QLatin1String("ee"))
        return QStringLiteral("i");
    return spelling;
}

// Joins the units in order as onset, vowel, nasal and visarga. It must run after deleteSchwas(),
// because every slot still marked inherent is written as "a": सरकार gives "sarkaar" only after its
// second and last units have lost theirs.
QString render(const std::vector<Unit> &units)
{
    QString out;
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit &u = units[i];
        const bool isLast = i + 1 == units.size();
        out += u.onset;
        switch (u.slot) {
        case Slot::none: break;
        case Slot::inherent: out += u'a'; break;
        case Slot::explicitVowel:
            if (!isLast)
                out += u.sound.medial;
            else if (i > 0 && u.onset.isEmpty() && units[i - 1].slot != Slot::none)
                out += glide(u.sound.final);
            else
                out += u.sound.final;
            break;
        }
        if (u.nasal) {
            // The nasal is "m" before a lip consonant and "n" elsewhere, also at the end of a
            // word: लंबा becomes "lamba" and पंखा becomes "pankha". Testing the first letter
            // covers "ph" and "bh" too, and the empty check must come before front().
            const bool labial = !isLast && !units[i + 1].onset.isEmpty()
                                && QStringLiteral("pbmf").contains(units[i + 1].onset.front());
            out += labial ? u'm' : u'n';
        }
        if (u.visarga)
            out += u'h';
    }
    return out;
}

// Brings the user's spellings to the form that resolveNormalised() looks up: trimmed, NFC and
// lower case keys. Entries with a blank key or value are left out. The values keep their letter
// case.
Spellings personalMap(const Spellings &personal)
{
    Spellings map;
    for (auto it = personal.constBegin(); it != personal.constEnd(); ++it) {
        const QString key = it.key().trimmed().normalized(QString::NormalizationForm_C).toLower();
        const QString value = it.value().trimmed();
        if (!key.isEmpty() && !value.isEmpty())
            map.insert(key, value);
    }
    return map;
}

// Expects a map made by personalMap(); raw keys could miss. The personal spelling comes first so
// that it can override the lexicon, and the lexicon comes before the rules. An empty lookup result
// counts as no entry.
QString resolveNormalised(const QString &word, const Spellings &personal)
{
    const QString nfc = word.normalized(QString::NormalizationForm_C);
    if (const QString mine = personal.value(nfc.toLower()); !mine.isEmpty())
        return mine;
    if (const QString known = tables().lexicon.value(nfc); !known.isEmpty())
        return known;
    std::vector<Unit> units = parse(nfc);
    if (!units.empty()) {
        deleteSchwas(units);
        if (QString rendered = render(units); !rendered.isEmpty())
            return rendered;
    }
    // Reached when the rules yield no letters, for example for a lone virama. The word then stays
    // in Devanagari rather than vanishing from the text.
    return nfc;
}

} // namespace

// Covers the whole main block, with digits and punctuation, unlike isDevanagariLetterOrSign(). A
// text holding only Devanagari digits is therefore still converted by toLatin().
bool needsRomanizing(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if ((c >= 0x0900 && c <= 0x097F) || (c >= 0xA8E0 && c <= 0xA8FF))
            return true;
    return false;
}

// For a single word. It prepares the personal map on each call, which is why toLatin() prepares
// the map once and calls resolveNormalised() directly.
QString resolve(const QString &word, const Spellings &personal)
{
    return resolveNormalised(word, personalMap(personal));
}

// Gathers letters in pending and writes them out as one word when something else follows. नया घर।
// becomes "naya ghar.": the space flushes the first word, and the closing mark flushes the second
// before it turns into a full stop.
QString toLatin(const QString &text, const Spellings &personal)
{
    if (!needsRomanizing(text))
        return text;
    const Spellings mine = personalMap(personal);
    QString out;
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty()) {
            out += resolveNormalised(pending, mine);
            pending.clear();
        }
    };
    // Grapheme steps keep vowel signs and marks together with their letter, so the first code
    // point is enough to classify a whole cluster.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        const QList<uint> scalars = character.toUcs4();
        const char32_t first = scalars.first();
        if (isDevanagariLetterOrSign(first)) {
            pending += character;
            continue;
        }
        // A joiner heading its own cluster is dropped without a flush, so the letters on both
        // sides of it remain one word.
        if (first == 0x200C || first == 0x200D)
            continue;
        // The waiting word must be written before the character that ended it, or the two would
        // change places.
        flush();
        // Only a lone mark or digit is converted; a cluster with further code points is copied as
        // it stands. The digits run in order from U+0966, so U+0969 gives an offset of 3 and is
        // written as "3".
        if (scalars.size() == 1 && (first == 0x0964 || first == 0x0965 || first == 0x0970))
            out += u'.';
        else if (scalars.size() == 1 && first >= 0x0966 && first <= 0x096F)
            out += QChar(u'0' + char16_t(first - 0x0966));
        else
            out += character;
    }
    // Writes a word that runs up to the end of the text, where no other character follows to flush
    // it.
    flush();
    return out;
}

// Turns a correction into a word and spelling pair, or gives nothing when it is unsuitable or
// would change nothing. The returned word is trimmed and in NFC, and the checks run on the typed
// text before its letter case is adjusted.
std::optional<Learned> learn(const QString &from, const QString &to)
{
    const QString word = from.trimmed().normalized(QString::NormalizationForm_C);
    QString typed = to.trimmed();
    if (word.isEmpty() || typed.isEmpty())
        return std::nullopt;

    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, typed);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary())
        characters.push_back(typed.mid(start, end - start));
    // The limit counts graphemes, so a letter with combining accents counts once.
    if (characters.size() > 64)
        return std::nullopt;

    // One space, digit or punctuation mark is enough to reject the source, which limits learning
    // to single words. The spelling itself may contain spaces.
    for (char32_t c : word.toUcs4())
        if (!isDevanagariLetterOrSign(c))
            return std::nullopt;
    if (needsRomanizing(typed))
        return std::nullopt;
    for (const QString &character : characters) {
        // Trimming has removed line breaks at the ends, so this catches those inside the spelling.
        // A carriage return with line feed forms one grapheme, and its first code point is within
        // the range.
        const char32_t first = character.toUcs4().first();
        if ((first >= 0x000A && first <= 0x000D) || first == 0x0085 || first == 0x2028 || first == 0x2029)
            return std::nullopt;
    }

    auto isUpper = [](const QString &character) { return character.front().isUpper(); };
    // A single leading capital is taken as sentence case and dropped, so "Nayaa" is stored as
    // "nayaa". A further capital keeps the spelling as typed, as in "WhatsApp" or "USA". A
    // spelling of one capital letter is lowered as well, since no other characters are left to
    // test.
    if (isUpper(characters.first()) && std::none_of(characters.begin() + 1, characters.end(), isUpper))
        typed = typed.toLower();
    // Compares with the result without personal spellings, ignoring case. For नया the spelling
    // "naya" gives nothing, as the rules already write it, while "nayaa" is learned.
    if (typed.toLower() == resolve(word).toLower())
        return std::nullopt;
    return Learned{word, typed};
}

} // namespace Velto::Romanizer
