// A marker some scenes carry on their menu objects; it holds nothing and does nothing.
#pragma once

#include "platform/core/core.h"

namespace qm {

class MenuTransition : public Component {};

}  // namespace qm
