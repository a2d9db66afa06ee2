// The player's back-end id in the settings menu ("PlayerID; " and the id; empty before the
// first login), written each time the menu shows it.
#pragma once

#include "platform/core/core.h"

namespace qm {

class PixelText;

class SettingsMenuPlayfabID : public Component {
 public:
  Ref<PixelText> text;  // scene-configured

  void onEnable() override;
};

}  // namespace qm
