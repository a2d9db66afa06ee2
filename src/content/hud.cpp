/*
 * Creates the score digits, power-bar highlight, close button and tutorial end window as scene
 * objects, and stores pointers to them in one LevelUI. BuildHud adds that LevelUI first, because
 * each helper writes its result into one of its fields. The highlight, the close button and the
 * window are left inactive at the end of their helpers, while the digits stay active. Sprites are
 * looked up by name, and a missing one leaves a null sprite and a warning instead of stopping the
 * build. PointsGainedTextTemplate stands apart: it returns a recipe that sets up the popup object
 * it is run on.
 */
#include "content/hud.h"

#include <memory>
#include <string>

#include "content/layers.h"
#include "content/safe_area.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "screens/level_ui.h"
#include "screens/points_gained_on_screen_text.h"
#include "ui/close_button.h"
#include "ui/message_box.h"
#include "ui/message_box_button.h"
#include "ui/pixel_text.h"
#include "ui/ui_manager.h"

namespace qm::content {
namespace {

// ---- Scene-configured values of the HUD.
// Score digits: the ones place rightmost, pinned to the top-right corner of the safe area.
constexpr Vec2 scoreCorner{1, 1};
// Negative on both axes, because from the top-right corner the way into the view is left and down.
constexpr Vec2 scoreOffset{-0.04f, -0.04f};  // world units from the corner
constexpr float digitSpacing = 0.01f;        // world units between two digits
constexpr const char* hudSortingLayer = "UI";
// PointsGainedOnScreenText (the defaults of the component, said here so they can be tuned)
constexpr float moveSpeed = 1.5f;       // world units per second
// At moveSpeed this distance takes 1.5 / 1.5 = 1 second, so changing either value also changes how
// long the rise lasts.
constexpr float moveUpDistance = 1.5f;  // world units
// The power-bar highlight: without a power bar, at the bottom-left corner of the safe area.
constexpr Vec2 powerbarHighlightCorner{0, 0};
constexpr Vec2 powerbarHighlightOffset{0.3f, 0.1f};  // world units from the corner
// The tutorial's close button (CloseButton)
constexpr CloseButton::ButtonPadding closePadding{-0.04f, -0.04f};  // world units
// The tutorial's closing window (MessageBox, MessageBoxButton)
constexpr MessageBox::WindowPadding windowPadding{0.12f, 0.1f};  // world units
constexpr Vec2 windowEmptySize{0.12f, 0.24f};   // world units: the background as configured
constexpr Vec2 okBackgroundSize{0.12f, 0.13f};  // world units: label + 0.12 wide
constexpr float okRaise = 0.1f;    // world units the drawn button stands above where it is placed
constexpr float okXPosOffset = 0;  // world units
constexpr const char* windowSortingLayer = "Popup";

// Returns null both without a renderer and for an unknown name, with a warning in either case.
// Callers that need a size must therefore bring their own fallback.
const Sprite* Find(const Renderer* renderer, const std::string& name) {
  const Sprite* s = renderer ? renderer->FindSprite(name) : nullptr;
  if (!s) Log::Warning("content", "HUD: no sprite " + name);
  return s;
}

// Given a power bar, the highlight becomes its child at the default local position and so moves
// with it. Only the version under the camera needs pinning.
void BuildPowerbarHighlight(Engine& engine, Object& cameraObject, Object* powerBar, LevelUI& ui,
                            const Renderer* renderer) {
  Object& highlight = engine.CreateObject("PowerbarHighlight", powerBar ? powerBar : &cameraObject);
  if (!powerBar) PinToCorner(highlight, powerbarHighlightCorner, powerbarHighlightOffset);
  highlight.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sortingLayer = hudSortingLayer, .sortingOrder = kHudSortingOrder + 1});
  // The Animator is added only when the sequence exists. Without it the highlight object is still
  // made and handed to the LevelUI, so code using that field cannot assume an Animator on it.
  if (const SpriteSequence* seq =
          renderer ? renderer->FindSequence("PowerBarHighlight") : nullptr) {
    auto controller = std::make_shared<AnimatorController>();
    controller->states.push_back(
        {.name = "Highlight",
         .clip = std::make_shared<AnimationClip>(AnimationClip::FromSequence(*seq))});
    highlight.AddComponent<Animator>(std::move(controller));
  } else {
    Log::Warning("content", "HUD: no animation PowerBarHighlight");
  }
  highlight.SetActive(false);
  ui.powerbarHighlightAnimation = &highlight;
}

void BuildTutorialCloseButton(Engine& engine, Object& cameraObject, LevelUI& ui,
                              const Renderer* renderer) {
  Object& o = engine.CreateObject("TutorialCloseButton", &cameraObject);
  o.SetLayer(kUiLayer);
  const Sprite* sprite = Find(renderer, "CloseButton");
  o.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = sprite, .sortingLayer = hudSortingLayer});
  // The fallback size keeps the button's collider from being empty when the sprite is missing.
  o.AddComponent<BoxCollider2D>(sprite ? sprite->size() : Vec2{0.13f, 0.13f});
  auto& close = o.AddComponent<CloseButton>();
  close.padding = closePadding;
  close.buttonSprite = sprite;
  close.pressedSprite = Find(renderer, "CloseButton_Pressed");
  o.SetActive(false);
  ui.closeButton = &close;
}

