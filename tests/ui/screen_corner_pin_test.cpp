/*
 * Checks that a pinned object lands at its margin inside a corner of the safe area, and moves when
 * that area or the camera's reference width changes. PinScene builds a camera with the object as
 * its child and gives renderer and input the same screen size; each test runs a frame and then
 * reads the object's local position.
 */
#include "ui/screen_corner_pin.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_scene.h"

namespace qm::test {
namespace {

struct PinScene : UiScene {
  Input* input = nullptr;
  ScreenCornerPin* pin = nullptr;

  PinScene(int screenW, int screenH, Rect safe, ScreenCorner corner) {
    input = &engine.AddService<Input>(engine);
    SetScreen(screenW, screenH, safe);
    Engine::Batch batch(engine);
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
    Object& o = engine.CreateObject("Score", &cam);
    o.transform().SetLocalPosition({0, 0, 4});
    pin = &o.AddComponent<ScreenCornerPin>();
    pin->corner = corner;
    pin->margin = {0.02f, 0.03f};
  }

  void SetScreen(int w, int h, Rect safe) {
    renderer->SetScreenSize(w, h);
    input->SetScreenSize(w, h);
    input->SetSafeArea(safe);
  }
};

TEST(ScreenCornerPin, PlacesItsObjectInsideTheSafePartOfTheView) {
  struct Case {
    const char* name;
    int w, h;
    Rect safe;
    ScreenCorner corner;
    Vec2 expected;
  };
  // The view is 400 x 180 reference pixels, or 4 x 1.8 units, at six screen pixels each. An 80 px
  // notch is 13.3 reference pixels and counts as 14: -2 + 0.14 + 0.02 = -1.84. On 2500 px the
  // letterbox takes 50 of the 80, and the other 30 make 0.05.
  const Case cases[] = {
      {"whole screen", 2400, 1080, {0, 0, 2400, 1080}, ScreenCorner::TopLeft, {-1.98f, 0.87f}},
      {"notch left", 2400, 1080, {80, 0, 2240, 1080}, ScreenCorner::TopLeft, {-1.84f, 0.87f}},
      {"notch right", 2400, 1080, {80, 0, 2240, 1080}, ScreenCorner::TopRight, {1.84f, 0.87f}},
      {"letterbox eats part of it",
       2500,
       1080,
       {80, 0, 2340, 1080},
       ScreenCorner::TopLeft,
       {-1.93f, 0.87f}},
      {"bottom edge", 2400, 1080, {0, 24, 2400, 1056}, ScreenCorner::BottomRight, {1.98f, -0.83f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PinScene s(c.w, c.h, c.safe, c.corner);
    s.Frame();
    const Vec3 p = s.pin->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
  }
}

TEST(ScreenCornerPin, FollowsAChangedSafeAreaAndReferenceWidth) {
  PinScene s(2400, 1080, {0, 0, 2400, 1080}, ScreenCorner::TopLeft);
  s.Frame();
  s.SetScreen(2400, 1080, {80, 0, 2240, 1080});
  s.Frame();
  EXPECT_FLOAT_EQ(s.pin->transform().localPosition().x, -1.84f);
  // 360 x 6 is 2160 screen pixels, so each bar is 120 px wide and x becomes -1.8 + 0.02.
  Camera::main(s.engine)->object().GetComponent<PixelPerfectCamera>()->SetRefResolutionX(
      360);  // the letterbox now covers the notch
  s.Frame();
  EXPECT_FLOAT_EQ(s.pin->transform().localPosition().x, -1.78f);
  // Counted after a settled frame: frames in which nothing changes must not allocate.
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 10; ++i) s.Frame();
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace qm::test
