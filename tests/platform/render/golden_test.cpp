// Small scenes rendered headless and compared pixel for pixel with stored pictures.
#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::MatchesGolden;
using test::RenderScene;

// Checks that the layer is compared before the order within it. The two squares that name no layer
// differ only by their order, 5 against -5.
TEST(RendererGolden, SortingLayersDrawInLayerThenOrder) {
  RenderScene s;
  s.renderer.SetSortingLayers({"Background", "Default", "UI"});
  // Made top first, so creation order cannot be what puts them right.
  Object& ui = s.Square("ui", {0.04f, 0.02f, 0}, 12, Color(0.9f, 0.2f, 0.2f));
  ui.GetComponent<SpriteRenderer>()->SetSortingLayerName("UI");
  Object& high = s.Square("high", {0.0f, 0.0f, 0}, 12, Color(0.2f, 0.9f, 0.2f));
  high.GetComponent<SpriteRenderer>()->SetSortingOrder(5);
  Object& low = s.Square("low", {-0.04f, -0.02f, 0}, 12, Color(0.2f, 0.4f, 0.9f));
  low.GetComponent<SpriteRenderer>()->SetSortingOrder(-5);
  Object& back = s.Square("back", {0, 0, 0}, 30, Color(0.5f, 0.5f, 0.5f));
  back.GetComponent<SpriteRenderer>()->SetSortingLayerName("Background");
  // The highest order of the four, on the lowest layer: it would cover the others if order were
  // compared first.
  back.GetComponent<SpriteRenderer>()->SetSortingOrder(100);
  const Frame& f = s.Render();
  EXPECT_TRUE(MatchesGolden(f, "sorting_layers"));
  // The UI square is on top where all overlap (the frame centre is pixel 32, 18 from the top).
  EXPECT_EQ(f.At(34, 16), ToPixel(Color(0.9f, 0.2f, 0.2f)));
}

TEST(RendererGolden, TintAndAlphaBlend) {
  RenderScene s;
  s.Square("white", {0, 0, 0}, 24, Color::White());
  Object& g = s.Glimmet("tinted", {-0.12f, -0.1f, 0});
  g.GetComponent<SpriteRenderer>()->SetColor(Color(1, 0.5f, 0.5f, 1));
  Object& h = s.Glimmet("half", {0.12f, -0.1f, 0});
  h.GetComponent<SpriteRenderer>()->SetColor(Color(1, 1, 1, 0.5f));
  // Ten pixels centred 10 above the middle cover rows 3 to 12, and the white square begins at row
  // 6. At row 8 red and green keep three quarters of 255, 191.25, stored as 191.
  s.Square("glass", {0, 0.1f, 0}, 10, Color(0, 0, 1, 0.25f));
  const Frame& f = s.Render();
  EXPECT_TRUE(MatchesGolden(f, "tint_alpha"));
  // A quarter of blue over white.
  EXPECT_EQ(f.At(32, 8), PackPixel(191, 191, 255));
}

TEST(RendererGolden, SlicedSpritesKeepTheirCorners) {
  RenderScene s;
  // A 6x6 frame sprite: dark 2-pixel border, light corner marks, a light middle.
  const Pixel k = PackPixel(20, 20, 40), c = PackPixel(250, 200, 60), m = PackPixel(200, 220, 240);
  std::vector<Pixel> px(36, m);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Leaves only the 2 x 2 middle at columns and rows 2 to 3 light, matching the 2-pixel
      // slicing border given below.
      if (x < 2 || x > 3 || y < 2 || y > 3) px[size_t(y * 6 + x)] = k;
    }
  }
  // The four outermost corner pixels, at index y * 6 + x. Each is a single pixel, so a corner that
  // was stretched along with the edges would show at once.
  px[0] = px[5] = px[30] = px[35] = c;
  const Sprite& frameSprite =
      s.renderer.AddAtlas().AddSprite("Frame", "Test", 6, 6, px, {0.5f, 0.5f}, {2, 2, 2, 2});
  // In pixels 6 x 6, 20 x 10 and 10 x 24: first the sprite's own size, then one stretched mostly
  // sideways and one mostly upwards.
  const Vec2 sizes[3] = {{0.06f, 0.06f}, {0.20f, 0.10f}, {0.10f, 0.24f}};
  const Vec3 at[3] = {{-0.24f, 0.08f, 0}, {-0.04f, 0.08f, 0}, {0.2f, 0.0f, 0}};
  for (int i = 0; i < 3; ++i) {
    Object& o = s.engine.CreateObject("sliced");
    o.transform().SetPosition(at[i]);
    o.AddComponent<SpriteRenderer>(SpriteRendererDef{
        .sprite = &frameSprite, .drawMode = SpriteDrawMode::Sliced, .size = sizes[i]});
  }
  const Frame& f = s.Render();
  EXPECT_TRUE(MatchesGolden(f, "sliced"));
}

TEST(RendererGolden, FlipMirrorsAboutThePivot) {
  RenderScene s(96, 48, 960, 480);
  const float xs[4] = {-0.33f, -0.11f, 0.11f, 0.33f};
  for (int i = 0; i < 4; ++i) {
    Object& g = s.Glimmet("g", {xs[i], 0, 0});
    auto* sr = g.GetComponent<SpriteRenderer>();
    // The four figures run through every combination: none, x alone, y alone, both.
    sr->SetFlipX(i == 1 || i == 3);
    sr->SetFlipY(i >= 2);
  }
  EXPECT_TRUE(MatchesGolden(s.Render(), "flip"));
}

