/*
 * Takes score popups through a small scene: a pool hands out a text object, ShowPoints writes the
 * number and places it, and the frames that follow lift it to its target height and then switch it
 * off. PopupScene builds that set-up, and the tests step its clock by hand. A frame has to run
 * before the first Show, since the pool makes its start objects in it.
 */
#include "screens/points_gained_on_screen_text.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_scene.h"
#include "ui/pixel_text.h"

namespace qm::test {
namespace {

struct PopupScene : UiScene {
  ObjectPool* popups = nullptr;

  explicit PopupScene(float moveUpDistance = 1.5f) {
    AddFont(16);
    for (char d = '0'; d <= '9'; ++d) AddSprite(std::string("Char_") + d, 3, 7, "Char", {0, 0});
    Engine::Batch batch(engine);
    popups = &engine.CreateObject("PointsGainedTextPool").AddComponent<ObjectPool>();
    popups->CreateInParent = true;
    // Four cover the tests here, which show at most three popups at once; the last test relies on
    // the pool staying at four.
    popups->createOnStart = 4;
    popups->objTemplate = Template{"PointsText", [moveUpDistance](Object& root) {
                                     root.AddComponent<PixelText>();
                                     root.AddComponent<PointsGainedOnScreenText>().moveUpDistance =
                                         moveUpDistance;
                                   }};
  }

  PointsGainedOnScreenText& Show(int points, Vec3 pos) {
    auto* t = popups->GetObject().GetComponent<PointsGainedOnScreenText>();
    t->ShowPoints(points, pos);
    return *t;
  }
};

TEST(PointsGainedOnScreenText, ShowsThePointsWhereTheDropWasAndRisesToItsTarget) {
  PopupScene s;
  s.Frame();  // the pools make their start objects
  auto& p = s.Show(25, {3, 1, 0});
  EXPECT_EQ(p.text->text, u"25");
  EXPECT_EQ(p.text->chars[0]->sr->color(), s.loader->defaultColor);
  EXPECT_FLOAT_EQ(p.transform().position().x, 3.0f);
  EXPECT_FLOAT_EQ(p.targetPos.y, 2.5f);
  s.Frame(1.0f / 3.0f);  // a third of a second: half a unit up
  EXPECT_NEAR(p.transform().position().y, 1.0f + 0.5f, 1e-5f);
  EXPECT_TRUE(p.object().activeSelf());
  // Each frame adds 1.5 units/s x 1/3 s = 0.5, so the height goes 1.5, 2.0, 2.5 and ends on the
  // target.
  for (int i = 0; i < 2; ++i) s.Frame(0.4f);  // reaches 2.5, not past it (frames cut to 1/3 s)
  EXPECT_FLOAT_EQ(p.transform().position().y, 2.5f);
  EXPECT_TRUE(p.object().activeSelf());  // removed in the first frame that begins there
  s.Frame(0.02f);
  EXPECT_FALSE(p.object().activeSelf());
  EXPECT_TRUE(p.text->chars.empty());
}

TEST(PointsGainedOnScreenText, NoRiseMeansRemovedInTheNextFrame) {
  // With 0 the target is the start and with -0.5 it lies below, so the popup counts as arrived at
  // once.
  for (float distance : {0.0f, -0.5f}) {
    PopupScene s(distance);
    s.Frame();
    auto& p = s.Show(5, {0, 0, 0});
    s.Frame();
    EXPECT_FALSE(p.object().activeSelf()) << distance;
  }
}

TEST(PointsGainedOnScreenText, TwoDropsInOneFrameGetTwoIndependentTexts) {
  PopupScene s;
  s.Frame();
  auto& a = s.Show(10, {1, 0, 0});
  auto& b = s.Show(250, {4, 2, 0});
  EXPECT_NE(&a, &b);
  s.Frame(0.1f);
  EXPECT_NEAR(a.transform().position().y, 0.15f, 1e-5f);
  EXPECT_NEAR(b.transform().position().y, 2.15f, 1e-5f);
  EXPECT_FLOAT_EQ(b.transform().position().x, 4.0f);
  EXPECT_EQ(b.text->text, u"250");
}

TEST(PointsGainedOnScreenText, WarmPopupsAllocateNothing) {
  PopupScene s;
  s.Frame();
  for (int i = 0; i < 3; ++i) s.Show(100 + i, {float(i), 0, 0});
  // 80 frames of 0.05 s are 4 s, while the rise takes 1.5 / 1.5 = 1 s.
  for (int i = 0; i < 80; ++i) s.Frame(0.05f);  // all have risen and gone back
  const uint64_t before = AllocationCount();
  for (int round = 0; round < 5; ++round) {
    s.Show(100, {0, 0, 0});
    s.Show(1250, {1, 0, 0});
    for (int i = 0; i < 40; ++i) s.Frame(0.05f);
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_EQ(s.popups->pooledObjs.size(), 4u);
}

}  // namespace
}  // namespace qm::test
