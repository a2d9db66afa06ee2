// The pixel-art compiler: palette and source errors with file and line, derived sprites, packing,
// the sprite table, the game's own art, and the tool as the build runs it.
#include "pixelart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

using namespace qm::pixelart;

// A small palette with the six marker values, as the game's palette has them.
constexpr const char* kPalette =
    "name Test\n"
    "K #181425 outline\n"
    "W #FFFFFF white\n"
    "B #0099DB blue\n"
    "1 #F09474 shell-light marker shell light\n"
    "2 #E64D17 shell marker shell base\n"
    "3 #96320F shell-dark marker shell dark\n"
    "4 #89F074 body-light marker body light\n"
    "5 #3BE617 body marker body base\n"
    "6 #26960F body-dark marker body dark\n";

// Parses kPalette anew for each caller. A helper that returns a value cannot use ASSERT, so a
// broken palette is recorded as a failure here and the caller still goes on with whatever was
// parsed.
Palette TestPalette() {
  Palette p;
  const Status st = ParsePalette(kPalette, "test.txt", p);
  EXPECT_TRUE(st.ok) << st.Message();
  return p;
}

// Runs one source text through both steps, parsing and then finishing the set, and returns the
// first failure; FinishArtSet is not called on a set whose source did not parse. The source is
// always named "art.px", which is the file name the tests expect in messages.
Status Compile(const std::string& source, ArtSet& set) {
  const Palette palette = TestPalette();
  Status st = ParseSource(source, "art.px", palette, set);
  if (!st.ok) return st;
  return FinishArtSet(set);
}

// Pixels are stored row by row from the top, so (x, y) is at y * width + x: in a sprite 4 wide,
// (2, 1) is element 6. x must stay below the width, or the result is a pixel of the next row.
Rgba Pixel(const Sprite& s, int x, int y) { return s.pixels[static_cast<size_t>(y * s.width + x)]; }

// These three repeat the K, W and B lines of kPalette with full alpha; a change to those colours
// has to be made in both places.
constexpr Rgba kK{0x18, 0x14, 0x25, 255};
constexpr Rgba kW{255, 255, 255, 255};
constexpr Rgba kB{0x00, 0x99, 0xDB, 255};
// What a '.' in a pixel row compiles to.
constexpr Rgba kClear{};

// One source that must be refused. `line` counts from 1 in the whole text, `reason` is only a part
// of the expected message, and `what` names the case when a check fails.
struct BadSource {
  const char* what;
  std::string text;
  int line;
  const char* reason;
};

