/*
 * Checks scene changes, the claim on a single shared instance, and building object trees from
 * templates. A scene is a builder function registered under a name: LoadSceneNow runs it at once,
 * while LoadScene only notes the request until the end of the running frame. Destroy is put off in
 * the same way, so the tests run a frame before they look for what has gone.
 */
#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "tests/platform/core/recorder.h"

namespace qm::test {
namespace {

using Lines = std::vector<std::string>;

// Claims the shared place in onCreate, which runs inside AddComponent, so claimed can be read as
// soon as that returns. The instance is static and thus common to all engines and tests in the
// process.
struct Manager : Component {
  static inline Instance<Manager> instance;
  void onCreate() override { claimed = instance.Claim(*this); }
  bool claimed = false;
};

TEST(Scene, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine(EngineDef{.fixedDeltaTime = 100.0f});  // frames only
  engine.RegisterScene("One", [&](Engine& e) {
    Object& keep = e.CreateObject("keep");
    keep.AddComponent<Recorder>(j, "keep");
    e.MarkSurvivesSceneLoad(keep);
    e.CreateObject("one").AddComponent<Recorder>(j, "one");
  });
  engine.RegisterScene("Two",
                       [&](Engine& e) { e.CreateObject("two").AddComponent<Recorder>(j, "two"); });
  ASSERT_TRUE(engine.LoadSceneNow("One"));
  EXPECT_EQ(j.Take(), (Lines{"keep.create", "keep.enable", "one.create", "one.enable"}));
  engine.RunFrame(0.01f);
  // Drops the first frame's lines, so the next check covers only the frame that switches scenes.
  j.Take();
  ASSERT_TRUE(engine.LoadScene("Two"));
  EXPECT_EQ(engine.sceneName(), "One");  // not yet
  engine.RunFrame(0.01f);
  // Every onFrame comes before any onLateFrame. Only then is the old scene torn down, and its
  // objects are gone before the new builder runs. The survivor gets no disable, and "two" gets no
  // frame call yet.
  EXPECT_EQ(j.Take(), (Lines{"keep.frame", "one.frame", "keep.late", "one.late", "one.disable",
                             "one.destroy", "two.create", "two.enable"}));
  EXPECT_EQ(engine.sceneName(), "Two");
  EXPECT_NE(engine.FindByName("keep"), nullptr);
  EXPECT_EQ(engine.FindByName("one"), nullptr);
  EXPECT_EQ(engine.sceneLoadsByName().at("One"), 1);
  EXPECT_EQ(engine.sceneLoadsByName().at("Two"), 1);
  EXPECT_FALSE(engine.LoadScene("Nowhere"));
}

TEST(Scene, TheLastLoadRequestOfAFrameWins) {
  Engine engine;
  engine.RegisterScene("A", [](Engine&) {});
  engine.RegisterScene("B", [](Engine&) {});
  engine.RegisterScene("C", [](Engine&) {});
  ASSERT_TRUE(engine.LoadSceneNow("A"));
  engine.LoadScene("B");
  engine.LoadScene("C");
  engine.RunFrame(0.01f);
  EXPECT_EQ(engine.sceneName(), "C");
  // One for A and one for C; the replaced request for B is never loaded or counted.
  EXPECT_EQ(engine.sceneLoads(), 2);
}

TEST(Instance, AbsentOnceItsObjectIsDestroyedAndTheNextSceneTakesThePlace) {
  Engine engine;
  engine.RegisterScene("S", [](Engine& e) { e.CreateObject("manager").AddComponent<Manager>(); });
  ASSERT_TRUE(engine.LoadSceneNow("S"));
  Manager* first = Manager::instance.get();
  ASSERT_NE(first, nullptr);
  // A second copy in the same scene removes itself.
  engine.CreateObject("copy").AddComponent<Manager>();
  // The copy is still there until this frame ends.
  engine.RunFrame(0.01f);
  EXPECT_EQ(Manager::instance.get(), first);
  EXPECT_EQ(engine.FindByName("copy"), nullptr);
  // Reloading the same scene destroys the old manager before the builder makes the new one, so
  // first must not be used after the next frame.
  engine.LoadScene("S");
  engine.RunFrame(0.01f);
  ASSERT_TRUE(Manager::instance);
  EXPECT_NE(engine.FindByName("manager"), nullptr);
  EXPECT_EQ(Manager::instance->object().name(), "manager");
  // The static outlives this engine, so it is emptied for the next test.
  Manager::instance.Reset();
}

TEST(Instance, ACopyMadeWhileTheInstanceIsBeingDestroyedTakesThePlace) {
  Engine engine;
  engine.RegisterScene("S", [](Engine&) {});
  ASSERT_TRUE(engine.LoadSceneNow("S"));
  Object& old = engine.CreateObject("old");
  Manager& first = old.AddComponent<Manager>();
  ASSERT_TRUE(first.claimed);
  // Destruction is asked for but happens at the end of the frame: the old instance is still
  // reachable, yet a copy made now must not destroy itself for it.
  engine.Destroy(old);
  Manager& next = engine.CreateObject("next").AddComponent<Manager>();
  EXPECT_TRUE(next.claimed);
  EXPECT_EQ(Manager::instance.get(), &next);
  // The old object goes at the end of this frame, and its going must leave the newer claim alone.
  engine.RunFrame(0.01f);
  EXPECT_EQ(Manager::instance.get(), &next);
  EXPECT_NE(engine.FindByName("next"), nullptr);
  Manager::instance.Reset();
}

TEST(Template, MakesTreesAtTopLevelOrUnderAParentAtItsLocalValues) {
  Engine engine;
  const Template popup{"Popup", [](Object& root) {
                         root.transform().SetLocalPosition({0.5f, 1, 0});
                         Object& label = root.engine().CreateObject("Label", &root);
                         label.SetTag("Text");
                       }};
  Object& parent = engine.CreateObject("canvas");
  parent.transform().SetLocalPosition({10, 0, 0});
  Object& child = engine.Instantiate(popup, &parent);
  EXPECT_EQ(child.name(), "Popup");
  EXPECT_EQ(child.parent(), &parent);
  // The builder's 0.5 is local, so under a parent at 10 it gives 10.5.
  EXPECT_FLOAT_EQ(child.transform().position().x, 10.5f);
  ASSERT_NE(child.FindChild("Label"), nullptr);
  EXPECT_EQ(engine.FindWithTag("Text"), child.FindChild("Label"));
  Object& top = engine.Instantiate(popup, Vec3{3, 4, 0}, Quat::Identity());
  EXPECT_EQ(top.parent(), nullptr);
  // The position passed in replaces the one set by the builder, so y is 4 and not 1.
  EXPECT_FLOAT_EQ(top.transform().position().y, 4.0f);
  std::vector<Object*> texts;
  engine.FindAllWithTag("Text", texts);
  EXPECT_EQ(texts.size(), 2u);
}

}  // namespace
}  // namespace qm::test
