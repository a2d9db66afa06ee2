// The OpenAL Soft extensions the audio device names, for the browser build: emscripten's
// WebAudio OpenAL has no loopback device (no capture, no offline render), so these are
// declared here and answered by loopback_web.cpp with "not available".
#pragma once

#include <AL/alc.h>

#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A

#ifdef __cplusplus
extern "C" {
#endif
ALCdevice* alcLoopbackOpenDeviceSOFT(const ALCchar* deviceName);
ALCboolean alcIsRenderFormatSupportedSOFT(ALCdevice* device, ALCsizei freq, ALCenum channels,
                                          ALCenum type);
void alcRenderSamplesSOFT(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);
#ifdef __cplusplus
}
#endif
