// The browser has no loopback audio device: opening one fails, so --audio-capture and the
// loopback output report "could not be opened" there, and the game plays through WebAudio.
#include <AL/alext.h>

#include <cstring>

extern "C" {

ALCdevice* alcLoopbackOpenDeviceSOFT(const ALCchar* /*deviceName*/) { return nullptr; }

ALCboolean alcIsRenderFormatSupportedSOFT(ALCdevice* /*device*/, ALCsizei /*freq*/,
                                          ALCenum /*channels*/, ALCenum /*type*/) {
  return ALC_FALSE;
}

// Never reached without a loopback device; renders silence all the same.
void alcRenderSamplesSOFT(ALCdevice* /*device*/, ALCvoid* buffer, ALCsizei samples) {
  if (buffer && samples > 0)
    std::memset(buffer, 0, static_cast<size_t>(samples) * 2 * sizeof(float));
}
}
