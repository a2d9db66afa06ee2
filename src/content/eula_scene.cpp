/*
 * Hangs a welcome text, four buttons, a dimming backdrop and three text windows under one screen
 * object in front of the menu camera, and ties them to a single UELASceneUI on that screen. The
 * legal texts are read from disk while the scene is built, not when a window opens. Backdrop and
 * windows start inactive; the component gets pointers to them, and the button callbacks call its
 * methods. Those callbacks hold a plain pointer to the component, so it has to be added before the
 * first button. Without a Renderer the objects, colliders and callbacks are still built, with an
 * empty font.
 */
#include "content/eula_scene.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "content/assets.h"
#include "content/font.h"
#include "content/game_over.h"
#include "content/layer_matrix.h"
#include "content/layers.h"
#include "content/survivors.h"
#include "content/transition.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/render/rich_text.h"
#include "profile/link_controller.h"
#include "profile/uela_scene_ui.h"
#include "ui/button.h"
#include "ui/ui_manager.h"

namespace qm::content {
namespace {

// Layout, units from the view's centre (100 game pixels a unit; the view is 1.8 units high and
// at its narrowest, 4:3, 2.4 wide: everything here fits 2.4).
constexpr Vec3 kWelcome{0, 0.5f, 0};
constexpr int kWelcomeWidth = 224;  // pixels
constexpr int kWelcomeHeight = 48;  // pixels: four lines
constexpr float kReadButtonsY = -0.12f;
constexpr float kReadButtonsSpread = 0.68f;
constexpr Vec3 kAccept{0, -0.5f, 0};
// A window: the sliced background, the text's box inside it and Okay under the text.
constexpr Vec2 kWindowSize{2.28f, 1.7f};  // units
constexpr Vec3 kWindowText{0, 0.1f, 0};
constexpr int kTextWidth = 208;   // pixels
constexpr int kTextHeight = 132;  // pixels: eleven lines
constexpr Vec3 kOkay{0, -0.69f, 0};
// The backdrop covers the widest view (21:9 is 4.2 units) and takes every tap beside a window.
constexpr Vec2 kBackdropPixels{440, 190};
// The alpha of 0.8 lets the welcome and the buttons show dimly through the backdrop.
constexpr Color kBackdropColor{0x18 / 255.0f, 0x14 / 255.0f, 0x25 / 255.0f, 0.8f};  // near-black
constexpr Color kTextColor{0xE4 / 255.0f, 0xE6 / 255.0f, 0xED / 255.0f, 1};         // pale
constexpr Color kLinkColor{0x2C / 255.0f, 0xE8 / 255.0f, 0xF5 / 255.0f, 1};         // cyan
constexpr Color kBackground{0x19 / 255.0f, 0x3C / 255.0f, 0x3E / 255.0f};           // darkest-teal
constexpr const char* kLayer = "Popup";
// Drawing order on the layer: the scene's buttons (2 and 3) under the backdrop, the window
// over it, its text and Okay over the window.
constexpr int kBackdropOrder = 10;
constexpr int kWindowOrder = 20;
constexpr int kTextOrder = 21;
// RaiseButton uses this number for the background and the next one, 23, for the label.
constexpr int kOkayOrder = 22;

constexpr const char* kWelcomeText =
    "Welcome to Quillmoor!\n"
    "Before you play, please read our terms of use, privacy policy and licence agreement. "
    "Tap Accept when you agree to them.";

Object& Child(Engine& engine, Object& parent, const std::string& name, Vec3 at) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(at);
  return o;
}

// Null without a warning when there is no Renderer, null with one when the sprite is missing; the
// window is built either way.
const Sprite* Find(const Engine& engine, std::string_view name) {
  const Renderer* renderer = engine.GetService<Renderer>();
  const Sprite* s = renderer ? renderer->FindSprite(name) : nullptr;
  if (renderer && !s) Log::Warning("content", "Sprite " + std::string(name) + " not found");
  return s;
}

// A menu button drawn above a window.
Object& RaiseButton(Object& label, int order) {
  // `label` has to come from BuildMenuButton, which names the background child "Button". Both
  // numbers move together, since a label left at its old order would be drawn under its own raised
  // background.
  if (auto* text = label.GetComponent<SpriteRenderer>()) text->SetSortingOrder(order + 1);
  if (Object* button = label.FindChild("Button")) {
    if (auto* background = button->GetComponent<SpriteRenderer>())
      background->SetSortingOrder(order);
  }
  return label;
}

RichText& AddText(Object& o, const std::shared_ptr<const RichTextFont>& font, int width, int height,
                  RichTextAlign align, int order) {
  RichText& text = o.AddComponent<RichText>(RichTextDef{.font = font,
                                                        .align = align,
                                                        .width = width,
                                                        .height = height,
                                                        .color = kTextColor,
                                                        .linkColor = kLinkColor,
                                                        .sortingLayer = kLayer,
                                                        .sortingOrder = order});
  return text;
}

// Builds one hidden window from `markup`. At -1 it stands nearer to the camera than the backdrop
// at -0.5 and the scene's buttons at 0, which matches the drawing order. `ui` must outlive the
// window's Okay button; here it does so by standing on the window's parent.
Object& BuildWindow(Engine& engine, Object& parent, const char* name, const std::string& markup,
                    const std::shared_ptr<const RichTextFont>& font, UELASceneUI& ui) {
  Object& window = Child(engine, parent, name, {0, 0, -1});
  window.SetLayer(kUiLayer);
  window.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = Find(engine, "Window_Background"),
                                                        .sortingLayer = kLayer,
                                                        .sortingOrder = kWindowOrder,
                                                        .drawMode = SpriteDrawMode::Sliced,
                                                        .size = kWindowSize});
  Object& textObject = Child(engine, window, "Text", kWindowText);
  textObject.SetLayer(kUiLayer);
  RichText& text =
      AddText(textObject, font, kTextWidth, kTextHeight, RichTextAlign::Left, kTextOrder);
  text.SetText(markup);
  // The collider has the same size as the text's box, converted from pixels: 208 by 132 becomes
  // 2.08 by 1.32 units. Change the text's size through the constants so that the two stay equal.
  textObject.AddComponent<BoxCollider2D>(
      Vec2{PixelsToWorld(float(kTextWidth)), PixelsToWorld(float(kTextHeight))});
  textObject.AddComponent<LinkController>().text = &text;
  UELASceneUI* u = &ui;
  RaiseButton(
      BuildMenuButton(engine, window, "Okay", "Label_OK", kOkay, [u] { u->OnOkayButton(); }),
      kOkayOrder);
  window.SetActive(false);
  return window;
}

}  // namespace

