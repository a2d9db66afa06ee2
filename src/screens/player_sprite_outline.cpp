/*
 * Each late frame gives thisSprite the outline of mainSprite's current frame and the same enabled
 * flag. OutlineOf searches the cached pairs first and asks the atlas only on a miss; onStart fills
 * the cache in advance.
 */
#include "screens/player_sprite_outline.h"

#include <string>

#include "platform/render/render.h"

namespace qm {

namespace {
constexpr size_t kSpareFrames = 8;  // frames from elsewhere, shown by a scene's own choice
}

const Sprite* PlayerSpriteOutline::OutlineOf(const Sprite* frame) {
  if (!frame) return nullptr;
  for (const auto& [from, to] : companions_) {
    if (from == frame) return to;
  }
  // A frame without an outline is cached as its own companion, so the atlas is not searched again.
  const Sprite* outline = frame;
  if (frame->atlas) {
    std::string name = frame->name;
    const size_t cut = name.rfind('_');
    // Without an underscore the word goes at the end: "Idle" becomes "IdleOutline".
    name.insert(cut == std::string::npos ? name.size() : cut, "Outline");
    if (const Sprite* found = frame->atlas->Find(name)) outline = found;
  }
  companions_.emplace_back(frame, outline);
  return outline;
}

void PlayerSpriteOutline::onStart() {
  const Sprite* first = mainSprite ? mainSprite->sprite() : nullptr;
  if (!first || !first->atlas) return;
  std::vector<const Sprite*> frames;
  first->atlas->FindFolder(first->folder, frames);
  companions_.reserve(frames.size() + kSpareFrames);
  for (const Sprite* frame : frames) (void)OutlineOf(frame);
}

void PlayerSpriteOutline::onLateFrame() {
  if (!mainSprite || !thisSprite) return;
  thisSprite->SetSprite(OutlineOf(mainSprite->sprite()));
  if (thisSprite->enabled() != mainSprite->enabled()) thisSprite->SetEnabled(mainSprite->enabled());
}

}  // namespace qm
