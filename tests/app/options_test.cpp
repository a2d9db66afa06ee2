/*
 * Checks ParseOptions on argument lists passed in directly, without starting the program. A full
 * command line has to give the matching fields, a bad one no options and a one-line error, and a
 * missing frame count a default that depends on headless mode.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <array>

namespace qm::app {
namespace {

TEST(Options, ReadsEveryOption) {
  const ParseResult r = ParseOptions({"--headless",
                                      "--scene",
                                      "Game",
                                      "--frames",
                                      "36000",
                                      "--seed",
                                      "7",
                                      "--frame-time",
                                      "0.02",
                                      "--data-dir",
                                      "/tmp/x",
                                      "--input",
                                      "in.json",
                                      "--summary",
                                      "--window",
                                      "2400x1080",
                                      "--screenshot",
                                      "60:a.png",
                                      "--screenshot",
                                      "120:b.png",
                                      "--safe-area",
                                      "132,0,132,63",
                                      "--autoplay"});
  // An assertion, not an expectation: the next line dereferences the options, so the test has to
  // stop here if parsing failed.
  ASSERT_TRUE(r.options) << r.error;
  const Options& o = *r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, "Game");
  EXPECT_EQ(o.frames, 36000);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_FLOAT_EQ(o.frameTime, 0.02f);
  EXPECT_EQ(o.windowWidth, 2400);
  EXPECT_EQ(o.windowHeight, 1080);
  // The option may be repeated, and the shots keep the order of the command line.
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[1].frame, 120);
  EXPECT_EQ(o.screenshots[1].file, "b.png");
  EXPECT_TRUE(o.summary && o.autoplay);
  EXPECT_EQ(o.safeArea, (std::array<int, 4>{132, 0, 132, 63}));
}

TEST(Options, BadOptionsGiveOneClearLine) {
  // Each inner list is one whole command line. Besides missing and malformed values it holds
  // numbers that parse but are out of range, such as a frame time of 1e-45. A screenshot must also
  // fall within the run: frame 6 is refused for 5 frames, and frame 601 for a headless run, whose
  // default is 600. A frame count of -1 is refused when typed, although the options hold that
  // value when no count is given.
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"},
      {"--frames", "-3"},
      {"--frames", "ten"},
      {"--frame-time", "0"},
      {"--frame-time", "nan"},
      {"--window", "1920"},
      {"--window", "0x0"},
      {"--screenshot", "a.png"},
      {"--bogus"},
      {"--scene"},
      {"--frames", "-1"},
      {"--frame-time", "1e-45"},
      {"--frame-time", "1e9"},
      {"--window", "100000x100000"},
      {"--screenshot", "0:a.png"},
      {"--frames", "5", "--screenshot", "6:a.png"},
      {"--headless", "--screenshot", "601:a.png"},
      {"--safe-area", "132,0,132"},
      {"--safe-area", "132,0,132,63,1"},
      {"--safe-area", "-1,0,0,0"},
      {"--safe-area", "a,b,c,d"},
  };
  for (const auto& args : bad) {
    const ParseResult r = ParseOptions(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(Options, HeadlessRunsDefaultToTenSeconds) {
  // 600 frames are ten seconds at 60 frames a second.
  EXPECT_EQ(ParseOptions({"--headless"}).options->frames, 600);
  EXPECT_EQ(ParseOptions({}).options->frames, -1);
}

}  // namespace
}  // namespace qm::app