// The window's parts share one sorting layer and are stacked by order: window background 0,
// message 1, button background 2, OK label 3. A new part needs an order that fits between these.
void BuildTutorialEndWindow(Engine& engine, Object& cameraObject, LevelUI& ui,
                            const Renderer* renderer) {
  Object& o = engine.CreateObject("TutorialEndWindow", &cameraObject);
  o.SetLayer(kUiLayer);
  o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = Find(renderer, "Window_Background"),
                                                   .sortingLayer = windowSortingLayer,
                                                   .drawMode = SpriteDrawMode::Sliced,
                                                   .size = windowEmptySize});
  auto& box = o.AddComponent<MessageBox>();
  box.padding = windowPadding;
  box.text = Find(renderer, "Message_TutorialEnd");
  Object& message = engine.CreateObject("Message", &o);
  // This renderer starts without a sprite; the picture to show is kept in box.text.
  box.messageWindowText = &message.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sortingLayer = windowSortingLayer, .sortingOrder = 1});

  Object& ok = engine.CreateObject("OK", &o);
  ok.SetLayer(kUiLayer);
  ok.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sortingLayer = windowSortingLayer, .sortingOrder = 3});
  // The collider gets no size here, only an offset. The offset equals the background's local
  // height below, so the touch area and the drawn button stay at the same place; change both
  // through okRaise.
  ok.AddComponent<BoxCollider2D>(Vec2{}, ColliderDef{.offset = {0, okRaise}});
  Object& background = engine.CreateObject("Background", &ok);
  background.transform().SetLocalPosition({0, okRaise, 0});
  auto& backgroundRenderer = background.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = Find(renderer, "Button_Background"),
                        .sortingLayer = windowSortingLayer,
                        .sortingOrder = 2,
                        .drawMode = SpriteDrawMode::Sliced,
                        .size = okBackgroundSize});
  auto& button = ok.AddComponent<MessageBoxButton>();
  button.buttonText = Find(renderer, "BoxLabel_OK");
  button.buttonBackground = &backgroundRenderer;
  button.xPosOffset = okXPosOffset;
  // The callback holds a reference to the window's component. The button is a child of that same
  // window object, so the two belong to one hierarchy and should be removed together.
  button.UponButtonClick.Add([&box] { box.CloseWindow(); });
  box.buttons.push_back(&button);
  o.SetActive(false);
  ui.tutorialMessageWindow = &box;
}

}  // namespace

Template PointsGainedTextTemplate() {
  return Template{"PointsGainedText", [](Object& root) {
                    root.AddComponent<PixelText>().centerText = false;
                    auto& points = root.AddComponent<PointsGainedOnScreenText>();
                    points.moveSpeed = moveSpeed;
                    points.moveUpDistance = moveUpDistance;
                  }};
}

LevelUI& BuildHud(Engine& engine, Object& cameraObject, Object* powerBar) {
  Engine::Batch batch(engine);
  const Renderer* renderer = engine.GetService<Renderer>();
  if (!UIManager::instance) engine.CreateObject("UIManager").AddComponent<UIManager>();

  Object& hud = engine.CreateObject("LevelUI", &cameraObject);
  PinToCorner(hud, scoreCorner, scoreOffset);
  auto& ui = hud.AddComponent<LevelUI>();
  // A missing sprite still takes its slot as null, so the index in Digits is always the digit's
  // value.
  for (int d = 0; d <= 9; ++d) ui.Digits.push_back(Find(renderer, "Digit_" + std::to_string(d)));
  // The digits hang down and to the left of the pinned corner, their pivot at the lower left.
  const Vec2 digitSize = ui.Digits[0] ? ui.Digits[0]->size() : Vec2{0.09f, 0.1f};
  for (int place = 0; place < 5; ++place) {
    Object& digit = engine.CreateObject("Digit" + std::to_string(place), &hud);
    // With digits 0.09 wide and 0.01 spacing, place 0 starts at -0.10 + 0.01 = -0.09 and ends
    // exactly at the corner. Place 1 starts at -0.19 and ends at -0.10, leaving the 0.01 gap, and
    // place 4 starts at -0.49.
    const float x = -(digitSize.x + digitSpacing) * static_cast<float>(place + 1) + digitSpacing;
    digit.transform().SetLocalPosition({x, -digitSize.y, 0});
    auto& sr = digit.AddComponent<SpriteRenderer>(SpriteRendererDef{
        .sprite = ui.Digits[0], .sortingLayer = hudSortingLayer, .sortingOrder = kHudSortingOrder});
    // Added in order of place, so ScoreDigits[0] is the ones digit and ScoreDigits[4] the
    // ten-thousands.
    ui.ScoreDigits.emplace_back(&sr);
  }

  BuildPowerbarHighlight(engine, cameraObject, powerBar, ui, renderer);
  BuildTutorialCloseButton(engine, cameraObject, ui, renderer);
  BuildTutorialEndWindow(engine, cameraObject, ui, renderer);
  return ui;
}

}  // namespace qm::content
