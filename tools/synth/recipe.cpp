/*
 * Turns recipe text into a list of timed voices, line by line, then renders and checks the result.
 * ParseRecipe cuts a line into words and passes them to the handler for its first word; the
 * handlers share one Parser, which carries the sound being built, the instruments and patterns by
 * name, and the song time used so far. Order matters: the sound line decides between effect and
 * song, an instrument must come before its patterns, and a pattern before the sections that play
 * it. Song notes end up as ordinary voices, so rendering needs no notion of steps. The first
 * failure ends the parse.
 */
#include "synth/recipe.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace qm::synth {
namespace {

struct Instrument {
  // Start, length and freq keep their defaults here; ParseSection sets them on a copy for each
  // note.
  VoiceDef voice;
  float gate = 0.85f;  // fraction of the held steps the gate stays open
};

// One entry per time slot, holds and rests included, so an entry's index times stepSeconds is its
// offset within a section.
struct Pattern {
  std::string instrument;
  struct Step {
    float freq = 0.0f;  // 0 = rest
    int held = 1;       // steps, including this one
  };
  std::vector<Step> steps;
  int lastNote = -1;  // index in steps of the note a "-" extends
};

// State of a single ParseRecipe call. `error` refers to the caller's object, so a reason recorded
// by a handler needs no passing back.
struct Parser {
  RecipeError& error;
  int line = 0;
  bool haveSound = false;
  bool isSong = false;
  float stepSeconds = 0.0f;
  Recipe recipe{};
  std::map<std::string, Instrument> instruments{};
  std::map<std::string, Pattern> patterns{};
  // Seconds taken by the sections read so far, which is also where the next one starts.
  float songLength = 0.0f;

  // Returns false so that a handler can record its reason and give up in one return statement.
  bool Fail(std::string reason) {
    error = {line, std::move(reason)};
    return false;
  }
};

// The words are views into `text`, which must outlive them. A carriage return counts as white
// space, so CRLF line ends leave no stray character on the last word.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // Trailing blanks reach this point with end == at and must not add an empty word.
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// A comment starts with a '#' that begins a word, so sharps such as F#4 stay notes.
std::string_view StripComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
      return line.substr(0, i);
  }
  return line;
}

