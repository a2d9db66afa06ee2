/*
 * Keeps the tree of mixer groups and their volumes in decibels, each set through a named
 * parameter. Groups are stored by index in the shared device state, where sources refer to them
 * and the voice code multiplies their gains.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/detail/device_state.h"

namespace qm::audio {

// Names and parameters must both be unique. The parent must already exist, which keeps every
// parent index below its child's and rules out cycles.
bool Mixer::AddGroup(const MixerGroupDef& def) {
  if (def.name.empty() || def.volumeParameter.empty()) return false;
  int parent = -1;
  for (int i = 0; i < static_cast<int>(state->groups.size()); ++i) {
    const detail::GroupState& g = state->groups[static_cast<std::size_t>(i)];
    if (g.name == def.name || g.parameter == def.volumeParameter) return false;
    if (g.name == def.parent) parent = i;
  }
  if (!def.parent.empty() && parent < 0) return false;
  state->groups.push_back(
      {.name = def.name, .parameter = def.volumeParameter, .parent = parent, .decibels = 0.0f});
  return true;
}

std::optional<GroupId> Mixer::FindGroup(std::string_view name) const {
  for (int i = 0; i < static_cast<int>(state->groups.size()); ++i) {
    if (state->groups[static_cast<std::size_t>(i)].name == name) return GroupId{i};
  }
  return std::nullopt;
}

bool Mixer::SetFloat(std::string_view parameter, float decibels) {
  if (!std::isfinite(decibels)) return false;
  for (detail::GroupState& g : state->groups) {
    if (g.parameter != parameter) continue;
    g.decibels = std::clamp(decibels, kSilenceDecibels, kMaxDecibels);
    // A group's level also affects the groups below it, so all voices are recomputed rather than
    // only its own.
    detail::RefreshAllGains(*state);
    return true;
  }
  return false;
}

std::optional<float> Mixer::GetFloat(std::string_view parameter) const {
  for (const detail::GroupState& g : state->groups) {
    if (g.parameter == parameter) return g.decibels;
  }
  return std::nullopt;
}

// Includes the group's ancestors, not just its own level.
float Mixer::Gain(GroupId group) const { return detail::ChainGain(*state, group.index); }

}  // namespace qm::audio
