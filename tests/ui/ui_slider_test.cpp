/*
 * Checks a slider from value to picture and from input to value. SliderScene builds a camera, a
 * track with a collider, and the handle and fill objects, then counts the change events and keeps
 * the last value. Input is fed as screen pixels and takes effect in the next frame, so Finger runs
 * one itself, while the wheel test calls Frame after feeding.
 */
#include "ui/ui_slider.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "tests/ui/ui_test_scene.h"

namespace qm::test {
namespace {

// A 1-unit track from world x 0.5 to 1.5 (pivot at its left end) with handle, fill and fill
// background, under a 400 x 180 pixel camera on a 400 x 180 screen (1 px = 0.01 units).
struct SliderScene : UiScene {
  Input* input = nullptr;
  UISlider* slider = nullptr;
  LayoutRect* handle = nullptr;
  Object* fillArea = nullptr;
  Object* fillBar = nullptr;
  int events = 0;
  float last = 0;

  SliderScene(float minValue, float maxValue, float value) {
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(400, 180);
    renderer->SetScreenSize(400, 180);
    // Turns screen pixels into world positions through the main camera, which is looked up on each
    // call because it is created only further down.
    input->SetScreenToWorld(
        [this](Vec2 px) { return Camera::main(engine)->ScreenToWorldPoint(Vec3(px)).xy(); });
    Engine::Batch batch(engine);
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
    Object& track = engine.CreateObject("Slider");
    track.transform().SetLocalPosition({0.5f, 0, 0});
    LayoutRect& rect = track.AddComponent<LayoutRect>();
    rect.pivot = {0, 0.5f};
    rect.sizeDelta = {1, 0.1f};
    // The track's origin is its left end, so the box is shifted by half its length to cover local
    // x 0 to 1.
    track.AddComponent<BoxCollider2D>(Vec2{1, 0.1f}, ColliderDef{.offset = {0.5f, 0}});
    slider = &track.AddComponent<UISlider>();
    slider->minValue = minValue;
    slider->maxValue = maxValue;
    slider->m_Value = value;
    Object& h = engine.CreateObject("Handle", &track);
    handle = &h.AddComponent<LayoutRect>();
    slider->sliderButton = handle;
    fillArea = &engine.CreateObject("Fill Area", &track);
    fillBar = &engine.CreateObject("Fill", fillArea);
    slider->fillArea = fillArea;
    slider->fillBar = fillBar;
    slider->onValueChanged().Add([this](float v) {
      ++events;
      last = v;
    });
  }

  void Finger(FingerAction action, float screenX) {
    // Screen y 90 is half of 180, the height at which the track lies.
    input->FeedFinger(0, action, {screenX, 90});
    Frame();
  }
};

TEST(UISlider, ShowsItsValueOnTheTrack) {
  SliderScene s(-80, 0, -20);
  s.Frame();
  // (-20 + 80) / 80 = 0.75.
  EXPECT_FLOAT_EQ(s.slider->normalizedValue(), 0.75f);
  EXPECT_FLOAT_EQ(s.handle->anchorMin.x, 0.75f);
  EXPECT_FLOAT_EQ(s.handle->anchorMax.x, 0.75f);
  EXPECT_FLOAT_EQ(s.handle->transform().localPosition().x, 0.75f);
  EXPECT_FLOAT_EQ(s.fillBar->transform().localScale().x, 0.75f);
  EXPECT_FLOAT_EQ(s.fillArea->transform().localScale().x, 100.0f);
}

TEST(UISlider, RoundsHalvesToTheEvenHundredth) {
  struct Case {
    float normalized, shown;
  };
  // 0.125 and 0.375 are exact in binary, so they are true halves of a hundredth: 12.5 goes down to
  // 12 and 37.5 up to 38.
  for (const Case c :
       {Case{0.125f, 0.12f}, Case{0.375f, 0.38f}, Case{0.5f, 0.5f}, Case{0.994f, 0.99f}}) {
    SCOPED_TRACE(c.normalized);
    SliderScene s(0, 1, 0);
    s.Frame();
    s.slider->SetNormalizedValue(c.normalized);
    EXPECT_FLOAT_EQ(s.fillBar->transform().localScale().x, c.shown);
  }
}

TEST(UISlider, SettingTheValueItHasRaisesNothingAndClamps) {
  SliderScene s(-80, 0, -20);
  s.Frame();
  s.slider->SetValue(-20);
  EXPECT_EQ(s.events, 0);
  s.slider->SetValue(15);
  // 15 is clamped to the maximum 0, which differs from -20 and so raises one event.
  EXPECT_EQ(s.events, 1);
  EXPECT_FLOAT_EQ(s.slider->value(), 0);
}

TEST(UISlider, TheFirstTouchDragsItAndEndsAtBothEnds) {
  SliderScene s(-80, 0, -20);
  s.Frame();
  // World x = screen x / 100 - 2: the track spans screen x 250..350.
  s.Finger(FingerAction::Down, 300);
  EXPECT_TRUE(s.slider->sliderSelected);
  // Screen x 300 is world x 1, the middle of the track, so the value is -80 + 0.5 * 80.
  EXPECT_FLOAT_EQ(s.slider->value(), -40);
  s.Finger(FingerAction::Move, 100);  // far left of the track
  EXPECT_FLOAT_EQ(s.slider->value(), -80);
  s.Finger(FingerAction::Move, 399);  // past its right end
  EXPECT_FLOAT_EQ(s.slider->value(), 0);
  s.Finger(FingerAction::Up, 399);
  EXPECT_FALSE(s.slider->sliderSelected);
  s.Finger(FingerAction::Down, 100);  // a touch beside it moves nothing
  EXPECT_FLOAT_EQ(s.slider->value(), 0);
  // One event each for -40, -80 and 0; lifting the finger and the touch beside the track add none.
  EXPECT_EQ(s.events, 3);
}

TEST(UISlider, TheMouseWheelMovesItATwentiethPerNotch) {
  SliderScene s(-80, 0, -20);
  s.Frame();
  s.input->FeedMouseWheel(-1, {300, 90});
  s.Frame();
  // A notch is 80 / 20 = 4, so one notch down takes -20 to -24.
  EXPECT_FLOAT_EQ(s.slider->value(), -24);
  s.input->FeedMouseWheel(2, {10, 10});  // not over the slider
  s.Frame();
  EXPECT_FLOAT_EQ(s.slider->value(), -24);
}

}  // namespace
}  // namespace qm::test
