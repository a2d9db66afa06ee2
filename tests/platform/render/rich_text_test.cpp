// Rich text in a small real scene: the markup reader (malformed tags show as text), wrapping,
// the link lookup at a point, and scrolling by dragging through the real pointer events.
#include "platform/render/rich_text.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::RenderScene;

constexpr int kAdvance = 4;  // every glyph of the test font
constexpr int kSpace = 2;

// Every character one white pixel standing on the baseline, a glyph's advance apart; the space
// a narrower one.
std::shared_ptr<RichTextFont> TestFont(Renderer& renderer) {
  auto font = std::make_shared<RichTextFont>();
  const Sprite& dot =
      renderer.AddAtlas().AddSprite("Dot", "Test", 1, 1, {PackPixel(255, 255, 255)}, {0, 0});
  font->SetFallback(&dot, kAdvance);
  font->Add(U' ', nullptr, kSpace);
  return font;
}

// A text of width x height pixels centred on the origin.
struct TextScene {
  explicit TextScene(int width = 43, int height = 24)
      : scene(320, 180, 640, 360), font(TestFont(scene.renderer)) {
    Object& o = scene.engine.CreateObject("Text");
    text = &o.AddComponent<RichText>(RichTextDef{.font = font, .width = width, .height = height});
    o.AddComponent<BoxCollider2D>(Vec2{PixelsToWorld(float(width)), PixelsToWorld(float(height))});
  }
  // The world point of a text pixel: x from the box's left edge, y down from its top.
  Vec2 At(float x, float y) const {
    return {PixelsToWorld(x - float(text->width()) / 2),
            PixelsToWorld(float(text->height()) / 2 - y)};
  }
  std::string LinkText(int index) const {
    const RichTextLink& link = text->links()[size_t(index)];
    std::string out;
    for (int i = link.firstGlyph; i < link.endGlyph; ++i)
      out += char(text->glyphs()[size_t(i)].character);
    return out;
  }
  RenderScene scene;
  std::shared_ptr<RichTextFont> font;
  RichText* text = nullptr;
};

TEST(RichText, ReadsLinkTagsAndShowsEveryMalformedTagAsText) {
  struct Case {
    const char* markup;
    const char* shown;
    std::vector<std::pair<const char*, const char*>> links;  // id, linked text
  };
  const Case cases[] = {
      {R"(a <link="Id">bc</link> d)", "a bc d", {{"Id", "bc"}}},
      {R"(<link="A">x</link><link="B">y</link>)", "xy", {{"A", "x"}, {"B", "y"}}},
      {R"(<link="A">open)", R"(<link="A">open)", {}},
      {R"(<link=A>b</link>)", R"(<link=A>b</link>)", {}},
      {R"(<link="">b</link>)", R"(<link="">b</link>)", {}},
      {R"(<link="A"b</link>)", R"(<link="A"b</link>)", {}},
      {"stray </link> end", "stray </link> end", {}},
      {R"(<link="A">x<link="B">y</link>)", R"(<link="A">xy)", {{"B", "y"}}},
      {"<b>bold</b>", "<b>bold</b>", {}},
      {R"(<link="A">a</link> </link>)", "a </link>", {{"A", "a"}}},
  };
  TextScene s(400, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    s.text->SetText(c.markup);
    EXPECT_EQ(s.text->plainText(), c.shown);
    ASSERT_EQ(s.text->links().size(), c.links.size());
    for (size_t i = 0; i < c.links.size(); ++i) {
      EXPECT_EQ(s.text->links()[i].id, c.links[i].first);
      EXPECT_EQ(s.LinkText(int(i)), c.links[i].second);
    }
  }
}

