// A background tile that keeps up with the view: once it has fallen 0.6 of its width behind
// the tracked object it moves one width ahead.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Parallax : public Component {
 public:
  float length = 0;            // world units: the width of the tile's sprite
  Object* tracking = nullptr;  // scene-configured

  void onStart() override;
  void onFrame() override;
};

}  // namespace qm
