#include "content/tutorial_scene.h"

#include <memory>

#include "content/game_scene.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "player/mobile_control.h"
#include "run/level_mover.h"
#include "run/stage_map.h"
#include "screens/level_ui.h"
#include "tutorial/power_pickup_tutorial.h"
#include "tutorial/swipe_animation_controller.h"
#include "tutorial/swipe_tutorial.h"
#include "tutorial/tap_tutorial.h"
#include "tutorial/tutorial_close_button.h"
#include "tutorial/tutorial_end.h"
#include "tutorial/tutorial_load_stages.h"
#include "tutorial/tutorial_manager.h"
#include "tutorial/tutorial_trigger_remove_stages.h"
#include "ui/close_button.h"
#include "ui/message_box.h"
#include "ui/message_box_button.h"

namespace qm::content {
namespace {

// ---- Scene-configured values, named as the components name them.
// The level waits while a step waits for the player: the glimmet runs at the level speed, so
// at any other speed a player who waits long enough would run it into the gap or the wall
// ahead, out of the view while the run is paused, when the zone does not save it.
namespace tap {
constexpr float gameSpeed = 0;  // world units per second
}
namespace pickup {
// The pickup's pause ends by itself within a second; the level creeps on meanwhile.
constexpr float gameSpeed = 0.2f;  // world units per second
}  // namespace pickup
namespace swipe {
constexpr float gameSpeed = 0;      // world units per second
constexpr float swipeSpeed = 0.9f;  // world units per second: the hint slides in a second
// The hint's path, from the swipe zone's centre: from before the wall to beyond it.
constexpr Vec3 startPosSwipe{-0.1f, -0.18f, 0};
constexpr Vec3 endPosSwipe{0.8f, -0.18f, 0};
}  // namespace swipe
// The tap hint, from the tap zone's centre: beside the glimmet, a little above it.
constexpr Vec3 kTapHintOffset{0.22f, -0.24f, 0};
constexpr const char* kHintSortingLayer = "UI";

const Sprite* Find(const Renderer* renderer, const char* name) {
  return renderer ? renderer->FindSprite(name) : nullptr;
}

std::shared_ptr<const AnimationClip> Clip(const Renderer* renderer, const char* name) {
  const SpriteSequence* s = renderer ? renderer->FindSequence(name) : nullptr;
  return s ? std::make_shared<AnimationClip>(AnimationClip::FromSequence(*s)) : nullptr;
}

// The tapping hint: one looping clip.
std::shared_ptr<const AnimatorController> TapHintController(const Renderer* renderer) {
  auto c = std::make_shared<AnimatorController>();
  c->states = {{"Tap", Clip(renderer, "HintTap"), 1}};
  return c;
}

// The swiping hint: the opening clip ends with "SwipeStartFinished" and holds its last
// picture while the hint slides; the closing clip plays while "End" is true and ends with
// "SwipeEndFinished", after which "End" is false again and the hint opens anew.
std::shared_ptr<const AnimatorController> SwipeHintController(const Renderer* renderer) {
  auto withEndEvent = [renderer](const char* name, const char* event) {
    auto clip = std::make_shared<AnimationClip>();
    if (auto c = Clip(renderer, name)) *clip = *c;
    clip->name = name;
    clip->loop = false;
    clip->events.push_back({clip->Duration(), event});
    return clip;
  };
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {{"End", ParameterType::Bool, false}};
  c->states = {{"Open", withEndEvent("HintSwipeStart", "SwipeStartFinished"), 1},
               {"Slide", nullptr, 1},
               {"Close", withEndEvent("HintSwipeEnd", "SwipeEndFinished"), 1}};
  c->transitions = {{"Open", "Slide", {}, true, 1},
                    {"Slide", "Close", {{ConditionMode::If, "End"}}},
                    {"Open", "Close", {{ConditionMode::If, "End"}}},
                    {"Close", "Open", {{ConditionMode::IfNot, "End"}}}};
  c->defaultState = "Open";
  return c;
}

Object& AddHint(Object& zone, const char* name, Vec3 localPosition,
                std::shared_ptr<const AnimatorController> controller, const Sprite* first) {
  Object& hint = zone.engine().CreateObject(name, &zone);
  hint.transform().SetLocalPosition(localPosition);
  hint.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = first, .sortingLayer = kHintSortingLayer});
  hint.AddComponent<Animator>(std::move(controller));
  return hint;
}

