/*
 * Lists the toggles of one group and, when one reports that it is on, sets the others off. Toggles
 * add and remove themselves; the list holds plain pointers it does not own, so a toggle has to
 * leave before it is destroyed.
 */
#include "ui/sprite_toggle_group.h"

#include <algorithm>

#include "ui/sprite_toggle.h"

namespace qm {

void SpriteToggleGroup::RegisterToggle(SpriteToggle* toggle) {
  if (!toggle) return;
  // Registering twice leaves one entry, at its first place.
  if (std::find(m_Toggles.begin(), m_Toggles.end(), toggle) == m_Toggles.end()) {
    m_Toggles.push_back(toggle);
  }
}

void SpriteToggleGroup::UnregisterToggle(SpriteToggle* toggle) { std::erase(m_Toggles, toggle); }

void SpriteToggleGroup::NotifyToggleOn(SpriteToggle* toggle, bool sendCallback) {
  if (!toggle || std::find(m_Toggles.begin(), m_Toggles.end(), toggle) == m_Toggles.end()) {
    // Reported, not thrown: nothing crosses components.
    Log::Error("ui", "Toggle " + (toggle ? toggle->object().name() : std::string("null")) +
                         " is not part of ToggleGroup " + object().name());
    return;
  }
  // Index by index: a listener may register or leave while the others switch off.
  for (size_t i = 0; i < m_Toggles.size(); ++i) {
    SpriteToggle* other = m_Toggles[i];
    // For a toggle that is already off, Set returns at once and raises nothing.
    if (other != toggle) other->Set(false, sendCallback);
  }
}

bool SpriteToggleGroup::AnyTogglesOn() const {
  return std::any_of(m_Toggles.begin(), m_Toggles.end(),
                     [](const SpriteToggle* t) { return t->isOn(); });
}

void SpriteToggleGroup::onDestroy() { m_Toggles.clear(); }

}  // namespace qm
