/*
 * Moves a volume slider and checks that its helper brings the mixer and the settings store to the
 * same level. VolumeScene starts an AudioManager with the stored volume first and adds the slider
 * afterwards; each test then runs one more frame before it looks at or moves the slider.
 */
#include "audio/audio_slider_helper.h"

#include <gtest/gtest.h>

#include "../platform/audio/audio_test_util.h"
#include "audio/audio_manager.h"
#include "audio/mixer_group_extensions.h"
#include "content/sound_table.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "ui/ui_slider.h"

namespace qm {
namespace {

// A -50..0 dB Master slider with its helper, over the game's mixer on a loopback device.
struct VolumeScene {
  Engine engine;
  SettingsStore* store = nullptr;
  audio::AudioService* service = nullptr;
  UISlider* slider = nullptr;
  AudioSliderHelper* helper = nullptr;

  // The manager gets a batch and a frame of its own, so the stored volume is in the mixer before
  // the slider and helper exist.
  explicit VolumeScene(float stored, bool storeIt = true) {
    Log::Clear();
    store = &engine.AddService<SettingsStore>();
    if (storeIt) store->SetFloat("MasterVolume", stored);
    service = &engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
    EXPECT_TRUE(service->Opened());
    content::BuildGameMixer(service->Device().Mix());
    {
      // The manager starts first and applies the stored volume, as in the game.
      Engine::Batch batch(engine);
      AudioManager& manager = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
      manager.mixer = &service->Device().Mix();
      manager.mixerGroups.push_back({MixerGroup::Master, service->Device().Mix().FindGroup(
                                                             MixerGroupName(MixerGroup::Master))});
    }
    engine.RunFrame(0.01f);
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject("Master");
    o.AddComponent<LayoutRect>().sizeDelta = {0.7f, 0.04f};
    slider = &o.AddComponent<UISlider>();
    slider->minValue = -50;
    slider->maxValue = 0;
    helper = &o.AddComponent<AudioSliderHelper>();
    helper->mixerGroup = MixerGroup::Master;
    // The handler keeps this, so a VolumeScene has to stay at the address where it was built.
    slider->onValueChanged().Add([this](float v) { helper->SetdBValue(v); });
  }
  float Mixer() const { return service->Device().Mix().GetFloat("MasterVolume").value_or(0); }
  // The fallback of 123 lies outside the slider's range, so a missing key cannot pass for a stored
  // level.
  float Stored() const { return store->GetFloat("MasterVolume", 123); }
};

TEST(AudioSliderHelper, TheLeftEndIsSilenceAndAnEqualValueWritesNothing) {
  struct Case {
    float slider, applied;
  };
  // Just the exact minimum jumps to -80; -49.9, a tenth above it, goes through unchanged.
  for (const Case c : {Case{-50, -80}, Case{-49.9f, -49.9f}, Case{-12, -12}}) {
    SCOPED_TRACE(c.slider);
    VolumeScene s(0);
    s.engine.RunFrame(0.01f);
    s.slider->SetValue(c.slider);
    EXPECT_FLOAT_EQ(s.Mixer(), c.applied);
    EXPECT_FLOAT_EQ(s.Stored(), c.applied);
    s.store->SetFloat("MasterVolume", 7);  // a write would replace this
    // The mixer already holds this level, so the marker 7 must survive. For -50 this means
    // comparing the mapped -80 and not the slider's own number.
    s.helper->SetdBValue(c.slider);
    EXPECT_FLOAT_EQ(s.Stored(), 7);
  }
}

TEST(AudioSliderHelper, TheSliderStartsAtTheStoredVolumeClampedToItsRange) {
  struct Case {
    float stored, slider, applied;
  };
  // A stored 12 is above the range: the slider stops at 0 and pulls mixer and store down with it.
  // A stored -80 puts the slider at -50, which maps back to -80, so nothing is lost.
  for (const Case c : {Case{-20, -20, -20}, Case{12, 0, 0}, Case{-80, -50, -80}}) {
    SCOPED_TRACE(c.stored);
    VolumeScene s(c.stored);
    s.engine.RunFrame(0.01f);
    EXPECT_FLOAT_EQ(s.slider->value(), c.slider);
    EXPECT_FLOAT_EQ(s.Mixer(), c.applied);
    EXPECT_FLOAT_EQ(s.Stored(), c.applied);
  }
}

}  // namespace
}  // namespace qm
