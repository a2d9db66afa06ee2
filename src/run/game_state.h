/*
 * Defines the phases of a run and the event type that announces their changes.
 */
#pragma once

#include "platform/core/event.h"

namespace qm {

enum class GameState {
  Paused = 0,
  Starting = 1,
  Countdown = 2,
  Running = 3,
  Finished = 4,
  TapAndPickupTutorialPause = 5,
  SwipeTutorialPause = 6,
};

const char* GameStateName(GameState state);

using GameStateChange = Event<GameState>;

}  // namespace qm
