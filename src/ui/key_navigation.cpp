/*
 * Lets the keyboard or a gamepad work the on-screen buttons. When a navigation button goes down,
 * onLateFrame has CollectTargets rebuild the target list, and then Move picks a neighbour, Press
 * sends the selected object a click, or Back leaves the screen. The selection lasts between frames
 * as a raw pointer with a life token beside it, so it has to be read through selected().
 * PlaceFrame then draws the frame around whatever is selected.
 */
#include "ui/key_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "ui/button.h"
#include "ui/close_button.h"
#include "ui/message_box_button.h"
#include "ui/message_box_close_button.h"
#include "ui/sprite_detector.h"
#include "ui/sprite_toggle.h"

namespace qm {
namespace {

constexpr float kFrameMargin = 0.04f;  // units around the button's pressable area
constexpr int kFramePixels = 6;        // the frame sprite: a 2-pixel ring, sliced
constexpr int kFrameBorder = 2;
constexpr int kFrameOrderAbove = 10;  // sorting orders above the button it frames
constexpr Pixel kFrameColour = PackPixel(0xFE, 0xE7, 0x61);  // the highscore yellow
// Sideways distance counts this much more than distance along the direction pressed.
constexpr float kSidewaysWeight = 2.0f;

const Sprite* FrameSprite(Engine& engine) {
  Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) return nullptr;
  // The sprite is built once and found by name afterwards, so later calls add no further atlas.
  if (renderer->HasSprite("KeyNavigationFrame")) return renderer->FindSprite("KeyNavigationFrame");
  std::vector<Pixel> pixels(size_t(kFramePixels * kFramePixels), Pixel{});
  for (int y = 0; y < kFramePixels; ++y) {
    for (int x = 0; x < kFramePixels; ++x) {
      // With 6 pixels and a border of 2, a pixel belongs to the ring when x or y is 0, 1, 4 or 5,
      // which leaves a 2 by 2 hole in the middle.
      const bool ring = x < kFrameBorder || y < kFrameBorder || x >= kFramePixels - kFrameBorder ||
                        y >= kFramePixels - kFrameBorder;
      if (ring) pixels[size_t(y * kFramePixels + x)] = kFrameColour;
    }
  }
  return &renderer->AddAtlas().AddSprite("KeyNavigationFrame", "UI", kFramePixels, kFramePixels,
                                         pixels, {0.5f, 0.5f},
                                         {kFrameBorder, kFrameBorder, kFrameBorder, kFrameBorder});
}

bool Pressable(const Object& o) { return o.activeInHierarchy() && !o.destroyed(); }

Vec2 Where(const Object& o) { return o.transform().position().xy(); }

}  // namespace

void KeyNavigation::onCreate() {
  // The first instance stays; a later one removes its whole object before it makes a frame.
  if (instance && instance.get() != this) {
    engine().Destroy(object());
    return;
  }
  instance = this;
  engine().MarkSurvivesSceneLoad(object());
  targets_.reserve(32);
  Object& frameObject = engine().CreateObject("KeyNavigationFrame", &object());
  frame_ = &frameObject.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = FrameSprite(engine()), .drawMode = SpriteDrawMode::Sliced});
  frame_->SetEnabled(false);
}

Object* KeyNavigation::selected() const {
  // The token is tested before Pressable, because Pressable reads the object and the object may be
  // gone.
  return selected_ && !selectedLife_.expired() && Pressable(*selected_) ? selected_ : nullptr;
}

void KeyNavigation::Select(Object* target) {
  selected_ = target;
  selectedLife_ = target ? target->lifeToken() : std::weak_ptr<const char>{};
  if (!target || !frame_) return;
  // The frame sits just above the button, on its layer.
  const Object* drawn = target;
  const SpriteRenderer* sr = target->GetComponent<SpriteRenderer>();
  // A target without a renderer of its own takes layer and order from its parent's.
  if (!sr && drawn->parent()) sr = drawn->parent()->GetComponent<SpriteRenderer>();
  if (sr) {
    frame_->SetSortingLayerName(sr->sortingLayerName());
    frame_->SetSortingOrder(sr->sortingOrder() + kFrameOrderAbove);
  }
  // This size serves targets without a box collider. A 1 by 0.5 box at scale -2 counts as 2 by 1,
  // and the margins on both sides make the frame 2.08 by 1.08.
  Vec2 size{0.3f, 0.17f};
  if (const BoxCollider2D* box = target->GetComponent<BoxCollider2D>()) {
    const Vec3 scale = target->transform().lossyScale();
    size = {box->size().x * std::fabs(scale.x), box->size().y * std::fabs(scale.y)};
  }
  frame_->SetSize({size.x + 2 * kFrameMargin, size.y + 2 * kFrameMargin});
}

