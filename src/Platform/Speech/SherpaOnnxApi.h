#pragma once

// The part of sherpa-onnx's C API (version 1.13.4) the Moonshine recogniser
// and its voice activity detector use, declared here because the library ships without headers. The
// structs must keep the library's layout field for field: the recogniser
// reads the whole configuration, so every member up to the last one is
// declared, used or not. The library is opened at run time (dlopen), so the
// functions are pointer types resolved by name.

#include <cstdint>

namespace Velto::Platform::SherpaOnnx {

extern "C" {

struct FeatureConfig {
    int32_t sampleRate;
    int32_t featureDim;
};

struct TransducerModelConfig {
    const char *encoder;
    const char *decoder;
    const char *joiner;
};

struct OneModelConfig { // paraformer, NeMo CTC, TDNN, Dolphin, ... : a single model file
    const char *model;
};

struct WhisperModelConfig {
    const char *encoder;
    const char *decoder;
    const char *language;
    const char *task;
    int32_t tailPaddings;
    int32_t enableTokenTimestamps;
    int32_t enableSegmentTimestamps;
};

struct CanaryModelConfig {
    const char *encoder;
    const char *decoder;
    const char *srcLang;
    const char *tgtLang;
    int32_t usePnc;
};

struct CohereTranscribeModelConfig {
    const char *encoder;
    const char *decoder;
    const char *language;
    int32_t usePunct;
    int32_t useItn;
};

struct EncoderDecoderModelConfig { // FireRedAsr
    const char *encoder;
    const char *decoder;
};

struct MoonshineModelConfig {
    const char *preprocessor;
    const char *encoder;
    const char *uncachedDecoder;
    const char *cachedDecoder;
    const char *mergedDecoder; ///< set: the encoder + merged decoder layout
};

struct LanguageModelConfig {
    const char *model;
    float scale;
};

struct SenseVoiceModelConfig {
    const char *model;
    const char *language;
    int32_t useItn;
};

struct FunAsrNanoModelConfig {
    const char *encoderAdaptor;
    const char *llm;
    const char *embedding;
    const char *tokenizer;
    const char *systemPrompt;
    const char *userPrompt;
    int32_t maxNewTokens;
    float temperature;
    float topP;
    int32_t seed;
    const char *language;
    int32_t itn;
    const char *hotwords;
};

struct Qwen3AsrModelConfig {
    const char *convFrontend;
    const char *encoder;
    const char *decoder;
    const char *tokenizer;
    int32_t maxTotalLen;
    int32_t maxNewTokens;
    float temperature;
    float topP;
    int32_t seed;
    const char *hotwords;
};

struct HomophoneReplacerConfig {
    const char *dictDir;
    const char *lexicon;
    const char *ruleFsts;
};

struct OfflineModelConfig {
    TransducerModelConfig transducer;
    OneModelConfig paraformer;
    OneModelConfig nemoCtc;
    WhisperModelConfig whisper;
    OneModelConfig tdnn;
    const char *tokens;
    int32_t numThreads;
    int32_t debug;
    const char *provider;
    const char *modelType;
    const char *modelingUnit;
    const char *bpeVocab;
    const char *telespeechCtc;
    SenseVoiceModelConfig senseVoice;
    MoonshineModelConfig moonshine;
    EncoderDecoderModelConfig fireRedAsr;
    OneModelConfig dolphin;
    OneModelConfig zipformerCtc;
    CanaryModelConfig canary;
    OneModelConfig wenetCtc;
    OneModelConfig omnilingual;
    OneModelConfig medasr;
    FunAsrNanoModelConfig funasrNano;
    OneModelConfig fireRedAsrCtc;
    Qwen3AsrModelConfig qwen3Asr;
    CohereTranscribeModelConfig cohereTranscribe;
};

struct OfflineRecognizerConfig {
    FeatureConfig featConfig;
    OfflineModelConfig modelConfig;
    LanguageModelConfig lmConfig;
    const char *decodingMethod;
    int32_t maxActivePaths;
    const char *hotwordsFile;
    float hotwordsScore;
    const char *ruleFsts;
    const char *ruleFars;
    float blankPenalty;
    HomophoneReplacerConfig hr;
};

struct OfflineRecognizerResult {
    const char *text;
    float *timestamps;
    int32_t count;
    const char *tokens;
    const char *const *tokensArr;
    const char *json;
    const char *lang;
    const char *emotion;
    const char *event;
    float *durations;
    float *ysLogProbs;
    const float *segmentTimestamps;
    const float *segmentDurations;
    const char *segmentTexts;
    const char *const *segmentTextsArr;
    int32_t segmentCount;
};

// The voice activity detector. Silero and TEN take the same fields; only
// Silero's model is set.
struct VadModelFields {
    const char *model;
    float threshold;
    float minSilenceDuration; ///< seconds of quiet that end a stretch of speech
    float minSpeechDuration;
    int32_t windowSize;
    float maxSpeechDuration;
};

struct VadModelConfig {
    VadModelFields sileroVad;
    int32_t sampleRate;
    int32_t numThreads;
    const char *provider;
    int32_t debug;
    VadModelFields tenVad;
};

struct SpeechSegment {
    int32_t start; ///< in samples from the first one accepted
    float *samples;
    int32_t n;
};

struct VoiceActivityDetector; // opaque

using CreateVoiceActivityDetectorFn = const VoiceActivityDetector *(*)(const VadModelConfig *,
                                                                       float bufferSizeInSeconds);
using DestroyVoiceActivityDetectorFn = void (*)(const VoiceActivityDetector *);
using VadAcceptWaveformFn = void (*)(const VoiceActivityDetector *, const float *samples, int32_t n);
using VadEmptyFn = int32_t (*)(const VoiceActivityDetector *);
using VadFrontFn = const SpeechSegment *(*)(const VoiceActivityDetector *);
using VadPopFn = void (*)(const VoiceActivityDetector *);
using DestroySpeechSegmentFn = void (*)(const SpeechSegment *);
using VadResetFn = void (*)(const VoiceActivityDetector *);

struct OfflineRecognizer; // opaque
struct OfflineStream;     // opaque

using CreateOfflineRecognizerFn = const OfflineRecognizer *(*)(const OfflineRecognizerConfig *);
using DestroyOfflineRecognizerFn = void (*)(const OfflineRecognizer *);
using CreateOfflineStreamFn = const OfflineStream *(*)(const OfflineRecognizer *);
using DestroyOfflineStreamFn = void (*)(const OfflineStream *);
using AcceptWaveformOfflineFn = void (*)(const OfflineStream *, int32_t sampleRate, const float *samples, int32_t n);
using DecodeOfflineStreamFn = void (*)(const OfflineRecognizer *, const OfflineStream *);
using GetOfflineStreamResultFn = const OfflineRecognizerResult *(*)(const OfflineStream *);
using DestroyOfflineRecognizerResultFn = void (*)(const OfflineRecognizerResult *);

} // extern "C"

} // namespace Velto::Platform::SherpaOnnx
