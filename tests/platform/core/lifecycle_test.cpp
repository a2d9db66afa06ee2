#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "tests/platform/core/recorder.h"

namespace qm::test {
namespace {

using Lines = std::vector<std::string>;

// Frame-only journals stay readable with a physics step far longer than the test runs.
constexpr float kShortFrame = 0.01f;
constexpr EngineDef kNoPhysics{.fixedDeltaTime = 100.0f};

TEST(Lifecycle, ObjectMadeActiveRunsCreateEnableAtOnceAndStartBeforeFirstFrame) {
  Journal j;      // outlives the engine, whose teardown still writes to it
  Engine engine;  // 0.02 s physics steps: the second frame reaches the first step
  Object& o = engine.CreateObject("a");
  o.AddComponent<Recorder>(j, "a");
  EXPECT_EQ(j.Take(), (Lines{"a.create", "a.enable"}));
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"a.start", "a.frame", "a.late"}));
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"a.physics", "a.frame", "a.late"}));
}

TEST(Lifecycle, ObjectMadeInactiveWaitsForFirstActivation) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  Object* o = nullptr;
  {
    Engine::Batch batch(engine);
    o = &engine.CreateObject("a");
    o->AddComponent<Recorder>(j, "a");
    o->SetActive(false);
  }
  engine.RunFrame(kShortFrame);
  EXPECT_TRUE(j.lines.empty());
  o->SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"a.create", "a.enable"}));
  engine.RunFrame(kShortFrame);
  EXPECT_EQ(j.Take(), (Lines{"a.start", "a.frame", "a.late"}));
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"a.disable", "a.enable"}));  // create and start run once only
}

TEST(Lifecycle, BatchDefersCreateUntilTheWholeTreeExists) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  struct Finder : Component {
    bool sawSibling = false;
    void onCreate() override { sawSibling = object().GetComponent<Recorder>() != nullptr; }
  };
  Finder* finder = nullptr;
  engine.Instantiate(Template{"t", [&](Object& root) {
                                finder = &root.AddComponent<Finder>();
                                root.AddComponent<Recorder>(j, "r");
                              }});
  ASSERT_NE(finder, nullptr);
  EXPECT_TRUE(finder->sawSibling);
  EXPECT_EQ(j.Take(), (Lines{"r.create", "r.enable"}));
}

TEST(Lifecycle, ParentDeactivationDisablesChildrenAndLeavesTheirOwnFlag) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  Object& parent = engine.CreateObject("p");
  Object& child = engine.CreateObject("c", &parent);
  child.AddComponent<Recorder>(j, "c");
  j.Take();
  parent.SetActive(false);
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_EQ(j.Take(), (Lines{"c.disable"}));
  child.SetActive(false);  // no change in effective activity: no call
  parent.SetActive(true);
  EXPECT_TRUE(j.lines.empty());
  child.SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"c.enable"}));
}

// A page writing its texts as it shows: the enable callback of the parent hangs a pooled
// object under a child that is not active yet; that object is active once the pass is over.
TEST(Lifecycle, AnObjectHungUnderAChildDuringItsParentsEnableBecomesActive) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  struct Hanger : Component {
    Object* target = nullptr;
    Object* pooled = nullptr;
    void onEnable() override {
      if (target && pooled) pooled->SetParent(target, /*worldPositionStays=*/false);
    }
  };
  Object& page = engine.CreateObject("page");
  Object& text = engine.CreateObject("text", &page);
  Object& pool = engine.CreateObject("pool");
  Object& glyph = engine.CreateObject("glyph", &pool);
  glyph.AddComponent<Recorder>(j, "g");
  Hanger& hanger = page.AddComponent<Hanger>();
  page.SetActive(false);
  hanger.target = &text;
  hanger.pooled = &glyph;
  j.Take();
  page.SetActive(true);
  EXPECT_EQ(glyph.parent(), &text);
  EXPECT_TRUE(text.activeInHierarchy());
  EXPECT_TRUE(glyph.activeInHierarchy());
  EXPECT_EQ(j.Take(), (Lines{"g.disable", "g.enable"}));
}

TEST(Lifecycle, DisabledComponentGetsNoFrameAndStartsWhenEnabled) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  Object& o = engine.CreateObject("a");
  Recorder& r = o.AddComponent<Recorder>(j, "a");
  r.SetEnabled(false);
  j.Take();
  engine.RunFrame(kShortFrame);
  EXPECT_TRUE(j.lines.empty());
  r.SetEnabled(true);
  engine.RunFrame(kShortFrame);
  EXPECT_EQ(j.Take(), (Lines{"a.enable", "a.start", "a.frame", "a.late"}));
}

