// The pixel camera: reference width as whole panels, set before the first frame, and plain
// screen-to-world on a full-screen viewport.
#include "ui/pixel_camera.h"

#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::RenderScene;

struct PanelCase {
  int screenWidth, screenHeight, refY, panels, ratio, expectedWidth;
};

TEST(PixelCamera, ReferenceWidthIsWholePanels) {
  const PanelCase cases[] = {
      {2400, 1080, 180, 9, 6, 400},  // scale 6, panel 120, 20 columns
      {2000, 1000, 180, 9, 5, 400},  // 1000 high: scale 5 (not 5.55), panel 100, 20 columns
      {2340, 1080, 180, 9, 6, 380},  // 19 columns of 120: 2280 pixels
      {2400, 1080, 180, 8, 6, 382},  // panel 135; 17 columns = 2295 pixels, truncated / 6
      {100, 1080, 180, 9, 6, 0},     // narrower than one panel: no columns
  };
  for (const PanelCase& c : cases) {
    EXPECT_EQ(PixelCamera::ReferenceWidth(c.screenWidth, c.screenHeight, c.refY, c.panels, c.ratio),
              c.expectedWidth)
        << c.screenWidth << "x" << c.screenHeight << " with " << c.panels << " panels";
  }
}

TEST(PixelCamera, SetsTheReferenceWidthBeforeTheFirstFrame) {
  struct Screen {
    int w, h, expectedRefX;
    ViewRect viewport;
  };
  const Screen screens[] = {
      {2400, 1080, 400, {0, 0, 2400, 1080}},
      {2340, 1080, 380, {30, 0, 2280, 1080}},
  };
  for (const Screen& sc : screens) {
    RenderScene s(320, 180, sc.w, sc.h);
    auto& pc = s.camera->object().AddComponent<PixelCamera>(9);
    s.Render();
    EXPECT_EQ(pc.pixelCam, s.pixel);
    EXPECT_EQ(pc.cam, s.camera);
    EXPECT_EQ(s.pixel->refResolutionX(), sc.expectedRefX);
    EXPECT_EQ(s.pixel->pixelRatio(), 6);
    EXPECT_EQ(s.camera->pixelRect(), sc.viewport);
    s.Render();
    EXPECT_EQ(s.renderer.frame().width, sc.expectedRefX);
    EXPECT_EQ(s.renderer.frame().height, 180);
    // (0, 0) is the viewport's bottom-left corner: half the view left of and below the centre.
    const Vec2 corner = pc.CorrectScreenToWorldPoint({0, 0});
    EXPECT_NEAR(corner.x, -sc.expectedRefX / 200.0f, 1e-4f);
    EXPECT_NEAR(corner.y, -0.9f, 1e-4f);
  }
}

TEST(PixelCamera, FullScreenViewportIsPlainScreenToWorld) {
  Engine engine;
  auto& renderer =
      engine.AddService<Renderer>(engine, RendererDef{.screenWidth = 1280, .screenHeight = 720});
  (void)renderer;
  Object& o = engine.CreateObject("Main Camera");
  o.SetTag("MainCamera");
  o.transform().SetPosition({3, -1, -10});
  auto& cam = o.AddComponent<Camera>(CameraDef{.orthographicSize = 0.9f});
  auto& pc = o.AddComponent<PixelCamera>(9);
  engine.RunFrame(1.0f / 60);
  EXPECT_EQ(pc.cam, &cam);
  for (const Vec2 p : {Vec2{0, 0}, Vec2{1, 1}, Vec2{640, 360}, Vec2{1279, 719}}) {
    const Vec2 a = pc.CorrectScreenToWorldPoint(p);
    const Vec3 b = cam.ScreenToWorldPoint({p.x, p.y, 0});
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
  }
  EXPECT_NEAR(pc.CorrectScreenToWorldPoint({640, 360}).x, 3.0f, 1e-5f);
}

}  // namespace
}  // namespace qm
