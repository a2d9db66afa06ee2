// Makes the glimmet's outline show the same animation frame as its main sprite. The art draws
// each frame's outline as a companion sprite ("GlimmetRun_3" → "GlimmetRunOutline_3"); a frame
// without a companion is shown as it is. A hidden glimmet (teleport, hyper speed) hides its
// outline too.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class SpriteRenderer;
struct Sprite;

class PlayerSpriteOutline : public Component {
 public:
  SpriteRenderer* mainSprite = nullptr;  // scene-configured
  SpriteRenderer* thisSprite = nullptr;  // scene-configured

  // The outline sprite of a frame, or the frame itself when the art has none.
  const Sprite* OutlineOf(const Sprite* frame);

  // Looks up the outline of every frame in the main sprite's art folder, so that no frame of
  // the run has to.
  void onStart() override;
  // After the frame callbacks, so the main sprite's animator has chosen this frame's sprite.
  void onLateFrame() override;

 private:
  // Frames with their outlines, each looked up once.
  std::vector<std::pair<const Sprite*, const Sprite*>> companions_;
};

}  // namespace qm