void KeyNavigation::CollectTargets() {
  targets_.clear();
  boxClose_ = nullptr;
  std::vector<MessageBoxButton*> boxButtons;
  std::vector<MessageBoxCloseButton*> boxCloses;
  engine().FindObjectsOfType(boxButtons);
  engine().FindObjectsOfType(boxCloses);
  // Message boxes take over: while one of their buttons is found, only they become targets, so the
  // keys do not reach the screen behind.
  modal_ = !boxButtons.empty() || !boxCloses.empty();
  if (modal_) {
    for (MessageBoxButton* b : boxButtons) targets_.push_back(&b->object());
    for (MessageBoxCloseButton* c : boxCloses) {
      targets_.push_back(&c->object());
      boxClose_ = &c->object();
    }
    return;
  }
  std::vector<Button*> buttons;
  std::vector<SpriteDetector*> detectors;
  std::vector<SpriteToggle*> toggles;
  std::vector<CloseButton*> closes;
  engine().FindObjectsOfType(buttons);
  engine().FindObjectsOfType(detectors);
  engine().FindObjectsOfType(toggles);
  engine().FindObjectsOfType(closes);
  for (Button* b : buttons) targets_.push_back(&b->object());
  for (SpriteDetector* d : detectors) targets_.push_back(&d->object());
  for (SpriteToggle* t : toggles) targets_.push_back(&t->object());
  for (CloseButton* c : closes) {
    targets_.push_back(&c->object());
    // Outside a message box an ordinary close button is kept here, so Back handles both cases
    // alike. The last one found wins.
    boxClose_ = &c->object();
  }
}

void KeyNavigation::Move(Vec2 direction) {
  Object* current = selected();
  // A selection that is gone or not among the current targets cannot serve as a starting point, so
  // the first target is taken and the direction is ignored.
  if (!current || std::find(targets_.begin(), targets_.end(), current) == targets_.end()) {
    Select(targets_.empty() ? nullptr : targets_.front());
    return;
  }
  const Vec2 from = Where(*current);
  Object* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Object* t : targets_) {
    if (t == current) continue;
    const Vec2 d = Where(*t) - from;
    const float along = d.x * direction.x + d.y * direction.y;
    // Targets behind the current one, or level with it, are no candidates.
    if (along <= 0.001f) continue;
    const float sideways = std::fabs(d.x * direction.y - d.y * direction.x);
    // The lowest score wins. Pressing right, a target 3 units right and 1 up scores 3 + 2 * 1 = 5
    // and loses to one 4 units straight to the right, which scores 4.
    const float score = along + kSidewaysWeight * sideways;
    if (score < bestScore) {
      bestScore = score;
      best = t;
    }
  }
  if (best) Select(best);
}

void KeyNavigation::Press(Object* target) {
  if (!target) return;
  const std::weak_ptr<const char> life = target->lifeToken();
  PointerEvent e;
  e.position = e.pressPosition = {};
  e.worldPosition = Where(*target);
  e.pressObject = target;
  const auto& comps = target->components();
  // Index loop: a click may add components or switch the object off.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (!c->created() || !c->isActiveAndEnabled()) continue;
    c->onPointerClick(e);
    // The click may have destroyed or hidden the target. The token is tested first, since neither
    // the object nor its component list may be touched after its death.
    if (life.expired() || !Pressable(*target)) return;
  }
}

void KeyNavigation::Back() {
  // Without a pressable close button, a message box gets its first target pressed, while an
  // ordinary screen stays as it is.
  if (boxClose_ && Pressable(*boxClose_)) {
    Press(boxClose_);
  } else if (modal_ && !targets_.empty()) {
    Press(targets_.front());
  }
}

void KeyNavigation::PlaceFrame() {
  const Input* input = engine().GetService<Input>();
  Object* current = selected();
  // Pointer input hides the frame but keeps the selection, so the frame comes back with the next
  // key press.
  const bool show = current && input && input->lastInputSource() == InputSource::KeyboardOrGamepad;
  if (!frame_) return;
  frame_->SetEnabled(show);
  if (show) {
    const Vec3 p = current->transform().position();
    frame_->transform().SetPosition({p.x, p.y, p.z});
  }
}

void KeyNavigation::onLateFrame() {
  const Input* input = engine().GetService<Input>();
  if (!input) return;
  const bool vertical = input->GetButtonDown("Vertical");
  const bool horizontal = input->GetButtonDown("Horizontal");
  const bool submit = input->GetButtonDown("Submit");
  const bool cancel = input->GetButtonDown("Cancel");
  if (vertical || horizontal || submit || cancel) {
    CollectTargets();
    if (vertical || horizontal) {
      const float x = horizontal ? input->GetAxis("Horizontal") : 0.0f;
      const float y = vertical ? input->GetAxis("Vertical") : 0.0f;
      // Just the sign of each axis is kept, so 0.3 and 1 both give a step of 1.
      Move({x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f, y > 0 ? 1.0f : y < 0 ? -1.0f : 0.0f});
    }
    if (submit) {
      Object* current = selected();
      if (!current || std::find(targets_.begin(), targets_.end(), current) == targets_.end()) {
        // The first press chooses the screen's first button and takes it.
        Select(targets_.empty() ? nullptr : targets_.front());
        current = selected();
      }
      // With no targets on the screen current is null here, and Press ignores it.
      Press(current);
    }
    if (cancel) Back();
  }
  // Placed after the presses, and also in frames without one, so the frame follows a new selection
  // at once and stays on a button that moves.
  PlaceFrame();
}

}  // namespace qm
