// Sprite renderers in a real scene: the recolour material's exact values, material instances,
// enabled, masks, sorting-layer look-ups and the draw-order key for pointer picking.
#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::RenderScene;

// The expected bytes fit a light shade 40% of the way to white and a dark shade at 65% of the
// channel. For a channel of 230 that is 240 (0xF0) and 149.5, rounded to 150 (0x96).
TEST(Material, MarkerShadesFollowTheArtsRule) {
  EXPECT_EQ(ShadeLight(kShellMarker), PackPixel(0xF0, 0x94, 0x74));
  EXPECT_EQ(ShadeDark(kShellMarker), PackPixel(0x96, 0x32, 0x0F));
  EXPECT_EQ(ShadeLight(kBodyMarker), PackPixel(0x89, 0xF0, 0x74));
  EXPECT_EQ(ShadeDark(kBodyMarker), PackPixel(0x26, 0x96, 0x0F));
}

// Draws one strip twice in the same frame, once with the default material and once recoloured, so
// the art's own colours and their replacements are checked side by side.
TEST(Material, RecolourMapsExactlyTheSixMarkerValues) {
  RenderScene s(8, 4, 80, 40);
  const Pixel other = PackPixel(0xE6, 0x4D, 0x18);  // one step from the shell marker: kept
  const std::vector<Pixel> art = {ShadeLight(kShellMarker),
                                  kShellMarker,
                                  ShadeDark(kShellMarker),
                                  ShadeLight(kBodyMarker),
                                  kBodyMarker,
                                  ShadeDark(kBodyMarker),
                                  other,
                                  PackPixel(0x18, 0x14, 0x25)};
  const Sprite& strip = s.renderer.AddAtlas().AddSprite("Strip", "Test", 8, 1, art, {0, 0});
  Object& def = s.engine.CreateObject("default");
  // Eight pixels span 0.08 world units here, so x = -0.04 puts the strip's left end at column 0 of
  // the 8-wide frame, and strip index and frame column agree.
  def.transform().SetPosition({-0.04f, 0.01f, 0});
  def.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = &strip});
  Object& custom = s.engine.CreateObject("custom");
  custom.transform().SetPosition({-0.04f, -0.01f, 0});
  auto& sr = custom.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = &strip, .material = Material::Recolour()});
  // Set on the renderer's own material after the component exists. ASSERT, since the expected
  // pixels below mean nothing if a colour was refused.
  ASSERT_TRUE(sr.material().SetColor("ShellColor", Color(0.2f, 0.4f, 1.0f)));  // 51, 102, 255
  ASSERT_TRUE(sr.material().SetColor("BodyColor", Color(1.0f, 1.0f, 0.0f)));
  const Frame& f = s.Render();
  // In the strip's order: light, plain and dark of the shell colour, the same three of the body
  // colour, then the two pixels that match no marker. The shades follow the markers' rule: 102
  // gives 102 + 0.4 x 153 = 163 when light and 0.65 x 102 = 66 when dark.
  const Pixel expected[8] = {PackPixel(133, 163, 255),
                             PackPixel(51, 102, 255),
                             PackPixel(33, 66, 166),
                             PackPixel(255, 255, 102),
                             PackPixel(255, 255, 0),
                             PackPixel(166, 166, 0),
                             other,
                             PackPixel(0x18, 0x14, 0x25)};
  for (int x = 0; x < 8; ++x) {
    // Rows from the top of the 4-high frame: y = 0.01 is row 0, y = -0.01 is row 2.
    EXPECT_EQ(f.At(x, 0), art[size_t(x)]) << "default material, pixel " << x;
    EXPECT_EQ(f.At(x, 2), expected[x]) << "recolour material, pixel " << x;
  }
}

// Gives two renderers the same material by two routes, assignment through the reference and
// SetMaterial, then changes one. The other must still show the shared colour.
TEST(Material, EachRendererOwnsItsInstance) {
  RenderScene s;
  const Material shared = Material::Recolour();
  // The reference matters: a plain auto would copy the material, and the assignment below would
  // not reach the renderer.
  auto& a = s.Square("a", {0, 0, 0}, 1, Color::White()).GetComponent<SpriteRenderer>()->material();
  auto* b = s.Square("b", {0, 0, 0}, 1, Color::White()).GetComponent<SpriteRenderer>();
  a = shared;
  b->SetMaterial(shared);
  ASSERT_TRUE(a.SetColor("BodyColor", Color(1, 0, 0)));
  EXPECT_EQ(b->material().GetColor("BodyColor"), shared.GetColor("BodyColor"));
  // Values that are not finite are refused with false. The finite value after them is accepted,
  // and 0.25 is exact in binary, so it can be compared for equality.
  EXPECT_FALSE(a.SetColor("ShellColor", Color(NAN, 0, 0)));
  EXPECT_FALSE(a.SetFloat("_Hue", INFINITY));
  EXPECT_TRUE(a.SetFloat("_Hue", 0.25f));
  EXPECT_EQ(a.GetFloat("_Hue"), 0.25f);
}

