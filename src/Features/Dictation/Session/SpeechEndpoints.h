#pragma once

#include "Backend/Endpoints.h"
#include "Models/Dictation/DictationAccountRecords.h"
#include "Models/Dictation/DictationRecords.h"

namespace Velto::SpeechEndpoints {

/// The speech-side requests of dictation: all on the API host, no query,
/// bearer token sent.
/// GET "/v1/dictation/dictionary", no body.
inline Endpoint<DictionaryList> dictionary()
{
    return Endpoint<DictionaryList>(Endpoints::detail::dictionary());
}
/// POST "/v1/operator/stt-token" with an empty JSON object.
inline Endpoint<SttToken> sttToken()
{
    return Endpoints::sttToken<SttToken>();
}
/// POST "/v1/operator/dictation-transcribe" with `body`.
inline Endpoint<TranscribeResponse> dictationTranscribe(const TranscribeBody &body)
{
    return Endpoints::dictationTranscribe<TranscribeResponse>(body);
}
/// GET "/v1/dictation/settings", no body.
inline Endpoint<DictationSettingsResponse> settings()
{
    return Endpoints::dictationSettings<DictationSettingsResponse>();
}
/// POST "/v1/dictation/devices" with `body`.
inline Endpoint<DeviceRegisterResponse> registerDevice(const DeviceRegisterBody &body)
{
    return Endpoints::registerDictationDevice<DeviceRegisterResponse>(body);
}

} // namespace Velto::SpeechEndpoints