TEST(Lifecycle, DestroyDuringFrameFinishesTheFrameThenDisablesAndDestroysChildrenToo) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  Object& parent = engine.CreateObject("p");
  parent.AddComponent<Recorder>(j, "p");
  Object& child = engine.CreateObject("c", &parent);
  child.AddComponent<Recorder>(j, "c");
  struct Killer : Component {
    Object* target = nullptr;
    void onFrame() override {
      if (target) engine().Destroy(*target);
      target = nullptr;
    }
  };
  Killer& killer = engine.CreateObject("k").AddComponent<Killer>();
  engine.RunFrame(kShortFrame);
  j.Take();
  killer.target = &parent;
  Ref<Recorder> childRef = child.GetComponent<Recorder>();
  engine.RunFrame(kShortFrame);
  // The killer runs after p and c this frame; destruction waits for the end of the frame.
  EXPECT_EQ(j.Take(), (Lines{"p.frame", "c.frame", "p.late", "c.late", "p.disable", "c.disable",
                             "p.destroy", "c.destroy"}));
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine.FindByName("c"), nullptr);
  engine.RunFrame(kShortFrame);
  EXPECT_TRUE(j.lines.empty());
}

TEST(Lifecycle, ObjectsMadeAndDestroyedInsideCallbacksAreSafe) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  struct Spawner : Component {
    Journal* journal = nullptr;
    int frames = 0;
    void onFrame() override {
      Object& o = engine().CreateObject("spawn" + std::to_string(frames));
      o.AddComponent<Recorder>(*journal, o.name());
      if (frames > 0) engine().Destroy(*engine().FindByName("spawn" + std::to_string(frames - 1)));
      ++frames;
    }
  };
  engine.CreateObject("s").AddComponent<Spawner>().journal = &j;
  engine.RunFrame(kShortFrame);
  EXPECT_EQ(j.Take(), (Lines{"spawn0.create", "spawn0.enable"}));
  engine.RunFrame(kShortFrame);
  // The spawner is older, so its frame runs first; spawn0 still finishes its frame.
  EXPECT_EQ(j.Take(), (Lines{"spawn0.start", "spawn1.create", "spawn1.enable", "spawn0.frame",
                             "spawn0.late", "spawn0.disable", "spawn0.destroy"}));
}

TEST(Transform, WorldPositionUnderScaledAndRotatedParent) {
  Engine engine;
  Object& parent = engine.CreateObject("p");
  parent.transform().SetLocalPosition({1, 2, 0});
  parent.transform().SetLocalScale({2, 2, 1});
  parent.transform().SetLocalRotation(Quat::Euler(0, 0, 90));
  Object& child = engine.CreateObject("c", &parent);
  child.transform().SetLocalPosition({1, 0, 0});
  const Vec3 w = child.transform().position();
  EXPECT_NEAR(w.x, 1.0f, 1e-5f);
  EXPECT_NEAR(w.y, 4.0f, 1e-5f);
  child.transform().SetPosition({3, 2, 0});
  EXPECT_NEAR(child.transform().localPosition().x, 0.0f, 1e-5f);
  EXPECT_NEAR(child.transform().localPosition().y, -1.0f, 1e-5f);
  const Vec3 back = child.transform().position();
  EXPECT_NEAR(back.x, 3.0f, 1e-5f);
  EXPECT_NEAR(back.y, 2.0f, 1e-5f);
}

TEST(Transform, ReparentingKeepsTheWorldPlacement) {
  Engine engine;
  Object& a = engine.CreateObject("a");
  a.transform().SetLocalPosition({5, 0, 0});
  a.transform().SetLocalScale({0.5f, 0.5f, 1});
  Object& o = engine.CreateObject("o");
  o.transform().SetLocalPosition({6, 1, 0});
  o.SetParent(&a, true);
  EXPECT_NEAR(o.transform().position().x, 6.0f, 1e-5f);
  EXPECT_NEAR(o.transform().localPosition().x, 2.0f, 1e-5f);
  EXPECT_NEAR(o.transform().lossyScale().x, 1.0f, 1e-5f);
  EXPECT_EQ(a.FindChild("o"), &o);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Activity changes made from inside enable and disable callbacks nest; every level must see
// its own list of objects intact (each nesting level is new the first time it is reached).
TEST(Lifecycle, NestedActivityChangesFromCallbacksAreSafe) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(kNoPhysics);
  struct Chain : Component {
    Object* next = nullptr;
    void onDisable() override {
      if (next) next->SetActive(false);
    }
  };
  Object* objects[6];
  for (int i = 0; i < 6; ++i) {
    objects[i] = &engine.CreateObject("o" + std::to_string(i));
    for (int c = 0; c < 3; ++c) engine.CreateObject("child", objects[i]);
    objects[i]->AddComponent<Chain>();
    objects[i]->AddComponent<Recorder>(j, "o" + std::to_string(i));
  }
  for (int i = 0; i < 5; ++i) objects[i]->GetComponent<Chain>()->next = objects[i + 1];
  j.Take();
  objects[0]->SetActive(false);
  EXPECT_EQ(j.Take(), (Lines{"o5.disable", "o4.disable", "o3.disable", "o2.disable", "o1.disable",
                             "o0.disable"}));
  for (Object* o : objects) EXPECT_FALSE(o->activeInHierarchy());
}

}  // namespace
}  // namespace qm::test
