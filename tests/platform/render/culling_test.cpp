// Renderers out of view are neither sorted nor drawn; one that reaches into the frame by a
// single pixel (margin included) is always drawn, however it gets there: turned, scaled by a
// parent, flipped about an edge pivot, or sliced wider than its sprite.
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::RenderScene;

// Pixels of the whole buffer (margin included) that are not the background.
int ShownPixels(const Frame& f, Pixel background) {
  int n = 0;
  for (const Pixel p : f.pixels) n += p != background ? 1 : 0;
  return n;
}

// The 64 x 36 frame spans world x -0.32..0.32 and y -0.18..0.18 (one pixel = 0.01).
TEST(Culling, DrawsEverythingThatReachesTheFrameAndSkipsWhatLiesFarOutside) {
  // Either is for objects that show nothing but lie so near that a cautious bounds test may still
  // draw them. For those, only the picture is checked.
  enum class Drawn { Yes, No, Either };
  struct Case {
    const char* name;
    std::function<void(RenderScene&)> build;
    bool shows;
    Drawn drawn;
  };
  // Scales a one-pixel square, so the scale reads directly as pixels: {2, 40, 1} is 0.02 wide and
  // 0.40 high. The object is returned so that a case can turn it.
  auto bar = [](RenderScene& s, const char* name, Vec3 at, Vec3 scale) -> Object& {
    Object& o = s.Square(name, at, 1, Color(1, 0, 0));
    o.transform().SetLocalScale(scale);
    return o;
  };
  const std::vector<Case> cases{
      {"in the middle",
       [&](RenderScene& s) {
         s.Square("sq", {0, 0, 0}, 4, Color(1, 0, 0));
       },
       true, Drawn::Yes},
      {"two columns over the left edge, one in the margin",
       [&](RenderScene& s) {
         // Eight pixels around -0.35 reach from -0.39 to -0.31. One column is inside the frame's
         // edge at -0.32 and the next lies in the margin.
         s.Square("sq", {-0.35f, 0, 0}, 8, Color(1, 0, 0));
       },
       true, Drawn::Yes},
      {"two pixels beyond the margin",
       [&](RenderScene& s) {
         // The right edge is at -0.34, two pixels short of the frame.
         s.Square("sq", {-0.38f, 0, 0}, 8, Color(1, 0, 0));
       },
       false, Drawn::Either},
      {"far to the right",
       [&](RenderScene& s) {
         s.Square("sq", {5, 0, 0}, 8, Color(1, 0, 0));
       },
       false, Drawn::No},
      {"far below",
       [&](RenderScene& s) {
         s.Square("sq", {0, -3, 0}, 8, Color(1, 0, 0));
       },
       false, Drawn::No},
      {"a bar outside, turned so that it reaches in",
       [&](RenderScene& s) {
         // Turned, the 40-pixel side lies along x and reaches from -0.62 to -0.22, well past the
         // edge at -0.32.
         bar(s, "bar", {-0.42f, 0, 0}, {2, 40, 1}).transform().SetLocalEulerAngles({0, 0, 90});
       },
       true, Drawn::Yes},
      {"a bar outside that is not turned",
       [&](RenderScene& s) {
         // Upright it ends at -0.41. A test by radius would still keep it, one by exact box would
         // not, so both counts are accepted.
         bar(s, "bar", {-0.42f, 0, 0}, {2, 40, 1});
       },
       false, Drawn::Either},
      {"moved into view by its parent",
       [&](RenderScene& s) {
         Object& parent = s.engine.CreateObject("parent");
         parent.transform().SetPosition({5, 0, 0});
         Object& child = s.Square("child", {0, 0, 0}, 4, Color(1, 0, 0));
         child.SetParent(&parent, false);
         // Set after parenting, because it is relative to the parent: 5 - 5 puts the child in the
         // middle.
         child.transform().SetLocalPosition({-5, 0, 0});
       },
       true, Drawn::Yes},
      {"moved out of view by its parent",
       [&](RenderScene& s) {
         Object& parent = s.engine.CreateObject("parent");
         Object& child = s.Square("child", {0, 0, 0}, 4, Color(1, 0, 0));
         child.SetParent(&parent, false);
         (void)s.Render();
         // Moves the parent after a frame that showed the child. The child's own transform is not
         // touched, so a position remembered from that frame would wrongly keep it drawn.
         parent.transform().SetPosition({0, 4, 0});
       },
       false, Drawn::No},
      {"scaled by its parent until it reaches in",
       [&](RenderScene& s) {
         Object& parent = s.engine.CreateObject("parent");
         parent.transform().SetLocalScale({10, 10, 1});
         Object& child = s.Square("child", {0, 0, 0}, 1, Color(1, 0, 0));
         child.SetParent(&parent, false);
         // The parent's scale of 10 applies to offset and size alike: the centre lands at 0.35 and
         // the single pixel grows to 0.1, so it covers 0.30 to 0.40 and crosses the edge at 0.32.
         child.transform().SetLocalPosition({0.035f, 0, 0});
       },
       true, Drawn::Yes},
      {"flipped about a pivot on its edge, back into view",
       [&](RenderScene& s) {
         // The pivot is the bottom-left corner. Unflipped, the strip would cover 0.34 to 0.42,
         // outside the frame; mirrored about the pivot it covers 0.26 to 0.34.
         const Sprite& strip = s.renderer.AddAtlas().AddSprite(
             "Strip", "Test", 8, 2, std::vector<Pixel>(16, PackPixel(255, 0, 0)), {0, 0});
         Object& o = s.engine.CreateObject("strip");
         o.transform().SetPosition({0.34f, 0, 0});
         o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = &strip, .flipX = true});
       },
       true, Drawn::Yes},
      {"sliced far wider than its sprite, its middle outside",
       [&](RenderScene& s) {
         // A sliced size of 1 unit around 0.7 spans 0.2 to 1.2. Bounds taken from the sprite's own
         // 8 pixels would start at 0.66 and lose it.
         const Sprite& panel = s.renderer.AddAtlas().AddSprite(
             "Panel", "Test", 8, 8, std::vector<Pixel>(64, PackPixel(255, 0, 0)), {0.5f, 0.5f},
             {2, 2, 2, 2});
         Object& o = s.engine.CreateObject("panel");
         o.transform().SetPosition({0.7f, 0, 0});
         o.AddComponent<SpriteRenderer>(SpriteRendererDef{
             .sprite = &panel, .drawMode = SpriteDrawMode::Sliced, .size = {1, 0.08f}});
       },
       true, Drawn::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own scene, so the drawn count below concerns a single renderer.
    RenderScene s;
    c.build(s);
    const Frame& f = s.Render();
    // ShownPixels compares whole 32-bit values, so the top byte has to be full here as well, or
    // empty pixels would count as shown.
    const Pixel background = ToPixel(Color(0.1f, 0.1f, 0.2f)) | 0xFF000000u;
    EXPECT_EQ(ShownPixels(f, background) > 0, c.shows);
    if (c.drawn != Drawn::Either) {
      EXPECT_EQ(s.renderer.drawnLastFrame(), c.drawn == Drawn::Yes ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace qm
