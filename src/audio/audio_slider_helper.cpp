#include "audio/audio_slider_helper.h"

#include "audio/audio_manager.h"
#include "audio/mixer_group_extensions.h"
#include "platform/store/store.h"
#include "ui/ui_slider.h"

namespace qm {

void AudioSliderHelper::onCreate() {
  UISlider* slider = object().GetComponent<UISlider>();
  const SettingsStore* store = engine().GetService<SettingsStore>();
  if (!slider || !store) return;
  float stored = store->GetFloat(MixerGroupExtensions::GetString(mixerGroup), 0);
  if (mathf::IsBad(stored)) stored = 0;
  slider->SetValue(stored);
  // A stored volume outside the slider's range is clamped: the mixer and the store get what
  // the slider shows, even when the slider already stood there.
  if (slider->value() != stored) Apply(slider->value());
}

void AudioSliderHelper::SetdBValue(float value) {
  if (mathf::IsBad(value) || value == m_dBValue) return;
  Apply(value);
}

void AudioSliderHelper::Apply(float value) {
  m_dBValue = value <= kSilentFrom ? kSilence : value;
  if (AudioManager* audio = AudioManager::instance.get()) {
    audio->UpdateMixerGroupVolume(MixerGroupExtensions::GetString(mixerGroup), m_dBValue);
  }
}

}  // namespace qm