// Each case breaks one rule, and the compiler must name the file, the line and the reason. An
// error in a row is reported at that row, while one that concerns a whole sprite, such as having
// no rows or using a marker colour in the wrong folder, is reported at the line that declares it.
TEST(SourceParser, ReportsFileLineAndReasonOfBadSources) {
  const std::string head = "palette palette.txt\n";
  const std::vector<BadSource> cases = {
      {"no palette line", "sprite A\nK\n", 1, "must name the palette"},
      {"another palette", "palette other.txt\n", 1, "not the game's palette"},
      {"unknown symbol", head + "sprite A\nKK\nKq\n", 4, "symbol 'q' is not in the palette"},
      {"ragged rows", head + "sprite A\nKKK\nKK\n", 4, "row is 2 pixels wide"},
      {"space in a row", head + "sprite A\nK K\n", 3, "no spaces"},
      {"duplicate name", head + "sprite A\nK\n\nsprite A\nW\n", 5,
       "duplicate sprite name 'A' (first at art.px:2)"},
      {"unknown directive", head + "sprit A\nK\n", 2, "unknown directive 'sprit'"},
      {"sprite without rows", head + "sprite A\n\nsprite B\nK\n", 2, "has no rows"},
      {"borders too large", head + "sprite A border 2 0 2 0\nKKK\n", 2, "slice borders"},
      {"bad pivot", head + "sprite A pivot x 0\nK\n", 2, "pivot 'x'"},
      {"unknown option", head + "sprite A shiny\nK\n", 2, "unknown option 'shiny'"},
      {"missing frame", head + "sprite F_0\nK\n\nanimation F fps 8 loop F_0..2\n", 5,
       "missing frame 'F_1'"},
      {"bad fps", head + "animation F fps 0 loop F_0\n", 2, "fps '0'"},
      {"derive from nothing", head + "derive B from A flipx\n", 2,
       "source sprite 'A' is not defined above"},
      {"outline at the edge", head + "sprite A\nK.\n..\n\noutline O from A colour W\n", 6,
       "touches its edge"},
      {"outline without colour", head + "sprite A\n...\n.K.\n...\n\noutline O from A\n", 7,
       "colour"},
      {"bad swap pair", head + "sprite A\nK\n\nderive B from A swap Kq\n", 5, "swap pair 'Kq'"},
      {"rows outside a sprite", head + "KK\n", 2, "pixel rows outside a sprite"},
      {"comment among rows", head + "sprite A\nK\n# note\nK\n", 5, "comment lines inside"},
      {"marker outside a recoloured folder", head + "folder Crown\nsprite A\nK2\n", 3,
       "uses the marker colour 'shell' outside a recoloured folder"},
      {"marker swapped in", head + "folder UI\nsprite A\nK\n\nderive B from A swap K5\n", 6,
       "uses the marker colour 'body'"},
      {"bad folder option", head + "folder Glimmet shiny\n", 2, "folder <Name> [recolour]"},
      // Names go into the JSON sprite table, which holds UTF-8 text only.
      {"name not UTF-8", head + "sprite A\xff\nK\n", 2, "not UTF-8 text"},
      {"cut UTF-8 sequence", head + "sprite A\nK\n\nsprite B\xc3\nK\n", 5, "not UTF-8 text"},
      {"UTF-16 surrogate", head + "sprite A\xed\xa0\x80\nK\n", 2, "not UTF-8 text"},
  };
  // A new set for each case, so that the sprite A of one case is not a duplicate in the next.
  for (const auto& c : cases) {
    ArtSet set;
    const Status st = Compile(c.text, set);
    // Stops the test here, because the file, line and reason below mean nothing for a source that
    // was accepted.
    ASSERT_FALSE(st.ok) << c.what;
    EXPECT_EQ(st.file, "art.px") << c.what;
    EXPECT_EQ(st.line, c.line) << c.what << ": " << st.Message();
    EXPECT_NE(st.reason.find(c.reason), std::string::npos) << c.what << ": " << st.Message();
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with, for example, "art.px:4: ".
    EXPECT_EQ(st.Message().rfind("art.px:" + std::to_string(c.line) + ": ", 0), 0u) << st.Message();
  }
}

TEST(SourceParser, RejectsNamesDefinedInAnEarlierFile) {
  const Palette palette = TestPalette();
  ArtSet set;
  ASSERT_TRUE(ParseSource("palette palette.txt\nsprite A\nK\n", "a.px", palette, set).ok);
  const Status st = ParseSource("palette palette.txt\n\nsprite A\nW\n", "b.px", palette, set);
  ASSERT_FALSE(st.ok);
  EXPECT_EQ(st.Message(), "b.px:3: duplicate sprite name 'A' (first at a.px:2)");
}

// Covers what a folder hands to its sprites and what a sprite says for itself: Char_g has no
// options and takes its pivot and use from the `defaults` line, while Panel gives its own. The
// text after `use` runs to the end of the line, so it may hold spaces.
TEST(SourceParser, ReadsRowsPivotBordersAndFolders) {
  ArtSet set;
  const Status st = Compile(
      "palette palette.txt\n"
      "# comments and blank lines between sprites are free\n"
      "folder Char\n"
      "defaults pivot 0 2 use glyph\n"
      "sprite Char_g\n"
      ".KK\n"
      "K.K\n"
      ".KK\n"
      "..K\n"
      "KK.\n"
      "\n"
      "folder UI\n"
      "sprite Panel pivot c c border 1 2 3 0 use the panel\n"
      "KWWWB\n"
      "W...W\n"
      "BWWWK\n",
      set);
  ASSERT_TRUE(st.ok) << st.Message();
  ASSERT_EQ(set.sprites.size(), 2u);
  const Sprite& g = set.sprites[0];
  EXPECT_EQ(g.name, "Char_g");
  EXPECT_EQ(g.folder, "Char");
  EXPECT_EQ(g.use, "glyph");
  EXPECT_EQ(g.width, 3);
  EXPECT_EQ(g.height, 5);
  EXPECT_DOUBLE_EQ(g.pivotX, 0.0);
  // A pivot is written in pixels and kept as a fraction of the size, with y measured from the
  // bottom edge: 2 of 5 rows is 0.4, which leaves three rows of the glyph above the baseline and
  // two below.
  EXPECT_DOUBLE_EQ(g.pivotY, 2.0 / 5.0);
  EXPECT_EQ(Pixel(g, 0, 0), kClear);
  EXPECT_EQ(Pixel(g, 1, 0), kK);
  EXPECT_EQ(g.line, 5);
  const Sprite& p = set.sprites[1];
  EXPECT_EQ(p.folder, "UI");
  EXPECT_EQ(p.use, "the panel");
  EXPECT_DOUBLE_EQ(p.pivotX, 0.5);
  EXPECT_DOUBLE_EQ(p.pivotY, 0.5);
  // Compared as vectors, so that one check covers the four borders and a failure prints them
  // together. The extra parentheses keep the commas inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ((std::vector<int>(p.border, p.border + 4)), (std::vector<int>{1, 2, 3, 0}));
  // B is in the top right and bottom left corners and K in the other two, so an image mirrored in
  // either direction would fail here.
  EXPECT_EQ(Pixel(p, 4, 0), kB);
  EXPECT_EQ(Pixel(p, 0, 2), kB);
  EXPECT_EQ(Pixel(p, 2, 1), kClear);
}

