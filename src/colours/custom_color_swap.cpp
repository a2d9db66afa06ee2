/*
 * Puts either the built-in or the recolouring material on the sprite renderer and writes the two
 * colours into whichever is on. After a switch mat is read again from the renderer, because the
 * colour setters write through it and usesCustomMaterial judges by it.
 */
#include "colours/custom_color_swap.h"

#include "profile/player_properties.h"

namespace qm {

// Null without a sprite renderer; the search is then repeated at the next call.
Material* CustomColorSwap::Mat() {
  if (!mat) {
    if (SpriteRenderer* sr = object().GetComponent<SpriteRenderer>()) mat = &sr->material();
  }
  return mat;
}

void CustomColorSwap::onCreate() {
  Mat();
  const PlayerProperties* profile = PlayerProperties::instance.get();
  if (isPlayer && profile && profile->useCustomColors) SetToCustomMaterial();
}

void CustomColorSwap::SetToCustomMaterial() {
  SpriteRenderer* sr = object().GetComponent<SpriteRenderer>();
  if (!sr) return;
  sr->SetMaterial(customMat);
  mat = &sr->material();
  // Each switch paints the profile's colours again, so a caller wanting others sets them
  // afterwards, as PresetColor does.
  if (const PlayerProperties* profile = PlayerProperties::instance.get()) {
    SetBodyColor(profile->bodyColor);
    SetShellColor(profile->shellColor);
  }
}

void CustomColorSwap::SetToDefaultMaterial() {
  SpriteRenderer* sr = object().GetComponent<SpriteRenderer>();
  if (!sr) return;
  sr->SetMaterial(defaultMat);
  mat = &sr->material();
}

void CustomColorSwap::SetShellColor(Color color) {
  if (Material* m = Mat()) (void)m->SetColor("ShellColor", color);
}

void CustomColorSwap::SetBodyColor(Color color) {
  if (Material* m = Mat()) (void)m->SetColor("BodyColor", color);
}

void CustomColorSwap::SetColors(Color shellColor, Color bodyColor) {
  SetShellColor(shellColor);
  SetBodyColor(bodyColor);
}

void CustomColorSwap::SetColor(Color color, Anatomy anatomy) {
  switch (anatomy) {
    case Anatomy::Body:
      SetBodyColor(color);
      break;
    case Anatomy::Shell:
      SetShellColor(color);
      break;
    default:
      Log::Warning("colours", "Set Color: Body Part not known!");
      break;
  }
}

}  // namespace qm