// A square of 4 pixels centred in the 64 x 36 frame covers columns 30 to 33 and rows 16 to 19.
// Pixel (32, 18) therefore shows the square, and (0, 0) the background.
TEST(SpriteRenderer, DisabledOrInactiveDrawsNothing) {
  RenderScene s;
  Object& o = s.Square("sq", {0, 0, 0}, 4, Color(1, 0, 0));
  // Kept by value, because it is compared with frames rendered later.
  const Pixel bg = s.Render().At(0, 0);
  // Reads the frame rendered by the line above, without running the engine again.
  EXPECT_EQ(s.renderer.frame().At(32, 18), PackPixel(255, 0, 0));
  o.GetComponent<SpriteRenderer>()->SetEnabled(false);
  EXPECT_EQ(s.Render().At(32, 18), bg);
  o.GetComponent<SpriteRenderer>()->SetEnabled(true);
  o.SetActive(false);
  EXPECT_EQ(s.Render().At(32, 18), bg);
  o.SetActive(true);
  EXPECT_EQ(s.Render().At(32, 18), PackPixel(255, 0, 0));
  o.GetComponent<SpriteRenderer>()->SetColor(Color(NAN, 0, 0));  // refused, kept red
  EXPECT_EQ(s.Render().At(32, 18), PackPixel(255, 0, 0));
}

// Counts green pixels over the whole frame, so drawing in a wrong place shows up as well as a
// wrong size. The 20-pixel square fits in the 64 x 36 frame, so none of its 400 pixels is cut off
// by the edge.
TEST(SpriteRenderer, MaskKeepsDrawingInsideItsRectangle) {
  RenderScene s;
  Object& button = s.engine.CreateObject("button");
  Object& back = s.Square("background", {0, 0, 0}, 20, Color(0, 1, 0));
  back.SetParent(&button);
  back.GetComponent<SpriteRenderer>()->SetMaskInteraction(MaskInteraction::VisibleInsideMask);
  // Mask and background are siblings under the button, both at the origin, so the mask's 6 x 4
  // rectangle lies wholly within the square.
  Object& maskObject = s.engine.CreateObject("mask", &button);
  maskObject.transform().SetLocalScale({6, 4, 0});  // a mask of one game pixel scaled: 6 x 4
  maskObject.AddComponent<SpriteMask>();
  const Frame& f = s.Render();
  int inside = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) inside += f.At(x, y) == PackPixel(0, 255, 0);
  }
  EXPECT_EQ(inside, 24);
  back.GetComponent<SpriteRenderer>()->SetMaskInteraction(MaskInteraction::VisibleOutsideMask);
  const Frame& g = s.Render();
  int outside = 0;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) outside += g.At(x, y) == PackPixel(0, 255, 0);
  }
  // The exact complement of the first count: 400 - 24 = 376, so no pixel is lost or drawn in both
  // modes.
  EXPECT_EQ(outside, 400 - 24);
}

TEST(Renderer, SortingLayerLookUpsAndDrawOrderKey) {
  RenderScene s;
  s.renderer.SetSortingLayers({"Background", "Default", "Foreground", "UI"});
  // Default has id 0 although it is second in the list, so an id is not the layer's position.
  EXPECT_EQ(s.renderer.SortingLayerId("Default"), 0);
  // An unknown name gives the same 0 as Default. That is why the next check wants a non-zero id
  // for UI: it proves the layer was found.
  EXPECT_EQ(s.renderer.SortingLayerId("NoSuchLayer"), 0);
  EXPECT_NE(s.renderer.SortingLayerId("UI"), 0);
  EXPECT_EQ(s.renderer.SortingLayerName(s.renderer.SortingLayerId("UI")), "UI");
  Object& a = s.Square("a", {0, 0, 0}, 1, Color::White());
  Object& b = s.Square("b", {0, 0, 0}, 1, Color::White());
  Object& c = s.Square("c", {0, 0, 0}, 1, Color::White());
  Object& none = s.engine.CreateObject("no renderer");
  a.GetComponent<SpriteRenderer>()->SetSortingLayerName("UI");
  // The orders are chosen against the layers: -100 in UI must still beat 30000 in Foreground,
  // which holds only if the layer outweighs the order in the key.
  a.GetComponent<SpriteRenderer>()->SetSortingOrder(-100);
  b.GetComponent<SpriteRenderer>()->SetSortingLayerName("Foreground");
  b.GetComponent<SpriteRenderer>()->SetSortingOrder(30000);
  c.GetComponent<SpriteRenderer>()->SetSortingLayerName("Background");
  EXPECT_EQ(a.GetComponent<SpriteRenderer>()->sortingLayerName(), "UI");
  EXPECT_GT(DrawOrderKey(a), DrawOrderKey(b));
  EXPECT_GT(DrawOrderKey(b), DrawOrderKey(c));
  // An object without a renderer ranks below even the rearmost layer.
  EXPECT_GT(DrawOrderKey(c), DrawOrderKey(none));
  b.GetComponent<SpriteRenderer>()->SetSortingLayerName("UI");
  EXPECT_GT(DrawOrderKey(b), DrawOrderKey(a));  // same layer: the higher order
}

}  // namespace
}  // namespace qm
