/*
 * Keeps an on/off value that its group may correct before the listeners hear of it. Clicks and
 * submits reach Set through InternalToggle; enabling registers with the group and disabling leaves
 * it.
 */
#include "ui/sprite_toggle.h"

#include "audio/sounds.h"
#include "platform/input/input.h"
#include "ui/sprite_toggle_group.h"

namespace qm {

void SpriteToggle::Set(bool value, bool sendCallback) {
  if (value == m_IsOn) return;
  // Stored before the group is told: the toggles it then switches off find this one on through
  // AnyTogglesOn, so they do not turn themselves back on.
  m_IsOn = value;
  SpriteToggleGroup* g = m_Group.get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    if (m_IsOn) {
      g->NotifyToggleOn(this, sendCallback);
    } else if (!g->AnyTogglesOn() && !g->allowSwitchOff()) {
      // The last toggle on stays on (and says so, although the caller asked for off).
      m_IsOn = true;
      g->NotifyToggleOn(this, sendCallback);
    }
  }
  if (sendCallback) onValueChanged.Raise(m_IsOn);
}

void SpriteToggle::SetToggleGroup(SpriteToggleGroup* newGroup, bool setMemberValue) {
  if (SpriteToggleGroup* old = m_Group.get()) old->UnregisterToggle(this);
  if (setMemberValue) m_Group = newGroup;
  if (newGroup && isActiveAndEnabled()) {
    newGroup->RegisterToggle(this);
    if (m_IsOn) newGroup->NotifyToggleOn(this, true);
  }
}

void SpriteToggle::onEnable() { SetToggleGroup(m_Group.get(), false); }

// Passing false keeps m_Group, so the next onEnable can register with the same group.
void SpriteToggle::onDisable() { SetToggleGroup(nullptr, false); }

void SpriteToggle::onPointerClick(const PointerEvent& e) {
  if (e.button != PointerButton::Left) return;
  PlaySound("MenuClick");
  InternalToggle();
}

void SpriteToggle::InternalToggle() {
  if (!isActiveAndEnabled()) return;
  Set(!m_IsOn, true);
}

}  // namespace qm