// The whole word has to be a number: "12Hz" stops the conversion at the H and is refused.
// from_chars also accepts "inf" and "nan", hence the isfinite test.
std::optional<float> Number(std::string_view text) {
  float value = 0.0f;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A key's value as a number within [low, high], or a failure naming the key.
bool Read(Parser& p, std::string_view key, std::string_view text, float low, float high,
          float& out) {
  const auto value = Number(text);
  if (!value) return p.Fail("'" + std::string(text) + "' is not a number for " + std::string(key));
  if (*value < low || *value > high) {
    std::ostringstream range;
    range << key << " must lie in " << low << ".." << high << ", not " << text;
    return p.Fail(range.str());
  }
  // Written only on success, so a refused value leaves the default in place. Both bounds are
  // themselves allowed.
  out = *value;
  return true;
}

// Tries a note name first, then plain Hz. The two cannot be confused, as a note starts with a
// letter A to G: "A4" gives 440 through the first path, "440" through the second.
bool ReadPitch(Parser& p, std::string_view key, std::string_view text, float& out) {
  if (const auto note = NoteFrequency(std::string(text))) {
    out = *note;
    return true;
  }
  return Read(p, key, text, 1.0f, 22050.0f, out);
}

bool ReadYesNo(Parser& p, std::string_view key, std::string_view text, bool& out) {
  if (text == "yes")
    out = true;
  else if (text == "no")
    out = false;
  else
    return p.Fail(std::string(key) + " must be yes or no, not " + std::string(text));
  return true;
}

// The keys voices and instruments share; `timed` adds start, length, freq, to.
bool ReadVoiceKey(Parser& p, std::string_view key, std::string_view value, VoiceDef& v,
                  bool timed) {
  if (key == "wave") {
    static const std::map<std::string_view, Wave> kWaves = {{"square", Wave::Square},
                                                            {"triangle", Wave::Triangle},
                                                            {"saw", Wave::Saw},
                                                            {"sine", Wave::Sine},
                                                            {"noise", Wave::Noise}};
    const auto found = kWaves.find(value);
    if (found == kWaves.end()) return p.Fail("unknown wave '" + std::string(value) + "'");
    v.wave = found->second;
    return true;
  }
  if (key == "slide") {
    if (value != "exp" && value != "linear") return p.Fail("slide must be exp or linear");
    v.slideLinear = value == "linear";
    return true;
  }
  if (key == "seed") {
    float seed = 0.0f;
    // The minimum of 1 keeps zero out, a state the xorshift noise generator could not leave.
    if (!Read(p, key, value, 1.0f, 1.0e9f, seed)) return false;
    v.seed = static_cast<std::uint32_t>(seed);
    return true;
  }
  // For an instrument `timed` is false, so these four keys fall through to the unknown-key
  // failure: the pattern's notes and steps decide them instead.
  if (timed && key == "start") return Read(p, key, value, 0.0f, 600.0f, v.start);
  if (timed && key == "length") return Read(p, key, value, 0.001f, 600.0f, v.length);
  if (timed && key == "freq") return ReadPitch(p, key, value, v.freq);
  if (timed && key == "to") return ReadPitch(p, key, value, v.slideTo);
  if (key == "duty") return Read(p, key, value, 0.05f, 0.95f, v.duty);
  if (key == "vibrato") return Read(p, key, value, 0.0f, 100.0f, v.vibratoRate);
  if (key == "vibratodepth") return Read(p, key, value, 0.0f, 1.0f, v.vibratoDepth);
  if (key == "tremolo") return Read(p, key, value, 0.0f, 100.0f, v.tremoloRate);
  if (key == "tremolodepth") return Read(p, key, value, 0.0f, 1.0f, v.tremoloDepth);
  if (key == "volume") return Read(p, key, value, 0.0f, 1.0f, v.volume);
  if (key == "attack") return Read(p, key, value, 0.0f, 60.0f, v.envelope.attack);
  if (key == "decay") return Read(p, key, value, 0.0f, 60.0f, v.envelope.decay);
  if (key == "sustain") return Read(p, key, value, 0.0f, 1.0f, v.envelope.sustain);
  if (key == "release") return Read(p, key, value, 0.0f, 60.0f, v.envelope.release);
  return p.Fail("unknown key '" + std::string(key) + "'");
}

// Splits each word from `first` on at its first '=' and hands both halves to onKey, which must
// have called Fail before it returns false. A key given twice is simply read twice, so the later
// value wins.
template <typename OnKey>
bool ForEachKey(Parser& p, const std::vector<std::string_view>& words, std::size_t first,
                OnKey onKey) {
  for (std::size_t i = first; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == words[i].size()) {
      return p.Fail("expected key=value, not '" + std::string(words[i]) + "'");
    }
    if (!onKey(words[i].substr(0, eq), words[i].substr(eq + 1))) return false;
  }
  return true;
}

bool ParseSound(Parser& p, const std::vector<std::string_view>& words) {
  if (p.haveSound) return p.Fail("a recipe has one 'sound' line");
  p.haveSound = true;
  // Kept for problems that belong to the whole sound and show up only after the last line or after
  // rendering.
  p.recipe.soundLine = p.line;
  SoundDef& s = p.recipe.sound;
  bool haveLength = false;
  float tempo = 0.0f;
  float stepsPerBeat = 4.0f;
  const bool ok = ForEachKey(p, words, 1, [&](std::string_view key, std::string_view value) {
    if (key == "length") {
      haveLength = true;
      return Read(p, key, value, 0.01f, 600.0f, s.length);
    }
    if (key == "loop") return ReadYesNo(p, key, value, s.loop);
    if (key == "gain") return Read(p, key, value, 0.0f, 4.0f, s.gain);
    if (key == "lowpass") return Read(p, key, value, 20.0f, 20000.0f, s.lowpass);
    if (key == "tempo") return Read(p, key, value, 20.0f, 400.0f, tempo);
    if (key == "stepsperbeat") return Read(p, key, value, 1.0f, 16.0f, stepsPerBeat);
    return p.Fail("unknown key '" + std::string(key) + "'");
  });
  if (!ok) return false;
  // Read accepts no tempo below 20, so 0 can only mean that the key was absent.
  p.isSong = tempo > 0.0f;
  if (p.isSong && haveLength) return p.Fail("a song's length comes from its sections; drop length");
  if (!p.isSong && !haveLength) return p.Fail("sound needs a length (or a tempo for a song)");
  // A tempo of 150 with 4 steps per beat gives 60 / 600 = 0.1 seconds a step.
  p.stepSeconds = p.isSong ? 60.0f / (tempo * stepsPerBeat) : 0.0f;
  return true;
}