// What each step of a map becomes. The hints are children of their zones, so a step that
// deactivates its own object takes its hint with it.
StageStepHook StepHook(const Renderer* renderer) {
  auto tapHint = TapHintController(renderer);
  auto swipeHint = SwipeHintController(renderer);
  return [renderer, tapHint, swipeHint](Object& object, const StageObject& source) {
    Engine& engine = object.engine();
    const std::string& step = source.step;
    if (step == "tap") {
      auto& tapStep = object.AddComponent<TapTutorial>();
      tapStep.inputAnimation =
          &AddHint(object, "HintTap", kTapHintOffset, tapHint, Find(renderer, "HintTap_0"));
      tapStep.gameSpeed = tap::gameSpeed;
    } else if (step == "pickup") {
      object.AddComponent<PowerPickupTutorial>().gameSpeed = pickup::gameSpeed;
    } else if (step == "swipe") {
      auto& swipeStep = object.AddComponent<SwipeTutorial>();
      Object& from = engine.CreateObject("StartPosSwipe", &object);
      from.transform().SetLocalPosition(swipe::startPosSwipe);
      Object& to = engine.CreateObject("EndPosSwipe", &object);
      to.transform().SetLocalPosition(swipe::endPosSwipe);
      Object& hint = AddHint(object, "HintSwipe", swipe::startPosSwipe, swipeHint,
                             Find(renderer, "HintSwipe_0"));
      hint.AddComponent<SwipeAnimationController>().swipeTutorial = &swipeStep;
      swipeStep.inputAnimation = hint.GetComponent<Animator>();
      swipeStep.startPosSwipe = &from;
      swipeStep.endPosSwipe = &to;
      swipeStep.swipeSpeed = swipe::swipeSpeed;
      swipeStep.gameSpeed = swipe::gameSpeed;
    } else if (step == "loadStages") {
      object.AddComponent<TutorialLoadStages>();
    } else if (step == "removeStages") {
      object.AddComponent<TutorialTriggerRemoveStages>();
    } else if (step == "end") {
      object.AddComponent<TutorialEnd>();
    } else {
      // The maps' reader knows the same steps; a step added there needs its part here.
      Log::Write(LogLevel::Error, "tutorial",
                 "Tutorial: no component for the step \"" + step + "\" of " + object.name());
    }
  };
}

// ---- What sets this run apart from the Game scene's.
RunSceneDef TutorialRun(const Renderer* renderer) {
  return RunSceneDef{.isTutorial = true,
                     .startStagesPrefix = "tutorial_",
                     .randomStages = false,
                     .gameOverScreens = false,
                     .addStep = StepHook(renderer)};
}

}  // namespace

void BuildTutorialScene(Engine& engine) {
  // One batch over the run and the additions: the end window's button takes its label here,
  // before the components meet in onCreate.
  Engine::Batch batch(engine);
  const Renderer* renderer = engine.GetService<Renderer>();
  const RunScene run = BuildRunScene(engine, TutorialRun(renderer));

  Object& managerObject = engine.CreateObject("TutorialManager");
  managerObject.AddComponent<TutorialManager>().levelMover = run.view->GetComponent<LevelMover>();

  // The tutorial counts no points: its HUD shows no score, and the close button takes the
  // score's corner.
  for (Ref<SpriteRenderer>& digit : run.hud->ScoreDigits) {
    if (digit) digit->object().SetActive(false);
  }

  // Leaving: the HUD's close button and the end window's button both go to the main menu.
  MobileControl* control = run.mobileControl;
  Object& startup = engine.CreateObject("TutorialCloseButton");
  startup.AddComponent<TutorialCloseButton>().onStartup.Add([control] {
    LevelUI* ui = LevelUI::instance.get();
    if (ui && ui->closeButton)
      ui->closeButton->onClick.Add([control] { control->OnMainMenuButton(); });
  });
  if (MessageBox* window = run.hud->tutorialMessageWindow.get();
      window && !window->buttons.empty()) {
    MessageBoxButton& button = *window->buttons.front();
    button.buttonText = Find(renderer, "BoxLabel_MainMenu");  // drawn as the box lays it
    button.UponButtonClick.Add([control] { control->OnMainMenuButton(); });
  }
}

std::map<std::string, int> TutorialZonesFired(const Engine& engine) {
  std::map<std::string, int> fired;
  for (const StageStepKind& kind : kStageSteps) fired[kind.name] = 0;
  auto count = [&engine, &fired]<class T>(const char* step, T*) {
    std::vector<T*> steps;
    engine.FindObjectsOfType(steps, true);
    for (const T* s : steps) fired[step] += s->triggered ? 1 : 0;
  };
  count("tap", static_cast<TapTutorial*>(nullptr));
  count("pickup", static_cast<PowerPickupTutorial*>(nullptr));
  count("swipe", static_cast<SwipeTutorial*>(nullptr));
  count("loadStages", static_cast<TutorialLoadStages*>(nullptr));
  count("removeStages", static_cast<TutorialTriggerRemoveStages*>(nullptr));
  count("end", static_cast<TutorialEnd*>(nullptr));
  return fired;
}

}  // namespace qm::content
