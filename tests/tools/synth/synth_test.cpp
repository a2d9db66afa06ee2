/*
 * Tests the sound synthesiser from recipe text to finished samples. Parser tests feed text to
 * ParseRecipe and look at either the RecipeError or the resulting sound; render tests pass a sound
 * to Render and judge the buffer directly or through CheckSamples, where nullopt means accepted
 * and any value is a complaint. The file-based tests go through SynthesiseFile, which puts the
 * path in front of a recipe's fault, and the last two run it on the game's own recipes, so editing
 * those can fail a test here.
 */
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "synth/recipe.h"
#include "tests/support/temp_dir.h"

namespace qm::synth {
namespace {

const std::filesystem::path kRecipeDir = std::filesystem::path(QM_SOURCE_DIR) / "assets" / "sounds";

TEST(Recipe, ReportsTheLineAndReasonOfAFault) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"voice wave=sine", 1, "expected 'sound' first"},
      {"sound length=0.2\n\nvoice wave=bell", 3, "unknown wave 'bell'"},
      {"sound length=0.2\nvoice freq=abc", 2, "'abc' is not a number for freq"},
      {"sound length=0.2\nvoice volume=3", 2, "volume must lie in 0..1, not 3"},
      {"sound length=0.2\nvoice colour=red", 2, "unknown key 'colour'"},
      {"sound length=0.2\nvoice volume", 2, "expected key=value, not 'volume'"},
      {"sound length=1 loop=yes\nvoice freq=440 to=880", 2, "cannot slide"},
      {"sound tempo=120\ninstrument a\npattern p a C5 H5", 3, "'H5' is not a note"},
      {"sound tempo=120\ninstrument a\npattern p a - C5", 3, "no note sounds before it"},
      {"sound tempo=120\nsection nothing", 2, "unknown pattern 'nothing'"},
      {"sound tempo=120 length=3", 1, "drop length"},
      {"# only a comment\nsound length=0.2", 2, "at least one voice"},
      {"sound length=nan\nvoice", 1, "'nan' is not a number for length"},
  };
  for (const Case& c : cases) {
    RecipeError error;
    EXPECT_FALSE(ParseRecipe(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    // The reason is matched as a substring, so a message may say more than the table does.
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.text << " -> " << error.reason;
  }
}

TEST(Recipe, FileErrorsNameTheFileAndLine) {
  const test::TempDir folder("qm-synth-recipe");
  const std::filesystem::path& dir = folder.path();
  const auto path = (dir / "bad.sfx").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // SynthesiseFile opens the file.
  std::ofstream(path) << "# a broken recipe\nsound length=0.2\nvoice wave=bell\n";
  std::string error;
  EXPECT_FALSE(SynthesiseFile(path, &error).has_value());
  EXPECT_EQ(error, path + ":3: unknown wave 'bell'");
  std::ofstream(path) << "sound length=0.2 gain=4\nvoice wave=square volume=1\n";
  EXPECT_FALSE(SynthesiseFile(path, &error).has_value());
  // rfind with position 0 is a starts-with test; the text after the prefix is left open.
  EXPECT_EQ(error.rfind(path + ":1: the sound clips", 0), 0u) << error;
  EXPECT_FALSE(SynthesiseFile((dir / "missing.sfx").string(), &error).has_value());
  EXPECT_NE(error.find("cannot open the recipe"), std::string::npos);
}

TEST(Recipe, SongLengthIsItsSections) {
  RecipeError error;
  // 150 beats a minute times 4 steps a beat is 10 steps a second. The two lines for p follow one
  // another, 4 + 4 steps, rather than the second replacing the first.
  const auto recipe = ParseRecipe(
      "sound tempo=150 stepsperbeat=4\ninstrument a wave=sine\n"
      "pattern p a C5 - . E5\npattern p a G5 . . .\nsection p\nsection p",
      error);
  ASSERT_TRUE(recipe.has_value()) << error.reason;
  EXPECT_FLOAT_EQ(recipe->sound.length, 1.6f);  // 2 sections of 8 steps of 0.1 s
  // One pass of p sounds C5, E5 and G5, and each note becomes a voice, so two sections give 6.
  // Voice 3 is therefore the first note of the second section, at 8 * 0.1 s.
  ASSERT_EQ(recipe->sound.voices.size(), 6u);
  EXPECT_NEAR(recipe->sound.voices[0].length, 0.2f * 0.85f, 1e-6f);  // C5 held for two steps
  EXPECT_NEAR(recipe->sound.voices[3].start, 0.8f, 1e-6f);
}

TEST(Synth, LoopHoldsWholeCyclesAndStartsAndEndsOnZero) {
  RecipeError error;
  const auto recipe =
      ParseRecipe("sound length=0.5 loop=yes\nvoice wave=sine freq=441.3 volume=0.8", error);
  ASSERT_TRUE(recipe.has_value()) << error.reason;
  // A loop needs a whole number of cycles: 441.3 * 0.5 = 220.65 is rounded to 221, and 221 / 0.5
  // gives 442 Hz.
  EXPECT_FLOAT_EQ(recipe->sound.voices[0].freq, 442.0f);  // 221 cycles in 0.5 s
  const auto samples = Render(recipe->sound);
  ASSERT_EQ(samples.size(), 22050u);
  EXPECT_EQ(CheckSamples(samples, true), std::nullopt);
  // one more sample of the same sine would land back exactly on the first
  EXPECT_NEAR(samples.back(), -std::sin(2.0 * 3.14159265358979 * 442.0 / kSampleRate) * 0.8, 1e-4);
}

// The second argument says whether the buffer is to loop. A loop is also judged where its end
// meets its start.
TEST(Synth, CheckSamplesFindsClippingAndSeams) {
  EXPECT_NE(CheckSamples({0.0f, 1.5f, 0.0f}, false), std::nullopt);
  EXPECT_NE(CheckSamples({0.0f, 0.0f}, false), std::nullopt);  // silent
  EXPECT_NE(CheckSamples({0.5f, 0.2f, 0.0f}, true), std::nullopt);
  EXPECT_NE(CheckSamples({0.0f, 0.2f, 0.5f}, true), std::nullopt);
  // The end at 0.01 is close enough to the start at 0 to pass as a seam, and the four values sum
  // to zero, so there is no offset to complain of.
  EXPECT_EQ(CheckSamples({0.0f, 0.2f, -0.21f, 0.01f}, true), std::nullopt);
  EXPECT_NE(CheckSamples({0.0f, 0.5f, 0.4f}, false), std::nullopt);  // cut off
  EXPECT_NE(CheckSamples({0.4f, 0.5f, 0.0f}, false), std::nullopt);  // starts on a click
  EXPECT_EQ(CheckSamples({0.0f, 0.5f, -0.5f, 0.0f}, false), std::nullopt);
}

// A sound whose samples do not average out to zero pushes the speaker off centre and eats
// headroom; one that reaches full scale clips on the way out.
TEST(Synth, CheckSamplesFindsAnOffsetAndAPeakAtFullScale) {
  EXPECT_NE(CheckSamples({0.0f, 0.5f, 0.5f, 0.0f}, false), std::nullopt);  // mean 0.25
  // Same peak as the case above with one sample negated: the mean falls to 0, which leaves the
  // offset as the only difference between them.
  EXPECT_EQ(CheckSamples({0.0f, 0.5f, -0.5f, 0.0f}, false), std::nullopt);
  // The mean is 0 and both ends are silent, so the peak alone must cause the refusal.
  EXPECT_NE(CheckSamples({0.0f, 1.0f, -1.0f, 0.0f}, false), std::nullopt);  // full scale
}

TEST(Synth, NarrowPulsesCarryNoOffset) {
  // A bare pulse between -1 and 1 with duty 0.125 has a mean of 0.125 - 0.875 = -0.75. At volume
  // 0.3, sounding for 0.4 s of 0.5 s, that would leave -0.18, far beyond the limit of 0.002.
  for (const float duty : {0.125f, 0.25f, 0.5f, 0.75f}) {
    SoundDef sound;
    sound.length = 0.5f;
    VoiceDef voice;
    voice.wave = Wave::Square;
    voice.duty = duty;
    voice.freq = 441;
    voice.length = 0.4f;
    voice.volume = 0.3f;
    sound.voices = {voice};
    const std::vector<float> samples = Render(sound);
    double sum = 0;
    for (const float v : samples) sum += v;
    EXPECT_LT(std::abs(sum / double(samples.size())), 0.002) << "duty " << duty;
  }
}

// Equal temperament from A4: C5 is 3 semitones up, 440 * 2^(3/12) = 523.251, and F#3 is 15 down. A
// letter outside A to G, octave 9 and a missing octave give no value.
TEST(Synth, NoteFrequencies) {
  EXPECT_FLOAT_EQ(*NoteFrequency("A4"), 440.0f);
  EXPECT_NEAR(*NoteFrequency("C5"), 523.251f, 0.01f);
  EXPECT_NEAR(*NoteFrequency("Bb4"), 466.164f, 0.01f);
  EXPECT_NEAR(*NoteFrequency("F#3"), 184.997f, 0.01f);
  EXPECT_FALSE(NoteFrequency("H2").has_value());
  EXPECT_FALSE(NoteFrequency("C9").has_value());
  EXPECT_FALSE(NoteFrequency("C").has_value());
}

TEST(Synth, EveryGameRecipeRendersCleanly) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kRecipeDir)) {
    if (entry.path().extension() != ".sfx") continue;
    ++count;
    std::string error;
    const auto samples = SynthesiseFile(entry.path().string(), &error);
    // EXPECT rather than ASSERT, so one run reports every recipe that fails.
    EXPECT_TRUE(samples.has_value()) << error;
  }
  // The fixed count keeps the loop from passing over too few files. Adding or removing a recipe
  // means changing it.
  EXPECT_EQ(count, 21);
}

TEST(Synth, ThemeIsALoopOfAtLeastThirtySeconds) {
  std::string error;
  const auto samples = SynthesiseFile((kRecipeDir / "theme.sfx").string(), &error);
  ASSERT_TRUE(samples.has_value()) << error;
  EXPECT_GE(samples->size(), 30u * kSampleRate);
  float peak = 0.0f;
  for (float s : *samples) peak = std::max(peak, std::abs(s));
  // A lower bound on the peak, so a theme that is nearly silent fails even though its length is
  // right.
  EXPECT_GT(peak, 0.3f);
  // Both ends must lie near zero, or the jump from the last sample to the first would click on
  // every repeat.
  EXPECT_LT(std::abs(samples->front()), 0.02f);
  EXPECT_LT(std::abs(samples->back()), 0.02f);
}

}  // namespace
}  // namespace qm::synth
