// A small scene with what the panel transition needs: a renderer for the screen size, a main
// camera with its pixel-perfect camera, and the game's transition objects.
#pragma once

#include <string>

#include "content/transition.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "scenes/level_loader.h"
#include "scenes/transition_manager.h"

namespace qm::test {

inline constexpr int kScreenWidth = 2400;
inline constexpr int kScreenHeight = 1080;

inline Object& BuildCamera(Engine& engine) {
  Object& camera = engine.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.transform().SetLocalPosition({0, 0, -10});
  camera.AddComponent<Camera>();
  PixelPerfectCameraDef pixel;
  pixel.refResolutionX = 400;
  pixel.refResolutionY = 180;
  camera.AddComponent<PixelPerfectCamera>(pixel);
  return camera;
}

inline void BuildFlowScene(Engine& engine) {
  Engine::Batch batch(engine);
  content::BuildTransition(engine, BuildCamera(engine));
}

struct FlowWorld {
  Engine engine;
  FlowWorld() {
    RendererDef def;
    def.screenWidth = kScreenWidth;
    def.screenHeight = kScreenHeight;
    engine.AddService<Renderer>(engine, def);
  }
  // Runs frames of 1/60 s until done() or the limit; returns whether done() became true.
  template <class Done>
  bool RunUntil(Done done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine.RunFrame(1.0f / 60);
    }
    return done();
  }
  void RunSeconds(float seconds) {
    const double end = engine.timeAsDouble() + seconds;
    while (engine.timeAsDouble() < end - 1e-6) engine.RunFrame(1.0f / 60);
  }
  TransitionManager& manager() { return *TransitionManager::instance; }
};

}  // namespace qm::test
