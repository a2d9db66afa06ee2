/*
 * Keeps an outline sprite in step with the main sprite late in each frame, caching the outline
 * found for each picture.
 */
#include "effects/player_sprite_outline.h"

#include <string>

#include "platform/render/render.h"

namespace qm {

const Sprite* PlayerSpriteOutline::OutlineOf(const Sprite* frame) {
  if (!frame) return nullptr;
  for (const auto& [from, to] : companions_) {
    if (from == frame) return to;
  }
  const Sprite* outline = frame;
  if (frame->atlas) {
    std::string name = frame->name;
    // The word goes before the last underscore: "Run_3" becomes "RunOutline_3", and "Run" becomes
    // "RunOutline".
    const size_t cut = name.rfind('_');
    name.insert(cut == std::string::npos ? name.size() : cut, "Outline");
    if (const Sprite* found = frame->atlas->Find(name)) outline = found;
  }
  // Failed lookups are cached too, with the frame as its own outline.
  companions_.emplace_back(frame, outline);
  return outline;
}

void PlayerSpriteOutline::onLateFrame() {
  if (!mainSprite || !thisSprite) return;
  thisSprite->SetSprite(OutlineOf(mainSprite->sprite()));
  if (thisSprite->enabled() != mainSprite->enabled()) thisSprite->SetEnabled(mainSprite->enabled());
}

}  // namespace qm