// Derived sprites are made from a sprite defined above them. Ring is drawn with a clear border one
// pixel wide because its outline needs that room: a shape that touches its sprite's edge is
// refused.
TEST(SourceParser, DerivesFlippedSwappedAndOutlinedSprites) {
  ArtSet set;
  const Status st = Compile(
      "palette palette.txt\n"
      "sprite Arrow pivot 1 0 border 1 0 0 0\n"
      "KW..\n"
      "KWB.\n"
      "\n"
      "derive ArrowLeft from Arrow flipx\n"
      "derive ArrowSwapped from Arrow swap KW WK\n"
      "sprite Ring\n"
      ".....\n"
      ".KKK.\n"
      ".K.K.\n"
      ".KKK.\n"
      ".....\n"
      "\n"
      "outline RingOutline from Ring colour B\n",
      set);
  ASSERT_TRUE(st.ok) << st.Message();
  const Sprite* left = set.Find("ArrowLeft");
  ASSERT_NE(left, nullptr);
  // The rows "KW.." and "KWB." become "..WK" and ".BWK".
  EXPECT_EQ(Pixel(*left, 3, 0), kK);
  EXPECT_EQ(Pixel(*left, 2, 1), kW);
  EXPECT_EQ(Pixel(*left, 1, 1), kB);
  EXPECT_EQ(Pixel(*left, 0, 0), kClear);
  // The pivot is mirrored with the picture: 1 of 4 pixels is 0.25 from the left, and 1 - 0.25 =
  // 0.75 after the flip. The left border of 1 moves to the right side in the same way.
  EXPECT_DOUBLE_EQ(left->pivotX, 0.75);
  EXPECT_EQ(left->border[0], 0);
  EXPECT_EQ(left->border[2], 1);
  const Sprite* swapped = set.Find("ArrowSwapped");
  ASSERT_NE(swapped, nullptr);
  EXPECT_EQ(Pixel(*swapped, 0, 0), kW);  // exchanged at once, not K->W->K
  EXPECT_EQ(Pixel(*swapped, 1, 0), kK);
  EXPECT_EQ(Pixel(*swapped, 2, 1), kB);
  const Sprite* ring = set.Find("RingOutline");
  ASSERT_NE(ring, nullptr);
  // The ring just outside the shape; the hole in the middle is inside it and stays clear.
  const char* expected[] = {".BBB.", "B...B", "B...B", "B...B", ".BBB."};
  // The four corners are clear in the expected picture: a pixel that meets the shape only
  // diagonally does not belong to the outline.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(Pixel(*ring, x, y), expected[y][x] == 'B' ? kB : kClear) << x << "," << y;
}

// A light shade moves each channel 40% of the way to 255 and a dark one keeps 65% of it, both
// rounded. For 0x4D = 77, light is 77 + 178 * 0.4 = 148.2, so 0x94, and dark is 77 * 0.65 = 50.05,
// so 0x32. The half in 230 * 0.65 = 149.5 goes up to 150, 0x96.
TEST(Palette, ShadesMarkersByTheRecolourRule) {
  EXPECT_EQ(ShadeLight({0xE6, 0x4D, 0x17, 255}), (Rgba{0xF0, 0x94, 0x74, 255}));
  EXPECT_EQ(ShadeDark({0xE6, 0x4D, 0x17, 255}), (Rgba{0x96, 0x32, 0x0F, 255}));
  EXPECT_EQ(ShadeLight({0x3B, 0xE6, 0x17, 255}), (Rgba{0x89, 0xF0, 0x74, 255}));
  EXPECT_EQ(ShadeDark({0x3B, 0xE6, 0x17, 255}), (Rgba{0x26, 0x96, 0x0F, 255}));
}

