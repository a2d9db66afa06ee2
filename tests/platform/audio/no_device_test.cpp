// Its own program: OpenAL picks its backend once per process, so the "no sound card" case is
// forced before anything else touches OpenAL.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/core/log.h"

namespace qm::audio {
namespace {

TEST(AudioDevice, WithoutASoundCardRunsSilentlyWithOneWarning) {
  ::setenv("ALSOFT_DRIVERS", "qm-no-such-driver", 1);
  Log::Clear();
  AudioDevice device;
  EXPECT_FALSE(device.Open({.output = AudioOutput::Speakers}));
  EXPECT_EQ(device.Output(), AudioOutput::Silent);
  Source source = device.CreateSource();
  source.Play();
  source.PlayOneShot();
  EXPECT_FALSE(source.IsPlaying());
  device.Advance(1.0 / 60.0);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1u);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace qm::audio