bool ParseVoice(Parser& p, const std::vector<std::string_view>& words) {
  if (p.isSong) return p.Fail("a song plays instruments, not voices");
  VoiceDef v;
  if (p.recipe.sound.loop) {
    // A loop's voices play the whole loop at a steady level unless the recipe says otherwise.
    v.length = p.recipe.sound.length;
    v.envelope = {.attack = 0.0f, .decay = 0.0f, .sustain = 1.0f, .release = 0.0f};
  }
  // The keys are read after the loop defaults are set, so that they can override them.
  if (!ForEachKey(p, words, 1, [&](std::string_view k, std::string_view val) {
        return ReadVoiceKey(p, k, val, v, true);
      })) {
    return false;
  }
  if (p.recipe.sound.loop && v.slideTo > 0.0f)
    return p.Fail("a looping sound cannot slide its pitch: the seam would jump");
  p.recipe.sound.voices.push_back(v);
  return true;
}

bool ParseInstrument(Parser& p, const std::vector<std::string_view>& words) {
  if (!p.isSong) return p.Fail("instruments belong to a song (sound with a tempo)");
  // A '=' in the second word means the name was left out and the first key stands in its place.
  if (words.size() < 2 || words[1].find('=') != std::string_view::npos)
    return p.Fail("instrument needs a name");
  const std::string name(words[1]);
  if (p.instruments.contains(name)) return p.Fail("instrument '" + name + "' is defined twice");
  Instrument inst;
  const bool ok = ForEachKey(p, words, 2, [&](std::string_view k, std::string_view val) {
    if (k == "gate") return Read(p, k, val, 0.05f, 1.0f, inst.gate);
    return ReadVoiceKey(p, k, val, inst.voice, false);
  });
  if (!ok) return false;
  p.instruments.emplace(name, inst);
  return true;
}

bool ParsePattern(Parser& p, const std::vector<std::string_view>& words) {
  if (!p.isSong) return p.Fail("patterns belong to a song (sound with a tempo)");
  if (words.size() < 3) return p.Fail("pattern needs a name, an instrument and steps");
  const std::string name(words[1]);
  const std::string instrument(words[2]);
  if (!p.instruments.contains(instrument)) return p.Fail("unknown instrument '" + instrument + "'");
  // Creates the pattern on first use. An empty instrument marks it as new, since Split yields no
  // empty words; a later line with the same name appends to the same steps.
  Pattern& pattern = p.patterns[name];
  if (pattern.instrument.empty()) pattern.instrument = instrument;
  if (pattern.instrument != instrument)
    return p.Fail("pattern '" + name + "' already plays " + pattern.instrument);
  for (std::size_t i = 3; i < words.size(); ++i) {
    const std::string token(words[i]);
    if (token == ".") {
      pattern.steps.push_back({});
      pattern.lastNote = -1;
    } else if (token == "-") {
      // lastNote survives from one line to the next, so a continuation line may open with "-".
      // After a rest there is nothing to hold.
      if (pattern.lastNote < 0) return p.Fail("'-' holds a note, but no note sounds before it");
      // The hold takes a slot of its own, silent like a rest, so later notes keep their time. "C5
      // - E5" stores C5 with held 2, an empty step, then E5 at index 2.
      pattern.steps.push_back({});
      ++pattern.steps[static_cast<std::size_t>(pattern.lastNote)].held;
    } else if (const auto freq = NoteFrequency(token)) {
      pattern.lastNote = static_cast<int>(pattern.steps.size());
      pattern.steps.push_back({.freq = *freq, .held = 1});
    } else {
      return p.Fail("'" + token + "' is not a note (such as C5, F#3, Bb4), '-' or '.'");
    }
  }
  return true;
}

