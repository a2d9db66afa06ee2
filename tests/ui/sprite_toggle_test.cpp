/*
 * Checks how toggles in a group switch each other, which events they raise in which order, and
 * when the click sound plays. ToggleScene joins its toggles to one group and collects their events
 * in a single string, so a comparison covers both content and order. Each test runs a frame first
 * and then drives a toggle by click, submit or setter.
 */
#include "ui/sprite_toggle.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"
#include "tests/ui/ui_test_scene.h"
#include "ui/sprite_toggle_group.h"

namespace qm::test {
namespace {

// A group and toggles A and B, each recording its events as "A1", "B0", ...
struct ToggleScene : UiScene {
  SpriteToggleGroup* group = nullptr;
  SpriteToggle* a = nullptr;
  SpriteToggle* b = nullptr;
  std::string events;

  ToggleScene(bool allowSwitchOff, bool aOn, bool withB = true) {
    AddAudio();
    Engine::Batch batch(engine);
    Object& g = engine.CreateObject("Group");
    group = &g.AddComponent<SpriteToggleGroup>();
    group->m_AllowSwitchOff = allowSwitchOff;
    a = &Add("A", aOn);
    if (withB) b = &Add("B", false);
  }

  SpriteToggle& Add(const char* name, bool on) {
    SpriteToggle& t = engine.CreateObject(name).AddComponent<SpriteToggle>();
    t.m_Group = group;
    t.m_IsOn = on;
    // The name is captured as a pointer, so it must outlive the toggle; the callers pass literals.
    t.onValueChanged.Add(
        [this, name](bool v) { events += std::string(name) + (v ? "1" : "0") + " "; });
    return t;
  }

  // A default PointerEvent counts as the primary button, which the clicks below rely on.
  static void Click(SpriteToggle& t) { t.onPointerClick(PointerEvent{}); }
};

TEST(SpriteToggleGroup, KeepsOneToggleOnAsTheGroupAllows) {
  struct Case {
    const char* name;
    bool allowSwitchOff;
    bool clickB;  // else A
    const char* events;
    bool aOn, bOn;
  };
  // Clicking the only toggle that is on raises "A1" again although its state stays the same. When
  // B takes over, A's off event comes before B's on event.
  const Case cases[] = {
      {"the last one on stays on", false, false, "A1 ", true, false},
      {"another one takes over", false, true, "A0 B1 ", false, true},
      {"all off when allowed", true, false, "A0 ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // B exists only where switching off is not allowed, so a case that allows it must click A.
    ToggleScene s(c.allowSwitchOff, true, !c.allowSwitchOff);
    s.Frame();
    ToggleScene::Click(c.clickB ? *s.b : *s.a);
    EXPECT_EQ(s.events, c.events);
    EXPECT_EQ(s.a->isOn(), c.aOn);
    if (s.b) {
      EXPECT_EQ(s.b->isOn(), c.bOn);
    }
    EXPECT_EQ(s.group->AnyTogglesOn(), c.aOn || c.bOn);
    EXPECT_TRUE(s.Playing("MenuClick"));
  }
}

TEST(SpriteToggleGroup, SwitchingOnWithoutNotifyRaisesNothing) {
  ToggleScene s(false, true);
  s.Frame();
  // The group still switches A off, but neither change reaches the listeners.
  s.b->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(s.b->isOn());
  EXPECT_FALSE(s.a->isOn());
  EXPECT_EQ(s.events, "");
  s.b->SetIsOn(true);  // the value it has: nothing
  EXPECT_EQ(s.events, "");
}

TEST(SpriteToggleGroup, AnUnregisteredToggleIsReportedAndChangesNothing) {
  ToggleScene s(false, true);
  s.Frame();
  s.b->object().SetActive(false);  // leaves the group's list
  ASSERT_EQ(s.group->m_Toggles.size(), 1u);
  // B still points at the group but is no longer in its list, so A must stay on.
  s.group->NotifyToggleOn(s.b, true);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Toggle B is not part of ToggleGroup Group"));
  EXPECT_TRUE(s.a->isOn());
  EXPECT_EQ(s.events, "");
}

TEST(SpriteToggle, OnlyThePrimaryButtonClicks) {
  ToggleScene s(true, false, false);
  s.Frame();
  PointerEvent right;
  right.button = PointerButton::Right;
  s.a->onPointerClick(right);
  EXPECT_FALSE(s.a->isOn());
  s.a->OnSubmit();
  EXPECT_TRUE(s.a->isOn());
  EXPECT_FALSE(s.Playing("MenuClick"));  // submit toggles without a sound
}

}  // namespace
}  // namespace qm::test