std::string LoadLegalText(const std::string& folder, const char* file) {
  const std::string path = folder + "/" + file;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Copying through rdbuf() leaves the state of `in` alone: an empty file sets the fail bit of
  // `text` instead. So a false `in` below means that the file did not open, where errno gives the
  // reason, and an empty string with a good `in` means an empty file.
  if (in) text << in.rdbuf();
  if (!in || text.str().empty()) {
    const std::string why = in ? "it is empty" : std::strerror(errno);
    Log::Warning("content", "Legal text " + path + " could not be read: " + why);
    return "This text is missing from the game's files. You can read it on our "
           "<link=\"Website\">web site</link>.";
  }
  return text.str();
}

void BuildEulaScene(Engine& engine) {
  EnsureSurvivors(engine);
  ApplyLayerMatrix(engine.SceneService<PhysicsWorld>());
  Engine::Batch batch(engine);

  Object& camera = BuildMenuCamera(engine, kBackground);
  engine.CreateObject("UIManager").AddComponent<UIManager>();

  const Renderer* renderer = engine.GetService<Renderer>();
  // The welcome and the three windows share this one font. Without a Renderer it is an empty
  // RichTextFont rather than null, so the texts can be built the same way.
  const std::shared_ptr<const RichTextFont> font =
      renderer ? MakeRichTextFont(*renderer) : std::make_shared<RichTextFont>();

  // Ten units ahead of the camera and centred on it, so the children's local positions are the
  // layout's units from the view's centre.
  Object& screen = Child(engine, camera, "EULA", {0, 0, 10});
  UELASceneUI& ui = screen.AddComponent<UELASceneUI>();
  Object& welcome = Child(engine, screen, "Welcome", kWelcome);
  AddText(welcome, font, kWelcomeWidth, kWelcomeHeight, RichTextAlign::Centre, 0)
      .SetText(kWelcomeText);

  UELASceneUI* u = &ui;
  // Behind an open window these do nothing (the keys can still reach them).
  const auto unlessOpen = [u](void (UELASceneUI::*open)()) {
    // The test runs at each click, not while the scene is built. `u` and `open` are copied because
    // the callback lives on in the button after unlessOpen and its argument are gone.
    return [u, open] {
      if (!u->openWindow()) (u->*open)();
    };
  };
  BuildMenuButton(engine, screen, "Terms", "Label_Terms", {-kReadButtonsSpread, kReadButtonsY, 0},
                  unlessOpen(&UELASceneUI::OnTermsButton));
  BuildMenuButton(engine, screen, "Privacy", "Label_Privacy", {0, kReadButtonsY, 0},
                  unlessOpen(&UELASceneUI::OnPrivacyButton));
  BuildMenuButton(engine, screen, "Licence", "Label_Licence",
                  {kReadButtonsSpread, kReadButtonsY, 0}, unlessOpen(&UELASceneUI::OnUELAButton));
  Object& accept = BuildMenuButton(engine, screen, "Accept", "Label_Accept", kAccept,
                                   [u] { u->OnAcceptButton(); });
  // Relies on BuildMenuButton naming the child "Button" and putting a Button on it; the result of
  // FindChild is used without a null test, so renaming the child there breaks this line.
  ui.acceptButton = accept.FindChild("Button")->GetComponent<Button>();

  Object& backdrop = Child(engine, screen, "Backdrop", {0, 0, -0.5f});
  backdrop.SetLayer(kUiLayer);
  // One white pixel, 0.01 units wide, is stretched to 440 by 190 pixels, or 4.4 by 1.9 units. The
  // collider below is one pixel in size for the same reason: this scale enlarges it too, and
  // giving it the full size would apply the scale twice.
  backdrop.transform().SetLocalScale({kBackdropPixels.x, kBackdropPixels.y, 1});
  if (renderer) {
    backdrop.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = &renderer->whitePixel(),
                                                            .color = kBackdropColor,
                                                            .sortingLayer = kLayer,
                                                            .sortingOrder = kBackdropOrder});
  }
  backdrop.AddComponent<BoxCollider2D>(Vec2{kWorldUnitsPerPixel, kWorldUnitsPerPixel});
  backdrop.SetActive(false);
  ui.backgroundWindow = &backdrop;

  const std::string legal = (AssetDir() / "legal").string();
  // A text that cannot be read still gives a window, holding the replacement line from
  // LoadLegalText, so none of the three pointers stays null.
  ui.termsOfUseWindow =
      &BuildWindow(engine, screen, "TermsOfUse", LoadLegalText(legal, kTermsOfUseFile), font, ui);
  ui.privacyPolicyWindow = &BuildWindow(engine, screen, "PrivacyPolicy",
                                        LoadLegalText(legal, kPrivacyPolicyFile), font, ui);
  ui.uelaWindow = &BuildWindow(engine, screen, "LicenceAgreement",
                               LoadLegalText(legal, kLicenceAgreementFile), font, ui);

  BuildTransition(engine, camera);
}

}  // namespace qm::content
