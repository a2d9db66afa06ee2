// The safe area: anchors from the screen's safe area, pieces laid out under it, following a
// changed safe area or view, and the shared watch over every canvas.
#include "ui/pin_to_safe_area.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_scene.h"

namespace qm::test {
namespace {

// A camera with a 400 x 180 pixel view, a canvas with its "SafeArea" and a piece pinned to one
// corner of it (0.02, 0.03 units in from the corner), as the HUD's score is.
struct SafeScene : UiScene {
  Input* input = nullptr;
  Object* canvas = nullptr;
  LayoutRect* safeArea = nullptr;
  Object* piece = nullptr;

  SafeScene(int screenW, int screenH, Rect safe, Vec2 corner) {
    input = &engine.AddService<Input>(engine);
    SetScreen(screenW, screenH, safe);
    Engine::Batch batch(engine);
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
    canvas = &AddCanvas(cam, true);
    safeArea = canvas->FindChild("SafeArea")->GetComponent<LayoutRect>();
    piece = &engine.CreateObject("Score", &safeArea->object());
    piece->transform().SetLocalPosition({0, 0, 4});
    LayoutRect& rect = piece->AddComponent<LayoutRect>();
    rect.anchorMin = rect.anchorMax = corner;
    rect.anchoredPosition = {corner.x > 0 ? -0.02f : 0.02f, corner.y > 0 ? -0.03f : 0.03f};
  }

  Object& AddCanvas(Object& cam, bool withSafeArea) {
    Object& c = engine.CreateObject("Canvas", &cam);
    c.AddComponent<LayoutRect>();
    c.AddComponent<Canvas>();
    if (withSafeArea) {
      LayoutRect& r = engine.CreateObject("SafeArea", &c).AddComponent<LayoutRect>();
      r.anchorMin = {0, 0};
      r.anchorMax = {1, 1};
    }
    c.AddComponent<PinToSafeArea>();
    return c;
  }

  void SetScreen(int w, int h, Rect safe) {
    renderer->SetScreenSize(w, h);
    input->SetScreenSize(w, h);
    input->SetSafeArea(safe);
  }
  Vec3 PiecePosition() const {
    return piece->transform().position() - Camera::main(engine)->transform().position();
  }
};

TEST(PinToSafeArea, AnchorsCoverTheSafeAreaInWholePixelsOfTheCanvas) {
  struct Case {
    const char* name;
    Rect safe;
    ViewRect canvas;
    int ratio;
    Vec2 min, max;
  };
  const Case cases[] = {
      // The screen-pixel canvas of a 2400 x 1080 phone with a 80-pixel notch on the left.
      {"screen pixels",
       {80, 0, 2240, 1080},
       {0, 0, 2400, 1080},
       1,
       {80 / 2400.0f, 0},
       {2320 / 2400.0f, 1}},
      // The same on the game's canvas of 400 x 180 pixels: 13.3 pixels give way as 14.
      {"game pixels",
       {80, 0, 2240, 1080},
       {0, 0, 2400, 1080},
       6,
       {14 / 400.0f, 0},
       {386 / 400.0f, 1}},
      {"notch and rounded corners",
       {132, 63, 2136, 1017},
       {0, 0, 2400, 1080},
       6,
       {22 / 400.0f, 11 / 180.0f},
       {378 / 400.0f, 1}},
      // A letterboxed view: its bars take their part of each cut.
      {"letterbox",
       {80, 0, 2340, 1080},
       {50, 0, 2400, 1080},
       6,
       {5 / 400.0f, 0},
       {395 / 400.0f, 1}},
      {"whole screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 6, {0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [min, max] = PinToSafeArea::Anchors(c.safe, c.canvas, c.ratio);
    EXPECT_FLOAT_EQ(min.x, c.min.x);
    EXPECT_FLOAT_EQ(min.y, c.min.y);
    EXPECT_FLOAT_EQ(max.x, c.max.x);
    EXPECT_FLOAT_EQ(max.y, c.max.y);
  }
}

TEST(PinToSafeArea, KeepsAPinnedPieceInsideTheSafePartOfTheView) {
  struct Case {
    const char* name;
    int w, h;
    Rect safe;
    Vec2 corner;
    Vec2 expected;  // world units from the view's centre
  };
  const Case cases[] = {
      {"whole screen", 2400, 1080, {0, 0, 2400, 1080}, {0, 1}, {-1.98f, 0.87f}},
      {"notch left", 2400, 1080, {80, 0, 2240, 1080}, {0, 1}, {-1.84f, 0.87f}},
      {"notch right", 2400, 1080, {80, 0, 2240, 1080}, {1, 1}, {1.84f, 0.87f}},
      {"letterbox eats part of it", 2500, 1080, {80, 0, 2340, 1080}, {0, 1}, {-1.93f, 0.87f}},
      {"bottom edge", 2400, 1080, {0, 24, 2400, 1056}, {1, 0}, {1.98f, -0.83f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SafeScene s(c.w, c.h, c.safe, c.corner);
    s.Frame();
    const Vec3 p = s.PiecePosition();
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_FLOAT_EQ(s.piece->transform().localPosition().z, 4.0f);
  }
}

TEST(PinToSafeArea, FollowsAChangedSafeAreaAndViewWithinAFrameWithoutAllocating) {
  SafeScene s(2400, 1080, {0, 0, 2400, 1080}, {0, 1});
  s.Frame();
  s.SetScreen(2400, 1080, {80, 0, 2240, 1080});
  s.Frame();
  EXPECT_NEAR(s.PiecePosition().x, -1.84f, 1e-5f);
  EXPECT_EQ(PinToSafeArea::lastSafeArea, (Rect{80, 0, 2240, 1080}));
  Camera::main(s.engine)->object().GetComponent<PixelPerfectCamera>()->SetRefResolutionX(
      360);  // the letterbox now covers the notch
  s.Frame();
  EXPECT_NEAR(s.PiecePosition().x, -1.78f, 1e-5f);
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 10; ++i) s.Frame();
  EXPECT_EQ(AllocationCount() - before, 0u);
}

TEST(PinToSafeArea, ACanvasWithoutASafeAreaIsWatchedAndTheNextTakesOverTheWatch) {
  SafeScene s(2400, 1080, {0, 0, 2400, 1080}, {0, 1});
  PinToSafeArea* first = s.canvas->GetComponent<PinToSafeArea>();
  Object& camera = Camera::main(s.engine)->object();
  Object& bare = s.AddCanvas(camera, false);
  Object& second = s.AddCanvas(camera, true);
  s.Frame();
  PinToSafeArea* bareHelper = bare.GetComponent<PinToSafeArea>();
  ASSERT_EQ(PinToSafeArea::helpers.size(), 3u);
  EXPECT_EQ(PinToSafeArea::helpers.front(), first);
  EXPECT_EQ(bareHelper->safeAreaTransform.get(), nullptr);
  EXPECT_TRUE(bare.children().empty());
  // The first canvas goes: the next one watches the screen and applies a change to all.
  s.engine.Destroy(*s.canvas);
  s.Frame();
  EXPECT_EQ(PinToSafeArea::helpers.front(), bareHelper);
  s.SetScreen(2400, 1080, {0, 0, 2240, 1080});
  s.Frame();
  const LayoutRect& secondArea = *second.FindChild("SafeArea")->GetComponent<LayoutRect>();
  EXPECT_FLOAT_EQ(secondArea.anchorMax.x, 373 / 400.0f);
}

}  // namespace
}  // namespace qm::test
