// Pointer notifications on objects found through their 2D colliders.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace qm {
namespace {

// Writes its notifications as lines, object name and then kind, into a list that the scene's
// objects share, so the list also shows the order across objects.
class PointerLog : public Component {
 public:
  explicit PointerLog(std::vector<std::string>& out) : out_(&out) {}
  void onPointerDown(const PointerEvent& e) override { Add("down", e); }
  void onPointerUp(const PointerEvent& e) override { Add("up", e); }
  void onPointerClick(const PointerEvent& e) override { Add("click", e); }
  void onInitializePotentialDrag(const PointerEvent& e) override { Add("mayDrag", e); }
  void onBeginDrag(const PointerEvent& e) override { Add("beginDrag", e); }
  void onDrag(const PointerEvent& e) override { Add("drag", e); }
  void onEndDrag(const PointerEvent& e) override { Add("endDrag", e); }
  void onPointerEnter(const PointerEvent& e) override { Add("enter", e); }
  void onPointerExit(const PointerEvent& e) override { Add("exit", e); }
  // Off by default, so tests about order alone need not spell out positions.
  bool withPositions = false;

 private:
  void Add(const char* what, const PointerEvent& e) {
    std::string line = object().name() + " " + what;
    if (withPositions) {
      // Numbers are cut to whole ones so that lines compare as plain text, as in "a drag at 36,50
      // by 12,0 left".
      auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
      line += " at " + n(e.position.x) + "," + n(e.position.y) + " by " + n(e.delta.x) + "," +
              n(e.delta.y) + (e.button == PointerButton::Left ? " left" : " other");
    }
    out_->push_back(line);
  }
  std::vector<std::string>* out_;
};

// Screen pixels are world units × 100; two 1 × 1 buttons overlap between x 0.5 and 1.
class PointerScene {
 public:
  PointerScene() : input(engine.AddService<Input>(engine)) {
    input.SetScreenToWorld([](Vec2 px) { return px * 0.01f; });
    // The map is read when the function is called, so a test may fill it after the scene is built.
    // Names that are not in it count as 0.
    input.SetDrawOrder([this](const Object& o) {
      auto it = order.find(o.name());
      return it == order.end() ? int64_t{0} : it->second;
    });
    // a covers x 0 to 1 and b 0.5 to 1.5, both y 0 to 1. At a height of 50 pixels, x 20 hits a
    // alone, 75 hits both and 140 hits b alone.
    a = &Button("a", {0.5f, 0.5f});
    b = &Button("b", {1.0f, 0.5f});
  }
  Object& Button(const std::string& name, Vec2 at) {
    Object& o = engine.CreateObject(name);
    o.transform().SetPosition(Vec3(at));
    o.AddComponent<BoxCollider2D>(Vec2{1, 1});
    o.AddComponent<PointerLog>(log);
    return o;
  }
  void Frame(std::function<void(Input&)> feed = {}) {
    if (feed) feed(input);
    engine.RunFrame(0.02f);
  }
  void Tap(Vec2 downPx, Vec2 upPx) {
    Frame([&](Input& in) { in.FeedMouseButton(true, downPx); });
    Frame([&](Input& in) { in.FeedMouseButton(false, upPx); });
  }
  Engine engine;
  Input& input;
  std::map<std::string, int64_t> order;
  std::vector<std::string> log;
  Object* a = nullptr;
  Object* b = nullptr;
};

std::vector<std::string> Without(const std::vector<std::string>& log, std::string_view what) {
  std::vector<std::string> out;
  for (const std::string& l : log) {
    if (l.find(what) == std::string::npos) out.push_back(l);
  }
  return out;
}

// Only downs, ups and clicks.
std::vector<std::string> Presses(const std::vector<std::string>& log) {
  return Without(Without(Without(Without(log, "mayDrag"), "Drag"), "enter"), "exit");
}

TEST(Input, AClickNeedsDownAndUpOnTheSameObject) {
  struct Case {
    const char* name;
    Vec2 down, up;
    std::vector<std::string> want;
  };
  // The object under the press gets the up even when the release is over b or over nothing, and
  // after a press on nothing a gets no up. A click also needs the release to be on the pressed
  // object.
  const Case cases[] = {
      {"on a", {20, 50}, {30, 60}, {"a down", "a up", "a click"}},
      {"a to b", {20, 50}, {140, 50}, {"a down", "a up"}},
      {"empty to a", {20, 300}, {20, 50}, {}},
      {"a to empty", {20, 50}, {20, 300}, {"a down", "a up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene scene;
    scene.Tap(c.down, c.up);
    EXPECT_EQ(Presses(scene.log), c.want);
  }
}

TEST(Input, TheTopmostOfOverlappingObjectsGetsThePointer) {
  for (const auto& [orderA, orderB, winner] :
       {std::tuple{int64_t{1}, int64_t{0}, "a"}, std::tuple{int64_t{-5}, int64_t{7}, "b"}}) {
    PointerScene scene;
    // The higher order wins: 1 beats 0, and 7 beats -5.
    scene.order = {{"a", orderA}, {"b", orderB}};
    scene.Tap({75, 50}, {76, 50});  // where both buttons are
    const std::string w = winner;
    EXPECT_EQ(Presses(scene.log), (std::vector<std::string>{w + " down", w + " up", w + " click"}));
    EXPECT_EQ(scene.input.ObjectAt({75, 50})->name(), w);
  }
}

TEST(Input, DragNotificationsArriveInOrderWithTheirMovement) {
  PointerScene scene;
  scene.a->GetComponent<PointerLog>()->withPositions = true;
  scene.Frame([](Input& in) { in.FeedFinger(0, FingerAction::Down, {20, 50}); });
  scene.Frame([](Input& in) {
    in.FeedFinger(0, FingerAction::Move, {24, 50});
  });  // under threshold
  // Now 16 pixels from the press, enough to start the drag; 4 were not. The movement reported is
  // the one since the last frame, 36 - 24 = 12, and beginDrag and drag arrive together.
  scene.Frame([](Input& in) { in.FeedFinger(0, FingerAction::Move, {36, 50}); });
  scene.Frame();  // resting: no drag notification
  scene.Frame([](Input& in) { in.FeedFinger(0, FingerAction::Move, {46, 60}); });
  scene.Frame([](Input& in) { in.FeedFinger(0, FingerAction::Up, {46, 61}); });
  // On release the order is up, click, endDrag, exit. The click comes in spite of the drag because
  // the finger is still over a.
  EXPECT_EQ(scene.log, (std::vector<std::string>{
                           "a enter at 20,50 by 0,0 left",
                           "a down at 20,50 by 0,0 left",
                           "a mayDrag at 20,50 by 0,0 left",
                           "a beginDrag at 36,50 by 12,0 left",
                           "a drag at 36,50 by 12,0 left",
                           "a drag at 46,60 by 10,10 left",
                           "a up at 46,61 by 0,1 left",
                           "a click at 46,61 by 0,1 left",
                           "a endDrag at 46,61 by 0,1 left",
                           "a exit at 46,61 by 0,1 left",
                       }));
}

TEST(Input, InactiveObjectsAndDisabledCollidersReceiveNothing) {
  PointerScene scene;
  // b lies on top, so a can get the tap below just because b's collider is off.
  scene.order = {{"a", 0}, {"b", 1}};
  scene.b->GetComponent<Collider2D>()->SetEnabled(false);
  scene.Tap({75, 50}, {75, 50});
  EXPECT_EQ(Presses(scene.log), (std::vector<std::string>{"a down", "a up", "a click"}))
      << "b's collider is off: the pointer falls through to a";
  scene.log.clear();
  scene.a->SetActive(false);
  scene.Tap({75, 50}, {75, 50});
  EXPECT_TRUE(scene.log.empty());
  // Switched off between down and up: no up, no click.
  scene.a->SetActive(true);
  scene.log.clear();
  scene.Frame([](Input& in) { in.FeedMouseButton(true, {20, 50}); });
  scene.a->SetActive(false);
  scene.Frame([](Input& in) { in.FeedMouseButton(false, {20, 50}); });
  // No exit arrives either: once inactive, the object hears nothing more.
  EXPECT_EQ(Without(scene.log, "mayDrag"), (std::vector<std::string>{"a enter", "a down"}));
}

TEST(Input, HitsFollowObjectsMovedSinceTheLastPhysicsStep) {
  PointerScene scene;
  // This frame lets physics learn b's first place, which the direct query below still finds.
  scene.Frame();
  scene.b->transform().SetPosition({3, 3, 0});  // slides away; no physics step in between
  EXPECT_EQ(scene.input.ObjectAt({140, 50}), scene.b) << "queries between steps see the old place";
  // Nothing may answer here, where b was. The one set of presses comes from the second tap, at
  // pixel (300, 300) or world (3, 3), since pointer handling within a frame sees where b has
  // moved.
  scene.Tap({140, 50}, {140, 50});
  scene.Tap({300, 300}, {300, 300});
  EXPECT_EQ(Presses(scene.log), (std::vector<std::string>{"b down", "b up", "b click"}));
}

TEST(Input, TheMouseHoversInAndOutWithoutItsButton) {
  PointerScene scene;
  scene.Frame([](Input& in) { in.FeedMouseMove({20, 50}); });
  // Going straight from a to b, the exit comes before the enter.
  scene.Frame([](Input& in) { in.FeedMouseMove({140, 50}); });
  scene.Frame([](Input& in) { in.FeedMouseMove({140, 500}); });
  EXPECT_EQ(scene.log, (std::vector<std::string>{"a enter", "a exit", "b enter", "b exit"}));
}

// Counts instead of logging, because building PointerLog's strings could allocate inside the
// measured loop.
class DragCount : public Component {
 public:
  void onDrag(const PointerEvent&) override { ++drags; }
  int drags = 0;
};

TEST(Input, ADragOverAnObjectAllocatesNothingPerFrame) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  input.SetScreenToWorld([](Vec2 px) { return px * 0.01f; });
  Object& slider = engine.CreateObject("slider");
  slider.AddComponent<BoxCollider2D>(Vec2{10, 10});
  DragCount& count = slider.AddComponent<DragCount>();
  input.FeedMouseButton(true, {20, 50});
  // These frames warm up the engine, so storage that grows on first use has grown before the
  // counting begins.
  for (int i = 0; i < 5; ++i) {
    input.FeedMouseMove({40.0f + 20 * i, 50});
    engine.RunFrame(0.02f);
  }
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 100; ++i) {
    // Back and forth by 2 pixels, since a resting pointer gets no drag.
    input.FeedMouseMove({200.0f + 2 * (i % 2), 50});
    engine.RunFrame(0.02f);
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  // 105 frames less the first, in which the press itself arrives: 4 drags from the warm-up and 100
  // from the measured loop.
  EXPECT_EQ(count.drags, 104);
}

}  // namespace
}  // namespace qm