TEST(RichText, WrapsAtSpacesAndBreaksWordsWiderThanTheBox) {
  // 43 pixels less the scroll bar leave 40: ten glyphs.
  struct Case {
    const char* markup;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
      {"aaaaaaaaaaaaaa", {"aaaaaaaaaa", "aaaa"}},
      {"aa\n\n  bb", {"aa", "", "  bb"}},
      {"aaaa        bbbb", {"aaaa", "bbbb"}},
      {R"(aaaaaa <link="L">bb cc</link>)", {"aaaaaa bb", "cc"}},
  };
  TextScene s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    s.text->SetText(c.markup);
    std::vector<std::string> lines(size_t(s.text->lineCount()));
    for (const RichTextGlyph& g : s.text->glyphs()) {
      ASSERT_LT(g.line, s.text->lineCount());
      lines[size_t(g.line)] += char(g.character);
      EXPECT_LE(g.x + g.glyph.advance, 40 + kAdvance) << "pen past the box";
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(RichText, FindsTheLinkUnderAPointAndNothingBesideIt) {
  TextScene s(43, 24);  // two lines of 12 pixels show
  s.text->SetText(R"(ab <link="First">cd</link>)"
                  "\n\n"
                  R"(<link="Third">ef</link> gh)");
  ASSERT_EQ(s.text->lineCount(), 3);
  const int line = s.font->lineHeight;
  struct Case {
    float x, y;  // text pixels in the box
    int link;
  };
  const Case cases[] = {
      {1, 5, -1},                          // "a"
      {2 * kAdvance + kSpace + 1, 5, 0},   // "c"
      {2 * kAdvance + kSpace + 1, 11, 0},  // under "c", the line's last row
      {4 * kAdvance + kSpace + 3, 5, -1},  // past "d"
      {1, float(line) + 5, -1},            // the empty line
      {-1, 5, -1},                         // left of the box
      {1, 30, -1},                         // below the box: "ef" lies there, hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(s.text->FindLinkAt(s.At(c.x, c.y)), c.link);
  }
  // Scrolled by a line, the last line shows second and its link is found where it shows.
  s.text->SetScroll(float(line));
  EXPECT_EQ(s.text->FindLinkAt(s.At(1, float(line) + 5)), 1);
  EXPECT_EQ(s.text->links()[1].id, "Third");
  EXPECT_EQ(s.text->FindLinkAt(s.At(2 * kAdvance + kSpace + 1, 5)), -1);
}

TEST(RichText, DraggingScrollsWithinTheTextAndIsNoTap) {
  TextScene s(43, 24);
  Input& input = s.scene.engine.AddService<Input>(s.scene.engine);
  input.SetScreenSize(640, 360);
  input.SetScreenToWorld(
      [&](Vec2 px) { return s.scene.camera->ScreenToWorldPoint(Vec3(px)).xy(); });
  input.SetDrawOrder(DrawOrderKey);
  s.text->SetText("a\nb\nc\nd\ne\nf");  // six lines, two show
  ASSERT_EQ(s.text->maxScroll(), 4 * s.font->lineHeight);
  const Vec2 centre{320, 180};  // two screen pixels a text pixel
  const auto frame = [&] { s.scene.engine.RunFrame(1.0f / 60); };

  input.FeedMouseButton(true, centre);
  frame();
  input.FeedMouseMove(centre + Vec2{0, 30});  // up 15 text pixels
  frame();
  EXPECT_FLOAT_EQ(s.text->scroll(), 15);
  input.FeedMouseButton(false, centre + Vec2{0, 30});
  frame();
  EXPECT_TRUE(s.text->pressWasDrag());

  input.FeedMouseButton(true, centre);  // a tap
  frame();
  input.FeedMouseButton(false, centre);
  frame();
  EXPECT_FALSE(s.text->pressWasDrag());
  EXPECT_FLOAT_EQ(s.text->scroll(), 15);

  input.FeedMouseButton(true, centre);  // far past the end: it stops at the last line
  frame();
  input.FeedMouseMove(centre + Vec2{0, 170});
  frame();
  EXPECT_FLOAT_EQ(s.text->scroll(), float(s.text->maxScroll()));
  input.FeedMouseMove(centre - Vec2{0, 170});
  frame();
  input.FeedMouseButton(false, centre - Vec2{0, 170});
  frame();
  EXPECT_FLOAT_EQ(s.text->scroll(), 0);

  input.FeedMouseWheel(-1, centre);  // a notch towards the player: three lines down
  frame();
  EXPECT_FLOAT_EQ(s.text->scroll(), float(3 * s.font->lineHeight));
  input.FeedMouseWheel(1, centre + Vec2{200, 0});  // beside the box: nothing
  frame();
  EXPECT_FLOAT_EQ(s.text->scroll(), float(3 * s.font->lineHeight));
}

TEST(RichText, DrawsOnlyInsideItsBoxAndLinksInTheirColour) {
  TextScene s(44, 12);  // one line shows
  s.text->SetText(R"(a <link="L">b</link>)"
                  "\nc");
  const Frame& f = s.scene.Render();
  // The box's top-left corner is frame pixel (160 - 22, 90 - 6) from the frame's top-left.
  const int left = 160 - 22, top = 90 - 6;
  const int baselineRow = top + s.font->ascent - 1;  // the one-pixel glyph sits on the baseline
  EXPECT_EQ(f.At(left, baselineRow), ToPixel(Color::White()));
  EXPECT_EQ(f.At(left + kAdvance + kSpace, baselineRow), ToPixel(RichTextDef{}.linkColor));
  const int underline = baselineRow + 1 + RichText::kUnderlineDrop;
  EXPECT_EQ(f.At(left + kAdvance + kSpace, underline), ToPixel(RichTextDef{}.linkColor));
  EXPECT_NE(f.At(left, underline), ToPixel(RichTextDef{}.linkColor));
  // "c" on the second line lies below the box and is not drawn.
  EXPECT_NE(f.At(left, baselineRow + s.font->lineHeight), ToPixel(Color::White()));
}

}  // namespace
}  // namespace qm
