// A colour wheel in a small real scene: a 400 x 180 pixel camera on a screen of the same size
// (one screen pixel per game pixel), the wheel's ring a 60-pixel disc at the world origin
// with its marker on +x, and counters of its two events.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "colours/color_palette_controller.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace qm::test {

struct WheelScene {
  Engine engine;
  Renderer* renderer = nullptr;
  Input* input = nullptr;
  ColorPaletteController* wheel = nullptr;
  LayoutRect* marker = nullptr;
  std::vector<Color> colors;
  std::vector<float> hues;

  explicit WheelScene(float startingAngle = 0, Vec2 markerAt = {0.28f, 0}) {
    Log::Clear();
    renderer = &engine.AddService<Renderer>(engine);
    renderer->SetScreenSize(400, 180);
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(400, 180);
    input->SetScreenToWorld(
        [this](Vec2 px) { return Camera::main(engine)->ScreenToWorldPoint(Vec3(px)).xy(); });
    std::vector<Pixel> disc(60 * 60, PackPixel(255, 255, 255));
    const Sprite& ring = renderer->AddAtlas().AddSprite("Ring", "Test", 60, 60, disc);
    Engine::Batch batch(engine);
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
    Object& o = engine.CreateObject("Wheel");
    o.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = &ring, .material = ColorRingMaterial()});
    o.AddComponent<LayoutRect>().sizeDelta = {0.6f, 0.6f};
    o.AddComponent<CircleCollider2D>(0.3f);
    Object& m = engine.CreateObject("Marker", &o);
    marker = &m.AddComponent<LayoutRect>();
    marker->anchoredPosition = markerAt;
    wheel = &o.AddComponent<ColorPaletteController>();
    wheel->picker = marker;
    wheel->startingAngle = startingAngle;
    wheel->controlSV = true;
    wheel->OnColorChange.Add([this](Color c) { colors.push_back(c); });
    wheel->OnHueChange.Add([this](float h) { hues.push_back(h); });
  }

  void Frame(float seconds = 1.0f / 60) { engine.RunFrame(seconds); }
};

}  // namespace qm::test
