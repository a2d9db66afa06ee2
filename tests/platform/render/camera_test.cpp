// Cameras: the pixel-perfect viewport and ratio, screen-to-world round trips at the corners of
// letterboxed windows, and the follow camera's shake.
#include <cmath>

#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::RenderScene;

// For each window, takes the viewport's four corner pixels to the world and back, then draws a
// marker at each of those points and looks for it in the composed screen. This ties the camera's
// arithmetic to what is really shown.
TEST(Camera, ScreenToWorldRoundTripsAtLetterboxCorners) {
  struct Window {
    int w, h;
    bool upscale;
    Vec3 camera;
  };
  // Most sizes are no whole multiple of 320 x 180 and so leave bars. 1000 x 700 has room for at
  // most 3 times the game picture, 960 x 540.
  const Window windows[] = {
      {1920, 1080, true, {0, 0, -10}},       {1000, 700, true, {1.234f, -0.5f, -10}},
      {2340, 1080, true, {0, 0, -10}},       {1280, 800, false, {0.0137f, 0.2219f, -10}},
      {800, 600, false, {-3.3333f, 1, -10}}, {3000, 1000, true, {0.005f, 0.005f, -10}},
  };
  for (const Window& w : windows) {
    RenderScene s(320, 180, w.w, w.h);
    s.pixel->SetUpscaleRT(w.upscale);
    s.camera->transform().SetPosition(w.camera);
    const ViewRect vp = s.camera->pixelRect();
    const int ratio = s.pixel->pixelRatio();
    EXPECT_EQ(vp.width, 320.0f * ratio);
    EXPECT_EQ(vp.height, 180.0f * ratio);
    EXPECT_GE(vp.x, 0);
    EXPECT_GE(vp.y, 0);
    // The last pixel of a span starts at its origin plus size minus 1. Without the subtraction the
    // far corners would fall outside the viewport.
    const Vec2 corners[4] = {{vp.x, vp.y},
                             {vp.x + vp.width - 1, vp.y},
                             {vp.x, vp.y + vp.height - 1},
                             {vp.x + vp.width - 1, vp.y + vp.height - 1}};
    for (const Vec2 c : corners) {
      // The added half aims at the pixel's centre, so an error below 0.5 on the way back still
      // lands in the same pixel.
      const Vec3 world = s.camera->ScreenToWorldPoint({c.x + 0.5f, c.y + 0.5f, 0});
      const Vec3 back = s.camera->WorldToScreenPoint(world);
      EXPECT_NEAR(back.x, c.x + 0.5f, 0.5f) << w.w << "x" << w.h;
      EXPECT_NEAR(back.y, c.y + 0.5f, 0.5f) << w.w << "x" << w.h;
      // And the picture agrees: a game pixel put at that world point shows at that corner.
      s.Square("marker", {world.x, world.y, 0}, 1, Color(1, 0, 1));
    }
    s.Render();
    Image screen;
    ComposeScreen(s.renderer.frame(), screen);
    for (const Vec2 c : corners) {
      // Screen points count y upwards, image rows run downwards. In a window 1080 high, y = 0 is
      // row 1079.
      EXPECT_EQ(screen.At(int(c.x), w.h - 1 - int(c.y)), PackPixel(255, 0, 255))
          << w.w << "x" << w.h << " corner " << c.x << "," << c.y;
    }
    // The viewport's corner is the view's edge: 1.6 and 0.9 units from the drawn centre.
    const Vec3 bottomLeft = s.camera->ScreenToWorldPoint({vp.x, vp.y, 0});
    // Measured from the drawn centre and not from the camera's position, because the two differ
    // when the view is snapped to the grid.
    const Vec2 centre = s.camera->viewCenter();
    EXPECT_NEAR(bottomLeft.x, centre.x - 1.6f, 1e-4f);
    EXPECT_NEAR(bottomLeft.y, centre.y - 0.9f, 1e-4f);
    if (w.upscale) {
      // Snapped: the drawn centre lies on the game-pixel grid.
      EXPECT_NEAR(centre.x * 100, std::round(centre.x * 100), 1e-2f);
    } else {
      EXPECT_NEAR(centre.x, w.camera.x, 1e-5f);
    }
  }
}

TEST(Camera, SmoothScrollingShiftsThePictureBySubPixels) {
  RenderScene s(320, 180, 1920, 1080);
  s.pixel->SetUpscaleRT(false);
  s.camera->transform().SetPosition({0.0050f, 0, -10});  // half a game pixel right
  const Frame& f = s.Render();
  EXPECT_NEAR(f.subPixelOffset.x, 3.0f, 1e-3f);  // half of the ratio 6
  s.pixel->SetUpscaleRT(true);
  EXPECT_EQ(s.Render().subPixelOffset.x, 0.0f);
}

TEST(VirtualCamera, NoiseShakesTheMainCameraOnlyWithGain) {
  RenderScene s;
  Object& target = s.engine.CreateObject("glimmet");
  // The target stands at y 0.5, but followY is off, so the camera must take over x alone and stay
  // at y 0.
  target.transform().SetPosition({2, 0.5f, 0});
  Object& vcamObject = s.engine.CreateObject("CM vcam");
  auto& vcam =
      vcamObject.AddComponent<VirtualCamera>(VirtualCameraDef{.follow = &target, .followY = false});
  auto& noise =
      vcamObject.AddComponent<CameraNoise>(CameraNoiseDef{.amplitude = 0.1f, .frequency = 3});
  ASSERT_EQ(vcam.noise(), &noise);
  // With no gain the noise adds nothing at all, which is why exact comparisons work here.
  noise.m_AmplitudeGain = 0;
  s.Render();
  EXPECT_EQ(s.camera->transform().position().x, 2.0f);
  EXPECT_EQ(s.camera->transform().position().y, 0.0f);
  EXPECT_EQ(s.camera->transform().position().z, -10.0f);
  // The peak offset is amplitude times gain: 0.1 * 1.2 = 0.12, the limit checked in the loop.
  noise.m_AmplitudeGain = 1.2f;
  noise.m_FrequencyGain = 2;
  float maxOffset = 0;
  for (int i = 0; i < 30; ++i) {
    s.Render();
    maxOffset = std::max(maxOffset, std::fabs(s.camera->transform().position().x - 2.0f));
    EXPECT_LE(std::fabs(s.camera->transform().position().x - 2.0f), 0.12f + 1e-5f);
  }
  // The upper limit alone would also pass with a camera that stands still, so some movement is
  // demanded too.
  EXPECT_GT(maxOffset, 0.005f);
  noise.m_AmplitudeGain = 0;
  vcam.ForceCameraPosition({2, 0, 0}, Quat::Identity());
  s.Render();
  EXPECT_EQ(s.camera->transform().position().x, 2.0f);
  EXPECT_EQ(s.camera->transform().position().y, 0.0f);
}

}  // namespace
}  // namespace qm
