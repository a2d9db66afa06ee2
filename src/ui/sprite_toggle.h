// An on/off switch on a sprite object. It draws nothing itself: the listeners of its value
// event change what shows. In a SpriteToggleGroup at most one toggle is on at a time.
#pragma once

#include "platform/core/core.h"

namespace qm {

class SpriteToggleGroup;

class SpriteToggle : public Component {
 public:
  using ToggleEvent = Event<bool>;

  Ref<SpriteToggleGroup> m_Group;
  ToggleEvent onValueChanged;
  bool m_IsOn = false;  // the initial state

  bool isOn() const { return m_IsOn; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  SpriteToggleGroup* group() const { return m_Group.get(); }
  void SetGroup(SpriteToggleGroup* newGroup) { SetToggleGroup(newGroup, true); }

  // The state; a group's last toggle on stays on unless the group allows all off.
  void Set(bool value, bool sendCallback);
  // The submit action of a keyboard or gamepad: toggles without a sound.
  void OnSubmit() { InternalToggle(); }

  void onEnable() override;
  void onDisable() override;
  void onPointerClick(const PointerEvent& e) override;

 private:
  void InternalToggle();
  void SetToggleGroup(SpriteToggleGroup* newGroup, bool setMemberValue);
};

}  // namespace qm
