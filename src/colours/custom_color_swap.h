// Switches a glimmet sprite between its built-in look and the recolouring one, and sets the
// shell and body colours of the recolouring look. The player's own glimmet takes the
// profile's colours on creation when custom colours are on.
#pragma once

#include <cstdint>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class CustomColorSwap : public Component {
 public:
  enum class Anatomy : int32_t { Shell = 0, Body = 1 };

  Material* mat = nullptr;  // the renderer's own material instance, looked up when first needed
  Material defaultMat = Material::Default();
  Material customMat = Material::Recolour();  // "ShellColor" and "BodyColor"
  bool isPlayer = false;

  void onCreate() override;

  void SetToCustomMaterial();
  void SetToDefaultMaterial();
  void SetShellColor(Color color);
  void SetBodyColor(Color color);
  void SetColors(Color shellColor, Color bodyColor);
  void SetColor(Color color, Anatomy anatomy);
  // The colour of a picture element (a sprite renderer), for binding to controls.
  void SetShellColor(const SpriteRenderer& sprite) { SetShellColor(sprite.color()); }
  void SetBodyColor(const SpriteRenderer& sprite) { SetBodyColor(sprite.color()); }

  bool usesCustomMaterial() const { return mat && mat->kind() == customMat.kind(); }

 private:
  Material* Mat();
};

}  // namespace qm
