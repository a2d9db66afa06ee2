// Raised with false when a modal window opens and true when it closes: whether buttons may be
// pressed.
#pragma once

#include "platform/core/event.h"

namespace qm {

using WindowOpenEvent = Event<bool>;

}  // namespace qm
