// The sprite atlas: the game's built atlas by name and folder, and tables that do not parse.
#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

// Reads the real asset folder, then checks lookup by name, by folder and by sequence. The load is
// asserted because everything after it depends on its sprites.
TEST(SpriteAtlas, LoadsTheBuiltAtlasByNameAndFolder) {
  SpriteAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.Load(test::AssetDir(), &error)) << error;
  const Sprite* a = atlas.Find("Char_A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->folder, "Char");
  EXPECT_EQ(a->pixelsPerUnit, 100.0f);
  // Size is in world units: pixels divided by pixelsPerUnit, so 100 pixels make one unit.
  EXPECT_NEAR(a->size().y, a->height / 100.0f, 1e-6f);
  std::vector<const Sprite*> chars;
  atlas.FindFolder("Char", chars);
  // Asserted rather than expected, since the lines below read the first two elements.
  ASSERT_GT(chars.size(), 26u);
  EXPECT_EQ(chars.front()->name, "Char_A");  // load order
  EXPECT_EQ(chars[1]->name, "Char_B");
  const SpriteSequence* run = atlas.FindSequence("GlimmetRun");
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->frames.empty());
  // Compares pointers: a sequence refers to the atlas's own sprites and holds no copies.
  EXPECT_EQ(run->frames.front(), atlas.Find("GlimmetRun_0"));
  EXPECT_FALSE(atlas.charSpacings().empty());
}

TEST(SpriteAtlas, BadTablesAreReportedWithWhereAndWhy) {
  // Sixteen pixels, 4 by 4. A width of 5 overruns the image, while the rectangles of width 1.5 and
  // 1 would fit and must fail for the reason given in their case.
  Image image{4, 4, std::vector<Pixel>(16, PackPixel(1, 2, 3))};
  const struct {
    const char* json;
    const char* expected;
  } cases[] = {
      {"{", "not valid JSON"},
      {R"({"sprites": 3})", "\"sprites\": expected an array"},
      {R"({"sprites": [{"name": "A", "x": 0, "y": 0, "w": 5, "h": 1}]})",
       "sprite 0 (A): the rectangle lies outside"},
      {R"({"sprites": [{"name": "A", "x": 0, "y": 0, "w": 1.5, "h": 1}]})",
       "must be whole numbers"},
      {R"({"sprites": [{"name": "A", "x": 0, "y": 0, "w": 1, "h": 1, "pivot": [0.5, "x"]}]})",
       "\"pivot\" must be two finite numbers"},
      {R"({"pixelsPerUnit": -1, "sprites": []})", "\"pixelsPerUnit\": expected a positive number"},
      {R"({"sprites": [], "animations": [{"name": "R", "frames": ["Nope"]}]})",
       "unknown frame sprite Nope"},
  };
  for (const auto& c : cases) {
    // A new atlas and error string for each case keep one failure from showing up in the next.
    SpriteAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.Parse(c.json, image, "test.json", &error)) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // Searching backwards from position 0 can only match at the very start, so this requires the
    // message to open with the source name.
    EXPECT_EQ(error.rfind("test.json: ", 0), 0u) << error;
    EXPECT_TRUE(atlas.sprites().empty());
  }
}

TEST(SpriteAtlas, MissingFilesAreReportedNotFatal) {
  Engine engine;
  auto& renderer = engine.AddService<Renderer>(engine);
  std::string error;
  // The load returns false and names the file it wanted. The renderer stays usable: WhitePixel is
  // found without any atlas having been loaded.
  EXPECT_FALSE(renderer.LoadAtlas("/nonexistent/folder", &error));
  EXPECT_NE(error.find("/nonexistent/folder/sprites.json"), std::string::npos) << error;
  EXPECT_EQ(renderer.FindSprite("Char_A"), nullptr);
  EXPECT_NE(renderer.FindSprite("WhitePixel"), nullptr);
}

}  // namespace
}  // namespace qm
