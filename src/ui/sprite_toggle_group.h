// Makes a set of SpriteToggles mutually exclusive: at most one on, and exactly one unless the
// group allows all off. Only toggles that are active and enabled are registered.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace qm {

class SpriteToggle;

class SpriteToggleGroup : public Component {
 public:
  bool m_AllowSwitchOff = false;
  std::vector<SpriteToggle*> m_Toggles;  // in order of registration

  bool allowSwitchOff() const { return m_AllowSwitchOff; }
  void SetAllowSwitchOff(bool allow) { m_AllowSwitchOff = allow; }

  void RegisterToggle(SpriteToggle* toggle);
  void UnregisterToggle(SpriteToggle* toggle);
  // Switches every other registered toggle off. A toggle that is not registered is reported
  // ("Toggle {0} is not part of ToggleGroup {1}") and nothing changes.
  void NotifyToggleOn(SpriteToggle* toggle, bool sendCallback);
  bool AnyTogglesOn() const;

  void onDestroy() override;
};

}  // namespace qm