TEST(Palette, RejectsBadPalettes) {
  const std::string markers =
      "1 #F09474 a marker shell light\n2 #E64D17 b marker shell base\n3 #96320F c marker shell "
      "dark\n"
      "4 #89F074 d marker body light\n5 #3BE617 e marker body base\n6 #26960F f marker body dark\n";
  std::string tooMany = markers;
  const std::string symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZa";
  for (size_t i = 0; i < symbols.size(); ++i) {
    const char hex[] = "0123456789ABCDEF";
    tooMany += std::string(1, symbols[i]) + " #0000" + hex[i / 16] + hex[i % 16] + " c" +
               std::to_string(i) + "\n";
  }
  // `line` is 0 where the fault belongs to the palette as a whole, such as a marker with a shade
  // missing or one that does not follow from its base, and not to a single line.
  struct Case {
    std::string text;
    int line;
    const char* reason;
  };
  // The first case gives K the colour that symbol 2 already has under the name b. The last one
  // changes the shell's light shade by one in blue and takes the three body lines from `markers`;
  // the + 1 skips the line break that find matched.
  const std::vector<Case> cases = {
      {markers + "K #E64D17 orange\n", 7, "already 'b'"},
      {markers + "K #181425 x\nK #FFFFFF y\n", 8, "defined twice"},
      {markers + "KK #181425 x\n", 7, "one character"},
      {markers + ". #181425 x\n", 7, "reserved"},
      {markers + "K #18142 x\n", 7, "not a colour"},
      {markers + "K #181425 x marker shell glossy\n", 7, "light, base or dark"},
      {tooMany, 33, "more than 32 colours"},
      {"1 #F09474 a marker shell light\n2 #E64D17 b marker shell base\n", 0,
       "shell marker needs light, base and dark"},
      {"1 #F09475 a marker shell light\n2 #E64D17 b marker shell base\n3 #96320F c marker shell "
       "dark\n" +
           markers.substr(markers.find("\n4 ") + 1),
       0, "shell light marker must be #F09474"},
  };
  for (const auto& c : cases) {
    Palette p;
    const Status st = ParsePalette(c.text, "pal.txt", p);
    ASSERT_FALSE(st.ok) << c.reason;
    EXPECT_EQ(st.line, c.line) << st.Message();
    EXPECT_NE(st.reason.find(c.reason), std::string::npos) << st.Message();
  }
}

// Sizes run through many combinations of width up to 23 and height up to 17. The red channel holds
// the sprite's number and green the pixel's index, wrapping at 256, so a sprite copied to the
// wrong place or with its rows mixed up shows in the comparison below.
TEST(Packer, PlacesEverySpriteInAPowerOfTwoAtlasWithPadding) {
  std::vector<Sprite> sprites;
  for (int i = 0; i < 60; ++i) {
    Sprite s;
    s.name = "S" + std::to_string(i);
    s.width = 1 + (i * 7) % 23;
    s.height = 1 + (i * 5) % 17;
    for (int p = 0; p < s.width * s.height; ++p)
      s.pixels.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(p), 7, 255});
    sprites.push_back(std::move(s));
  }
  // An empty result means that the sprites did not fit, so it has to be ruled out before the atlas
  // is read.
  const auto atlas = Pack(sprites);
  ASSERT_TRUE(atlas.has_value());
  const int size = atlas->image.width;
  EXPECT_EQ(atlas->image.height, size);
  // A power of two has a single bit set, and taking 1 away clears it and sets the bits below: 128
  // & 127 is 0, while 96 & 95 is 64.
  EXPECT_EQ(size & (size - 1), 0) << size;
  EXPECT_EQ(size, 128);  // 60 small sprites fit in 128, not in 64
  for (size_t i = 0; i < sprites.size(); ++i) {
    const auto& a = atlas->placements[i];
    const Sprite& s = sprites[i];
    // The padding is also kept between a sprite and the four edges of the atlas.
    EXPECT_GE(a.x, kAtlasPadding);
    EXPECT_GE(a.y, kAtlasPadding);
    EXPECT_LE(a.x + s.width + kAtlasPadding, size);
    EXPECT_LE(a.y + s.height + kAtlasPadding, size);
    // Checks each pair once. Two sprites are far enough apart when the gap along at least one axis
    // is the padding or more; along the other axis they may overlap, as neighbours in a row do.
    for (size_t j = 0; j < i; ++j) {
      const auto& b = atlas->placements[j];
      const Sprite& t = sprites[j];
      const bool apart =
          a.x + s.width + kAtlasPadding <= b.x || b.x + t.width + kAtlasPadding <= a.x ||
          a.y + s.height + kAtlasPadding <= b.y || b.y + t.height + kAtlasPadding <= a.y;
      EXPECT_TRUE(apart) << s.name << " and " << t.name << " are closer than the padding";
    }
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        ASSERT_EQ(atlas->image.pixels[static_cast<size_t>((a.y + y) * size + a.x + x)],
                  Pixel(s, x, y));
  }
  // With the size limited to 64 the packer must return nothing, and not a larger atlas or one with
  // sprites left out.
  EXPECT_FALSE(Pack(sprites, 64).has_value());
}

