#include "content/menu_page.h"

#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"
#include "ui/sprite_toggle.h"

namespace qm::content {
namespace {

constexpr Vec3 kTitle{0, 0.7f, 0};        // units from the page's centre
constexpr float kPageZ = 10;              // in front of the camera
constexpr float kTextDrop = 0.035f;       // units a text object sits below the middle of its line
constexpr Vec2 kCloseSize{0.13f, 0.13f};  // units
constexpr CloseButton::ButtonPadding kClosePadding{-0.05f, -0.04f};  // units
constexpr float kTextButtonHeight = 0.15f;                           // units
constexpr Vec2 kSwitchHitMargin{0.08f, 0.06f};  // units around a switch's picture

}  // namespace

const Sprite* PageSprite(const Engine& engine, std::string_view name) {
  const Renderer* renderer = engine.GetService<Renderer>();
  return renderer ? renderer->FindSprite(name) : nullptr;
}

Object& PageChild(Engine& engine, Object& parent, const std::string& name, Vec3 at) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(at);
  o.SetLayer(kUiLayer);
  return o;
}

SpriteRenderer& AddPageSprite(Object& o, const Sprite* sprite, int order) {
  return o.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = sprite, .sortingLayer = kPageLayer, .sortingOrder = order});
}

MenuUI& BuildMenuPage(Engine& engine, Object& parent, const std::string& name,
                      const char* titleSprite, CloseButton& close) {
  Object& o = PageChild(engine, parent, name, {0, 0, kPageZ});
  MenuUI& menu = o.AddComponent<MenuUI>();
  if (titleSprite) {
    AddPageSprite(PageChild(engine, o, "Title", kTitle), PageSprite(engine, titleSprite), 1);
  }
  // The pages share one close button: each points it at itself as it opens and hides it as it
  // closes, so the opener's own screen shows none.
  menu.closeButton = &close;
  menu.invokeUponClose.Add([&close] { close.HideCloseButton(); });
  return menu;
}

CloseButton& BuildPageCloseButton(Engine& engine, Object& parent, const char* name) {
  Engine::Batch batch(engine);
  Object& close = PageChild(engine, parent, name, {0, 0, 5});
  const Sprite* closeSprite = PageSprite(engine, "CloseButton");
  AddPageSprite(close, closeSprite, 5);
  close.AddComponent<BoxCollider2D>(kCloseSize);
  CloseButton& closeButton = close.AddComponent<CloseButton>();
  closeButton.padding = kClosePadding;
  closeButton.buttonSprite = closeSprite;
  closeButton.pressedSprite = PageSprite(engine, "CloseButton_Pressed");
  closeButton.onClick.Add([&closeButton] { closeButton.OnCloseButton(); });
  close.SetActive(false);
  return closeButton;
}

PixelText& BuildPageText(Engine& engine, Object& parent, const std::string& name, Vec3 at) {
  // The text centres itself on its own parent (keeping its own height there, which it may
  // take before it is set up): an anchor at the place, lowered by the drop.
  Object& anchor = PageChild(engine, parent, name, at - Vec3{0, kTextDrop, 0});
  Object& o = PageChild(engine, anchor, "Text", {});
  PixelText& text = o.AddComponent<PixelText>();
  text.centerText = true;
  return text;
}

SpriteRenderer& BuildPageSwitch(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                                const Sprite* picture, std::function<void()> onClick) {
  Object& o = PageChild(engine, parent, name, at);
  SpriteRenderer& sr = AddPageSprite(o, picture, 1);
  const Vec2 size = picture ? picture->size() : Vec2{0.12f, 0.1f};
  o.AddComponent<BoxCollider2D>(Vec2{size.x + kSwitchHitMargin.x, size.y + kSwitchHitMargin.y});
  o.AddComponent<SpriteToggle>().onValueChanged.Add(
      [click = std::move(onClick)](bool) { click(); });
  return sr;
}

PixelText& BuildPageTextButton(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                               float width, std::function<void()> onClick) {
  Object& o = PageChild(engine, parent, name, at);
  o.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = PageSprite(engine, "Button_Background"),
                        .sortingLayer = kPageLayer,
                        .sortingOrder = -1,  // under the glyphs
                        .drawMode = SpriteDrawMode::Sliced,
                        .size = {width, kTextButtonHeight}});
  o.AddComponent<BoxCollider2D>(Vec2{width, kTextButtonHeight});
  o.AddComponent<SpriteToggle>().onValueChanged.Add(
      [click = std::move(onClick)](bool) { click(); });
  return BuildPageText(engine, o, "Label", {0, 0, 0});
}

}  // namespace qm::content