// Turns the steps of each named pattern into voices, all patterns starting together at songLength.
// Notes are copied now, so a pattern continued further down changes only the sections after that.
bool ParseSection(Parser& p, const std::vector<std::string_view>& words) {
  if (!p.isSong) return p.Fail("sections belong to a song (sound with a tempo)");
  if (words.size() < 2) return p.Fail("section needs at least one pattern");
  std::size_t longest = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto found = p.patterns.find(std::string(words[i]));
    if (found == p.patterns.end()) return p.Fail("unknown pattern '" + std::string(words[i]) + "'");
    const Pattern& pattern = found->second;
    // Cannot throw: ParsePattern accepts only instruments already defined.
    const Instrument& inst = p.instruments.at(pattern.instrument);
    for (std::size_t s = 0; s < pattern.steps.size(); ++s) {
      const Pattern::Step& step = pattern.steps[s];
      // Skips rests and the slots behind a hold, whose time is already in the note's held count.
      if (step.freq <= 0.0f) continue;
      VoiceDef v = inst.voice;
      v.start = p.songLength + static_cast<float>(s) * p.stepSeconds;
      // With 0.1-second steps, a note held for 2 at gate 0.85 sounds for 0.17 seconds before its
      // release.
      v.length = static_cast<float>(step.held) * p.stepSeconds * inst.gate;
      v.freq = step.freq;
      // The count of voices so far shifts the seed, so repeated noise notes do not all replay the
      // same random values.
      v.seed = inst.voice.seed + static_cast<std::uint32_t>(p.recipe.sound.voices.size());
      p.recipe.sound.voices.push_back(v);
    }
    // The longest pattern sets the section's length; shorter ones stay silent to its end and do
    // not repeat.
    longest = std::max(longest, pattern.steps.size());
  }
  p.songLength += static_cast<float>(longest) * p.stepSeconds;
  p.recipe.sound.length = p.songLength;
  return true;
}

}  // namespace

std::optional<Recipe> ParseRecipe(std::string_view text, RecipeError& error) {
  Parser p{.error = error};
  std::size_t at = 0;
  while (at <= text.size()) {
    ++p.line;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view lineText = text.substr(at, end - at);
    at = end + 1;
    lineText = StripComment(lineText);
    const auto words = Split(lineText);
    if (words.empty()) continue;
    const std::string_view directive = words[0];
    bool ok = false;
    if (directive != "sound" && !p.haveSound)
      ok = p.Fail("expected 'sound' first");
    else if (directive == "sound")
      ok = ParseSound(p, words);
    else if (directive == "voice")
      ok = ParseVoice(p, words);
    else if (directive == "instrument")
      ok = ParseInstrument(p, words);
    else if (directive == "pattern")
      ok = ParsePattern(p, words);
    else if (directive == "section")
      ok = ParseSection(p, words);
    else
      ok = p.Fail("unknown directive '" + std::string(directive) + "'");
    if (!ok) return std::nullopt;
  }
  if (!p.haveSound) {
    p.Fail("empty recipe: expected a 'sound' line");
    return std::nullopt;
  }
  // From here on a failure concerns the recipe as a whole and is reported at its sound line.
  p.line = p.recipe.soundLine;
  if (p.isSong && p.songLength <= 0.0f) {
    p.Fail("a song needs at least one section");
    return std::nullopt;
  }
  // Also catches a song whose sections hold nothing but rests.
  if (p.recipe.sound.voices.empty()) {
    p.Fail("a sound needs at least one voice or note");
    return std::nullopt;
  }
  // Has to wait until here: a song's length is final only after its last section, and the snapped
  // frequencies depend on it.
  SnapToLoop(p.recipe.sound);
  return p.recipe;
}

std::optional<std::vector<float>> SynthesiseFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ":0: cannot open the recipe";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  RecipeError recipeError;
  const auto recipe = ParseRecipe(text.str(), recipeError);
  if (!recipe) {
    if (error) *error = path + ":" + std::to_string(recipeError.line) + ": " + recipeError.reason;
    return std::nullopt;
  }
  auto samples = Render(recipe->sound);
  // A recipe can parse and still sound wrong, for instance by clipping, so the rendered samples
  // can fail it too.
  if (const auto problem = CheckSamples(samples, recipe->sound.loop)) {
    if (error) *error = path + ":" + std::to_string(recipe->soundLine) + ": the sound " + *problem;
    return std::nullopt;
  }
  return samples;
}

}  // namespace qm::synth