// Sprites keep the order of the source in the table, wherever the packer puts them. The small set
// has a glyph named by a punctuation mark, a space whose width is set apart from its picture, and
// an animation whose frames count down.
TEST(SpriteTable, ListsSpritesInLoadOrderWithTheirRectanglesAndAnimations) {
  ArtSet set;
  const Status st = Compile(
      "palette palette.txt\n"
      "folder Char\n"
      "sprite Char_A pivot 0 0\nKKK\nK.K\n\n"
      "sprite Char_.\nK\n\n"
      "sprite Char_Space\n..\n\n"
      "charwidth space 3\n"
      "folder HUD\n"
      "sprite Bar_0 pivot 4 1 border 1 0 1 0\nWWWW\nBBBB\n\n"
      "sprite Bar_1\nWW\n\n"
      "animation Bar fps 12.5 once Bar_1..0\n",
      set);
  ASSERT_TRUE(st.ok) << st.Message();
  const auto atlas = Pack(set.sprites);
  ASSERT_TRUE(atlas.has_value());
  const auto json = nlohmann::json::parse(SpriteTableJson(set, *atlas));
  EXPECT_EQ(json["image"], "atlas.png");
  EXPECT_EQ(json["pixelsPerUnit"], 100);
  const auto& sprites = json["sprites"];
  ASSERT_EQ(sprites.size(), 5u);
  const char* order[] = {"Char_A", "Char_.", "Char_Space", "Bar_0", "Bar_1"};
  // placements[i] belongs to set.sprites[i], so the table's rectangles can be checked by index.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sprites[i]["name"], order[i]);
    EXPECT_EQ(sprites[i]["x"], atlas->placements[i].x);
    EXPECT_EQ(sprites[i]["y"], atlas->placements[i].y);
  }
  const auto& bar = sprites[3];
  EXPECT_EQ(bar["folder"], "HUD");
  EXPECT_EQ(bar["w"], 4);
  EXPECT_EQ(bar["h"], 2);
  // Pivot 4 1 on a sprite of 4 x 2 pixels is 4/4 and 1/2.
  EXPECT_EQ(bar["pivot"], (nlohmann::json{1.0, 0.5}));
  EXPECT_EQ(bar["border"], (nlohmann::json{1, 0, 1, 0}));
  EXPECT_EQ(sprites[0]["pivot"], (nlohmann::json{0.0, 0.0}));
  // The range Bar_1..0 runs downwards, so Bar_1 is the first frame, and `once` becomes "loop":
  // false.
  EXPECT_EQ(json["animations"],
            nlohmann::json::parse(
                R"([{"name":"Bar","frames":["Bar_1","Bar_0"],"fps":12.5,"loop":false}])"));
  // A glyph's width is normally that of its sprite, 3 for A and 1 for the full stop. The space is
  // drawn 2 pixels wide, but its `charwidth` line sets 3 and wins. The HUD sprites get no entry.
  EXPECT_EQ(json["charSpacings"], nlohmann::json::parse(R"([{"character":"A","pixelWidth":3},
      {"character":".","pixelWidth":1},{"character":" ","pixelWidth":3}])"));
}

// A bare | would end the table cell, so the name's bar is written with a backslash, and so is its
// underscore. The size is width first.
TEST(SpriteTable, MarkdownTableHasOneRowPerSprite) {
  ArtSet set;
  ASSERT_TRUE(
      Compile("palette palette.txt\nfolder Char\nsprite Char_| use glyph bar\nKK\n", set).ok);
  EXPECT_EQ(SpriteTableMarkdown(set),
            "| Name | Size | Folder | Used by |\n|---|---|---|---|\n| Char\\_\\| | 2x1 | Char | "
            "glyph bar |\n");
}