TEST(RendererGolden, PanelAt45DegreesAboutItsDiagonal) {
  RenderScene s;
  const Vec3 diagonal{1, 1, 0};
  const float angles[3] = {0, 45, 90};
  for (int i = 0; i < 3; ++i) {
    // The panels sit 20 pixels apart, around columns 12, 32 and 52. The middle one has its own
    // colour, so the counts below cannot mix up neighbours.
    Object& p = s.Square("panel", {-0.2f + 0.2f * i, 0, 1}, 14,
                         i % 2 ? Color(0.9f, 0.8f, 0.3f) : Color(0.3f, 0.7f, 0.9f));
    p.transform().SetRotation(Quat::AngleAxis(angles[i], diagonal));
  }
  const Frame& f = s.Render();
  EXPECT_TRUE(MatchesGolden(f, "panel_45"));
  // At 90 degrees the panel is seen edge-on and covers nothing but its diagonal line.
  int covered90 = 0, covered45 = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // Sixteen columns around the third panel's centre at 52; the next line does the same for the
      // second at 32.
      covered90 += x >= 44 && x < 60 && f.At(x, y) == ToPixel(Color(0.3f, 0.7f, 0.9f));
      covered45 += x >= 24 && x < 40 && f.At(x, y) == ToPixel(Color(0.9f, 0.8f, 0.3f));
    }
  }
  EXPECT_LT(covered90, 20);
  // Facing the camera, the panel covers 14 * 14 = 196 pixels. Turned by 45 degrees it shrinks by
  // cos 45 across the axis, to about 139, so the count must lie between the two limits.
  EXPECT_GT(covered45, 100);
  EXPECT_LT(covered45, 196);
}

TEST(RendererGolden, RecolourMaterialPaintsShellAndBody) {
  RenderScene s;
  s.Glimmet("default", {-0.12f, 0, 0});
  Object& custom = s.Glimmet("custom", {0.12f, 0, 0});
  auto* sr = custom.GetComponent<SpriteRenderer>();
  // Comes before the colours, since those are set on the material this renderer now holds.
  sr->SetMaterial(Material::Recolour());
  ASSERT_TRUE(sr->material().SetColor("ShellColor", Color(0.2f, 0.4f, 1.0f)));
  ASSERT_TRUE(sr->material().SetColor("BodyColor", Color(1.0f, 0.9f, 0.2f)));
  const Frame& f = s.Render();
  EXPECT_TRUE(MatchesGolden(f, "recolour"));
  // The recoloured figure has no marker colour left; the default one keeps them.
  int markersLeft = 0, markersRight = 0;
  // The figures stand around columns 20 and 44, so splitting at column 32 counts each on its own.
  // Markers surviving on the left also show that the colours set on one renderer do not leak into
  // the other.
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const Pixel p = f.At(x, y);
      const bool marker = p == kShellMarker || p == kBodyMarker;
      (x < 32 ? markersLeft : markersRight) += marker;
    }
  }
  EXPECT_GT(markersLeft, 0);
  EXPECT_EQ(markersRight, 0);
}

TEST(RendererGolden, HueShiftOfMinus75Degrees) {
  RenderScene s;
  s.Square("red", {-0.2f, 0.08f, 0}, 10, Color(1, 0, 0));
  s.Square("green", {0, 0.08f, 0}, 10, Color(0, 1, 0));
  s.Square("blue", {0.2f, 0.08f, 0}, 10, Color(0, 0, 1));
  s.Glimmet("g", {0, -0.08f, 0});
  Object& volume = s.engine.CreateObject("Volume");
  // Takes red from hue 0 to -75, the same as 285 degrees. HSVToRGB counts a full turn as 1, so the
  // check passes 1 - 75/360, about 0.79. The pixel it reads, column 12 and row 10, is the red
  // square's centre.
  volume.AddComponent<PostProcessVolume>().colorAdjustments()->hueShift = -75;
  const Frame& f = s.Render();
  EXPECT_TRUE(MatchesGolden(f, "hue_shift"));
  // Red turned back by 75 degrees is a red-magenta: full red, no green, blue at 75/60 - 1.
  EXPECT_EQ(f.At(12, 10), ToPixel(mathf::HSVToRGB(1.0f - 75.0f / 360.0f, 1, 1)));
}

TEST(RendererGolden, ParticleBurst) {
  RenderScene s;
  Object& o = s.engine.CreateObject("burst");
  // With no rate and no looping, the single burst at time 0 is the only source, so the count must
  // be exactly 40. The stored picture can match only if the random speeds, sizes and colours
  // repeat from run to run.
  auto& ps = o.AddComponent<ParticleSystem>(ParticleSystemDef{
      .looping = false,
      .startLifetime = FloatRange(1.0f),
      .startSpeed = FloatRange(0.2f, 0.6f),
      .startSize = FloatRange(0.01f, 0.02f),
      .startColor = Color(1, 0.8f, 0.2f),
      .startColorMax = Color(1, 0.3f, 0.1f),
      .gravityModifier = 0.05f,
      .rateOverTime = 0,
      .bursts = {{0, 40}},
      .radius = 0.02f,
      .colorOverLifetimeEnabled = true,
      .colorOverLifetime =
          Gradient({{Color::White(), 0}, {Color::White(), 1}}, {{1, 0}, {1, 0.5f}, {0, 1}}),
  });
  // Rendering also advances the simulation. After these frames all 40 are still there, so none has
  // yet used up its lifetime of 1 s.
  for (int i = 0; i < 18; ++i) s.Render();
  EXPECT_EQ(ps.particleCount(), 40u);
  EXPECT_TRUE(MatchesGolden(s.renderer.frame(), "particle_burst"));
}

}  // namespace
}  // namespace qm