// ---- the game's own art ----------------------------------------------------------------------

const std::filesystem::path kArtDir = std::filesystem::path(QM_SOURCE_DIR) / "assets" / "art";

// Loads the real art and looks up each name by its exact spelling, so renaming a sprite in the
// sources means changing this list too. The numbered frames, labels and glyphs are added by the
// loops below.
TEST(ArtDirectory, GameArtHasEverySpriteTheGameNames) {
  Palette palette;
  ArtSet set;
  const Status st = LoadArtDirectory(kArtDir, palette, set);
  ASSERT_TRUE(st.ok) << st.Message();
  EXPECT_LE(palette.entries.size(), static_cast<size_t>(kMaxPaletteColours));
  std::vector<std::string> names = {"Tiles_Ground_Top",
                                    "Tiles_Ground_Fill",
                                    "Tiles_Ground_TopLeft",
                                    "Tiles_Ground_TopRight",
                                    "Tiles_Ground_Left",
                                    "Tiles_Ground_Right",
                                    "Tiles_Ground_InnerTopLeft",
                                    "Tiles_Ground_InnerTopRight",
                                    "Tiles_Ground_Platform",
                                    "Tiles_Hard_Top",
                                    "Tiles_Hard_Fill",
                                    "Tiles_Hard_Platform",
                                    "Background_Far",
                                    "Background_Near",
                                    "Background_Sky",
                                    "WaterDrop",
                                    "PickupLine",
                                    "Beam_0",
                                    "Slime_0",
                                    "Slime_1",
                                    "CrownDaily",
                                    "CrownWeekly",
                                    "CrownMonthly",
                                    "CrownAllTime",
                                    "Countdown_3",
                                    "Countdown_2",
                                    "Countdown_1",
                                    "Countdown_Go",
                                    "HyperSpeedButton",
                                    "HyperSpeedButton_Pressed",
                                    "Label_HyperSpeed",
                                    "HyperSpeedTimeBar",
                                    "Button_Background",
                                    "Button_Background_Pressed",
                                    "CloseButton",
                                    "CloseButton_Pressed",
                                    "Arrow_Left",
                                    "Arrow_Right",
                                    "Window_Background",
                                    "Message_NoConnection",
                                    "Message_TutorialEnd",
                                    "Message_LicenceTitle",
                                    "LeaderboardTitle_Daily",
                                    "LeaderboardTitle_Weekly",
                                    "LeaderboardTitle_Monthly",
                                    "LeaderboardTitle_AllTime",
                                    "Notice_Loading",
                                    "Notice_Offline",
                                    "Toggle_On",
                                    "Toggle_Off",
                                    "Slider_Track",
                                    "Slider_Fill",
                                    "Slider_Handle",
                                    "Vibration_On",
                                    "Vibration_Off",
                                    "CustomColors_On",
                                    "CustomColors_Off",
                                    "ColorWheel_Marker",
                                    "Key_Background",
                                    "GameOver_Backdrop",
                                    "Logo_Quillmoor",
                                    "TransitionPanel",
                                    "Char_Space"};
  for (const char* label : {"Play", "Tutorial", "Leaderboards", "Settings", "Restart", "MainMenu",
                            "OK", "Accept", "Terms", "Privacy", "Licence", "Audio", "Colours",
                            "Name", "DeleteAccount", "Back", "Yes", "No"})
    names.push_back(std::string("Label_") + label);
  for (int i = 0; i < 10; ++i) names.push_back("Digit_" + std::to_string(i));
  for (int i = 0; i < 6; ++i) names.push_back("PowerBar_" + std::to_string(i));
  for (int i = 0; i < 8; ++i) {
    names.push_back("GlimmetRun_" + std::to_string(i));
    names.push_back("GlimmetRunOutline_" + std::to_string(i));
  }
  for (int i = 0; i < 4; ++i) {
    names.push_back("GlimmetRoll_" + std::to_string(i));
    names.push_back("GlimmetRollOutline_" + std::to_string(i));
  }
  const std::string glyphs =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"-_+=/()#&%*@";
  for (char c : glyphs) names.push_back(std::string("Char_") + c);
  // EXPECT and not ASSERT, so that one run lists all the missing names.
  for (const auto& n : names) EXPECT_NE(set.Find(n), nullptr) << n << " is missing";

  std::set<std::string> animations;
  for (const auto& a : set.animations) animations.insert(a.name);
  for (const char* a :
       {"GlimmetRun", "GlimmetRoll", "GlimmetRunOutline", "GlimmetRollOutline", "Countdown",
        "PowerBarHighlight", "HintTap", "HintSwipeStart", "HintSwipeEnd"})
    EXPECT_TRUE(animations.count(a)) << a << " animation is missing";

  // Every glyph stands 7 pixels above the baseline, and every glyph has its width row.
  for (char c : glyphs) {
    // A missing glyph was already reported by the loop over the names; skipping it lets the others
    // be checked.
    const Sprite* g = set.Find(std::string("Char_") + c);
    if (!g) continue;
    EXPECT_EQ(g->folder, "Char");
    EXPECT_DOUBLE_EQ(g->pivotX, 0.0);
    // The pivot marks the baseline, so this counts the rows above it: a glyph 9 rows high with its
    // pivot 2 rows up gives 9 * (1 - 2/9) = 7. Rounding removes the small error of the division.
    EXPECT_EQ(std::lround(g->height * (1.0 - g->pivotY)), 7) << c;
    // The row must match in both character and width, so an entry with a width other than the
    // sprite's counts as missing.
    const bool listed = std::any_of(
        set.charSpacings.begin(), set.charSpacings.end(),
        [&](const CharSpacing& r) { return r.character == c && r.pixelWidth == g->width; });
    EXPECT_TRUE(listed) << c;
  }
  // The glimmet's shell and body are painted in the markers so the recolour material finds them.
  const Sprite* run = set.Find("GlimmetRun_0");
  ASSERT_NE(run, nullptr);
  std::set<MarkerPart> parts;
  // Clear pixels are skipped, and so are colours that the palette lookup does not find. Ordinary
  // colours add their own marker value to the set, which is why the check asks for the two parts
  // by name and not for a count.
  for (const Rgba& px : run->pixels)
    if (const auto* e = palette.FindColour(px); px.a && e) parts.insert(e->marker);
  EXPECT_TRUE(parts.count(MarkerPart::kShell) && parts.count(MarkerPart::kBody));
}

// ---- the tool as the build runs it -------------------------------------------------------------

class PixelartTool : public ::testing::Test {
 protected:
  // The folder's name holds the test's name, so the tests of this fixture do not share files.
  // Leftovers under the same name are removed first, since an old source or output would change
  // the result. The art folder must exist before Write, which does not create folders.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("pixelart_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "art");
    Write("art/palette.txt", kPalette);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Replaces the file if it exists. The stream is a temporary that closes at the end of the
  // statement, so the text is on disk before the tool is started.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  }
  // Runs the tool through the shell and waits for it; `errors` is replaced by all it wrote to
  // standard error. The result is what std::system returns, a wait status and not the exit code:
  // exit code 1 comes back as 256 and 2 as 512.
  int Run(const std::string& args, std::string& errors) {
    const std::string command =
        std::string(PIXELART_EXE) + " " + args + " 2>" + (dir / "err.txt").string();
    const int rc = std::system(command.c_str());
    std::ifstream in(dir / "err.txt");
    std::stringstream s;
    s << in.rdbuf();
    errors = s.str();
    return rc;
  }
  std::filesystem::path dir;
};

// The same command is run twice, first with one good source and then with a bad one added. The
// second run must fail and leave the table's write time as it was.
TEST_F(PixelartTool, BuildsAtlasAndTableThenFailsOnABadSourceWithoutTouchingThem) {
  Write("art/a.px", "palette palette.txt\nsprite Dot pivot c c\n.W.\nWBW\n.W.\n");
  std::string errors;
  const std::string build =
      "build --art " + (dir / "art").string() + " --out " + (dir / "out").string();
  ASSERT_EQ(Run(build, errors), 0) << errors;
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the pixels four bytes each whatever the file holds, which `at`
  // relies on; n receives the file's own count.
  unsigned char* png = stbi_load((dir / "out" / "atlas.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  std::ifstream tableFile(dir / "out" / "sprites.json");
  const auto table = nlohmann::json::parse(tableFile);
  const auto& dot = table["sprites"][0];
  const int x = dot["x"], y = dot["y"];
  auto at = [&](int px, int py) { return png + 4 * (py * w + px); };
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  // Byte 2 is blue: the centre of the dot is B, #0099DB.
  EXPECT_EQ(at(x + 1, y + 1)[2], 0xDB);  // the blue centre
  EXPECT_EQ(at(x + 1, y + 1)[3], 255);
  EXPECT_EQ(at(x, y)[3], 0);  // a transparent corner
  stbi_image_free(png);
  const auto before = std::filesystem::last_write_time(dir / "out" / "sprites.json");

  Write("art/b.px", "palette palette.txt\nsprite Bad\nWW\nW\n");
  EXPECT_NE(Run(build, errors), 0);
  EXPECT_EQ(errors, (dir / "art" / "b.px").string() +
                        ":4: row is 1 pixels wide, the sprite's first row is 2\n");
  EXPECT_EQ(std::filesystem::last_write_time(dir / "out" / "sprites.json"), before);
}

// The atlas and its table are replaced together or not at all.
TEST_F(PixelartTool, AFailedBuildLeavesBothOutputsAsTheyWere) {
  Write("art/a.px", "palette palette.txt\nsprite Dot\nW\n");
  std::string errors;
  const std::string build =
      "build --art " + (dir / "art").string() + " --out " + (dir / "out").string();
  ASSERT_EQ(Run(build, errors), 0) << errors;
  const auto atlasBefore = std::filesystem::last_write_time(dir / "out" / "atlas.png");
  // A second sprite would change the atlas, so an atlas left alone can only mean that the build
  // held it back.
  Write("art/b.px", "palette palette.txt\nsprite Other\nBB\n");
  // A folder under the name of the table's temporary file makes opening that file for writing
  // fail.
  std::filesystem::create_directories(dir / "out" / "sprites.json.tmp");  // the table cannot go
  // 256 is exit code 1 in the form that std::system returns.
  EXPECT_EQ(Run(build, errors), 256);
  EXPECT_NE(errors.find("sprites.json.tmp: cannot open for writing"), std::string::npos) << errors;
  EXPECT_EQ(std::filesystem::last_write_time(dir / "out" / "atlas.png"), atlasBefore);
  // The temporary atlas must not stay behind either.
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "atlas.png.tmp"));
}

// The values cover both sides of the range 1 to 16, text after a number and a number too large for
// 32 bits. They are refused with exit code 2, unlike the failed build's 1, and before any picture
// is written.
TEST_F(PixelartTool, SheetScaleMustBeAWholeNumberInRange) {
  Write("art/a.px", "palette palette.txt\nsprite Dot\nW\n");
  for (const char* scale : {"0", "-2", "17", "4x", "999999999999", ""}) {
    std::string errors;
    // The quotes hand the scale to the tool as one argument, exactly as it stands in the list.
    const std::string sheet = "sheet --art " + (dir / "art").string() + " --png " +
                              (dir / "s.png").string() + " --scale '" + scale + "'";
    EXPECT_EQ(Run(sheet, errors), 2 << 8) << scale;
    EXPECT_EQ(errors, std::string("pixelart: --scale needs a whole number from 1 to 16, not '") +
                          scale + "'\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "s.png"));
  }
}

// The top row of the sprite holds the shell's light, base and dark markers and the second row the
// body's. The folder must be marked `recolour`, or these colours would be refused. At scale 1 and
// without labels, one sprite pixel is one sheet pixel and the sprite starts right after the
// margin.
TEST_F(PixelartTool, SheetRecoloursMarkersWithTheShadeRule) {
  Write("art/a.px", "palette palette.txt\nfolder Glimmet recolour\nsprite G\n123\n456\n");
  std::string errors;
  const std::string sheet = "sheet --art " + (dir / "art").string() + " --png " +
                            (dir / "s.png").string() +
                            " --scale 1 --no-labels --shell 0000FF --body 646464";
  ASSERT_EQ(Run(sheet, errors), 0) << errors;
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load((dir / "s.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  // Joins red, green and blue into one number that reads like a hex colour; alpha is left out.
  auto rgb = [&](int px, int py) {
    const unsigned char* p = png + 4 * (py * w + px);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  // the sheet's margin is 4 pixels
  EXPECT_EQ(rgb(4, 4), 0x6666FF);  // light: 0 + 255 * 0.4 = 102
  // The base marker takes the given colour unchanged; only the light and dark ones are worked out
  // from it.
  EXPECT_EQ(rgb(5, 4), 0x0000FF);
  EXPECT_EQ(rgb(6, 4), 0x0000A6);  // dark: 255 * 0.65 = 165.75
  EXPECT_EQ(rgb(4, 5), 0xA2A2A2);  // 100 + 155 * 0.4 = 162
  EXPECT_EQ(rgb(5, 5), 0x646464);
  // 100 * 0.65 = 65, which is 0x41 in each channel, so a grey stays grey.
  EXPECT_EQ(rgb(6, 5), 0x414141);  // 65
  stbi_image_free(png);
}

}  // namespace
