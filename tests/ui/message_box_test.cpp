/*
 * Checks that a message box sizes and places its parts when shown, and that showing it disables
 * the ordinary buttons of the scene. BoxScene builds a complete box by hand, with window, message,
 * label buttons and close button, and leaves it inactive; a test then calls ShowWindow and runs a
 * frame before it measures positions. Expected numbers follow from sprite sizes at 100 pixels a
 * unit plus the configured padding. The last tests cover what goes through the UI manager: which
 * buttons are usable while boxes are open, and what happens with no manager.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "tests/ui/ui_test_scene.h"
#include "ui/button.h"
#include "ui/message_box_button.h"
#include "ui/message_box_close_button.h"

namespace qm::test {
namespace {

constexpr Color kDisabled{0.5f, 0.5f, 0.5f, 0.5f};
constexpr Color kNormal{1, 1, 1, 1};

struct BoxScene : UiScene {
  const Sprite* window = nullptr;
  const Sprite* buttonBackground = nullptr;
  const Sprite* closeSprite = nullptr;
  const Sprite* closePressed = nullptr;
  const Sprite* closeBackground = nullptr;

  BoxScene() {
    AddAudio();
    AddUiManager();
    window = AddSprite("Window_Background", 14, 14, "UI", {0.5f, 0.5f}, {6, 6, 6, 6});
    buttonBackground = AddSprite("Button_Background", 12, 12, "UI", {0.5f, 0.5f}, {5, 5, 5, 5});
    closeSprite = AddSprite("CloseButton", 16, 16, "UI");
    closePressed = AddSprite("CloseButton_Pressed", 16, 16, "UI");
    closeBackground = AddSprite("CloseButton_Background", 18, 18, "UI");
  }

  // Pointers to the parts of one box, which live in the engine, so they are good only as long as
  // the scene. The buttons follow the order of the label widths given to Add.
  struct Parts {
    MessageBox* box = nullptr;
    std::vector<MessageBoxButton*> buttons;
    MessageBoxCloseButton* close = nullptr;
    Object* closeMask = nullptr;
  };

  // A 120 x 30 message on a background configured at 0.2 x 0.2 with padding 0.1 x 0.1, and
  // buttons of the given label widths (pixels) whose backgrounds are 0.2 wider than the label.
  Parts Add(const std::string& name, std::vector<int> labelWidths, bool showClose,
            Vec2 buttonBackgroundSize = {0.2f, 0}) {
    Parts p;
    // The name prefix keeps the sprite names apart when a scene holds two boxes.
    const Sprite* message = AddSprite(name + "_Message", 120, 30, "Titles");
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject(name);
    o.AddComponent<SpriteRenderer>(SpriteRendererDef{
        .sprite = window, .drawMode = SpriteDrawMode::Sliced, .size = {0.2f, 0.2f}});
    // messageWindow is not set here, yet the tests read it: the box finds the sprite renderer on
    // its own object.
    p.box = &o.AddComponent<MessageBox>();
    p.box->padding = {0.1f, 0.1f};
    p.box->text = message;
    p.box->showCloseButton = showClose;
    Object& textObject = engine.CreateObject("Text", &o);
    p.box->messageWindowText = &textObject.AddComponent<SpriteRenderer>();
    for (size_t i = 0; i < labelWidths.size(); ++i) {
      const Sprite* label =
          AddSprite(name + "_Label" + std::to_string(i), labelWidths[i], 9, "Labels");
      Object& b = engine.CreateObject("Button" + std::to_string(i), &o);
      b.AddComponent<SpriteRenderer>();
      b.AddComponent<BoxCollider2D>();
      Object& bg = engine.CreateObject("Background", &b);
      // This drawn size is what a button falls back on when its buttonBackgroundSize is zero, as
      // the collider and mask test checks.
      auto& bgRenderer = bg.AddComponent<SpriteRenderer>(SpriteRendererDef{
          .sprite = buttonBackground, .drawMode = SpriteDrawMode::Sliced, .size = {0.12f, 0.14f}});
      Object& mask = engine.CreateObject("Mask", &b);
      mask.transform().SetLocalPosition({0, 0.01f, 2});
      auto& button = b.AddComponent<MessageBoxButton>();
      button.buttonText = label;
      button.buttonBackground = &bgRenderer;
      button.spriteMask = &mask;
      // The box leaves x to the button, so two buttons sit 0.6 apart; a third would land on the
      // second.
      button.xPosOffset = i == 0 ? -0.3f : 0.3f;
      button.buttonBackgroundSize = buttonBackgroundSize;
      p.buttons.push_back(&button);
      p.box->buttons.push_back(&button);
    }
    Object& c = engine.CreateObject("Close", &o);
    c.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = closeSprite});
    Object& cbg = engine.CreateObject("CloseBackground", &c);
    auto& cbgRenderer =
        cbg.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = closeBackground});
    p.closeMask = &engine.CreateObject("CloseMask", &c);
    p.closeMask->transform().SetLocalPosition({0, 0, 3});
    p.close = &c.AddComponent<MessageBoxCloseButton>();
    p.close->padding = {-0.05f, -0.04f};
    p.close->buttonSprite = closeSprite;
    p.close->pressedSprite = closePressed;
    p.close->buttonBackground = &cbgRenderer;
    p.close->spriteMask = p.closeMask;
    p.box->closeButton = p.close;
    c.SetActive(false);
    o.SetActive(false);
    return p;
  }
};

TEST(MessageBox, SizesAroundItsMessageAndButtons) {
  struct Case {
    std::vector<int> labels;  // pixels; each background is 0.2 wider
    Vec2 size;
    float messageY;
    float buttonsY;
  };
  // The width is the message plus emptyWindowSize, 1.2 + 0.3 = 1.5, unless the buttons need more:
  // labels of 70 give 2 x (0.7 + 0.2) = 1.8, plus 0.1 = 1.9. The height is 0.3 + 0.3 = 0.6, and a
  // button row adds 0.06. The message then moves up by half of that, 0.03, and the buttons sit
  // 0.03 above the bottom edge at -0.33.
  const Case cases[] = {
      {{30, 30}, {1.5f, 0.66f}, 0.03f, -0.3f},  // 1.0 of buttons is not wider than 1.5
      {{70, 70}, {1.9f, 0.66f}, 0.03f, -0.3f},  // 1.8 of buttons + the padding
      {{}, {1.5f, 0.6f}, 0.0f, 0.0f},           // no button row: the message is centred
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.size());
    BoxScene s;
    auto p = s.Add("Box", c.labels, false);
    EXPECT_FLOAT_EQ(p.box->emptyWindowSize.x, 0.0f);  // taken when the box is first active
    p.box->ShowWindow();
    // The configured window size of 0.2 plus the padding of 0.1.
    EXPECT_FLOAT_EQ(p.box->emptyWindowSize.x, 0.3f);
    EXPECT_FLOAT_EQ(p.box->emptyWindowSize.y, 0.3f);
    s.Frame();  // the first frame shows it again and places the buttons
    const Vec2 size = p.box->messageWindow->size();
    EXPECT_FLOAT_EQ(size.x, c.size.x);
    EXPECT_FLOAT_EQ(size.y, c.size.y);
    EXPECT_EQ(p.box->messageWindowText->sprite(), p.box->text);
    EXPECT_FLOAT_EQ(p.box->messageWindowText->transform().localPosition().y, c.messageY);
    for (MessageBoxButton* b : p.buttons) {
      const Vec3 pos = b->transform().localPosition();
      EXPECT_FLOAT_EQ(pos.x, b->xPosOffset);
      EXPECT_FLOAT_EQ(pos.y, c.buttonsY);
    }
  }
}

TEST(MessageBox, ButtonSizesItsBackgroundColliderAndMaskOnceAndForAll) {
  BoxScene s;
  auto p = s.Add("Box", {30}, false, /*buttonBackgroundSize=*/{0, 0});
  p.box->ShowWindow();
  s.Frame();
  MessageBoxButton& b = *p.buttons[0];
  EXPECT_FLOAT_EQ(b.buttonBackgroundSize.x, 0.12f);  // the drawn size, taken once
  // Repeated showings prove that the width does not grow: it stays 0.3 + 0.12 = 0.42. Were the
  // stretched width read back as the background size, the next showing would give 0.3 + 0.42 =
  // 0.72.
  for (int showing = 0; showing < 3; ++showing) {
    p.box->CloseWindow();
    p.box->ShowWindow();
    EXPECT_FLOAT_EQ(b.buttonBackground->size().x, 0.42f);
    EXPECT_FLOAT_EQ(b.buttonBackground->size().y, 0.14f);
  }
  EXPECT_FLOAT_EQ(b.col2D->size().x, 0.32f);  // the label plus a font pixel on each side
  EXPECT_FLOAT_EQ(b.col2D->size().y, 0.11f);
  const Transform& mask = b.spriteMask->transform();
  // The scale is the background size in pixels, 0.42 x 100 = 42 and 0.14 x 100 = 14. The mask's x
  // is half the width to the left, -0.21, while y and z keep the values set in Add.
  EXPECT_FLOAT_EQ(mask.localScale().x, 42.0f);
  EXPECT_FLOAT_EQ(mask.localScale().y, 14.0f);
  EXPECT_FLOAT_EQ(mask.localScale().z, 0.0f);
  EXPECT_FLOAT_EQ(mask.localPosition().x, -0.21f);
  EXPECT_FLOAT_EQ(mask.localPosition().y, 0.01f);
  EXPECT_FLOAT_EQ(mask.localPosition().z, 2.0f);
}

TEST(MessageBox, CloseButtonSitsAtTheTopRightCornerAndHidesWhenNotWanted) {
  BoxScene s;
  auto p = s.Add("Box", {30, 30}, true);
  p.box->ShowWindow();
  s.Frame();
  MessageBoxCloseButton& c = *p.close;
  ASSERT_TRUE(c.object().activeSelf());
  const Vec3 pos = c.transform().localPosition();
  // The corner is half the window away, 1.5 / 2 = 0.75 and 0.66 / 2 = 0.33; the negative padding
  // pulls the button inwards.
  EXPECT_FLOAT_EQ(pos.x, 0.75f - 0.05f);
  EXPECT_FLOAT_EQ(pos.y, 0.33f - 0.04f);
  // This size is in pixels, whereas MessageBoxButton holds its buttonBackgroundSize in units. The
  // mask moves by half of it, 0.09, on both axes, and only z is kept.
  EXPECT_FLOAT_EQ(c.buttonBackgroundSize.x, 18.0f);
  EXPECT_FLOAT_EQ(p.closeMask->transform().localScale().x, 18.0f);
  EXPECT_FLOAT_EQ(p.closeMask->transform().localPosition().x, -0.09f);
  EXPECT_FLOAT_EQ(p.closeMask->transform().localPosition().y, -0.09f);
  EXPECT_FLOAT_EQ(p.closeMask->transform().localPosition().z, 3.0f);
  c.onPointerDown(PointerEvent{});
  EXPECT_EQ(c.sr->sprite(), s.closePressed);
  c.onPointerUp(PointerEvent{});
  EXPECT_EQ(c.sr->sprite(), s.closeSprite);
  // ShowWindow applies the flag, so a change made while the box is open shows with the next call.
  p.box->showCloseButton = false;
  p.box->ShowWindow();
  EXPECT_FALSE(c.object().activeSelf());
}

TEST(MessageBox, OpenBoxGreysEveryButtonAndTheFirstToCloseRestoresThem) {
  BoxScene s;
  const Sprite* label = s.AddSprite("Label_Play", 20, 9, "Labels");
  std::vector<Button*> buttons;
  for (const char* name : {"Play", "Tutorial"}) {
    Engine::Batch batch(s.engine);
    Object& o = s.engine.CreateObject(name);
    o.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = s.buttonBackground, .drawMode = SpriteDrawMode::Sliced});
    Button& b = o.AddComponent<Button>();
    b.text = &s.engine.CreateObject("Label", &o)
                  .AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = label});
    buttons.push_back(&b);
  }
  auto first = s.Add("First", {30}, false);
  auto second = s.Add("Second", {30}, false);
  s.Frame();
  // The buttons must start out usable, or the greying below could not be put down to the boxes.
  for (Button* b : buttons) ASSERT_TRUE(b->interactable);
  first.box->ShowWindow();
  second.box->ShowWindow();
  s.Frame();
  for (Button* b : buttons) {
    EXPECT_FALSE(b->interactable);
    EXPECT_EQ(b->sr->color(), kDisabled);
    EXPECT_EQ(b->text->color(), kDisabled);
  }
  // The box's own buttons stay usable.
  int okClicks = 0;
  first.buttons[0]->UponButtonClick.Add([&okClicks] { ++okClicks; });
  first.buttons[0]->onPointerClick(PointerEvent{});
  EXPECT_EQ(okClicks, 1);
  EXPECT_TRUE(s.Playing("MenuClick"));
  first.box->CloseWindow();  // the manager keeps no count
  EXPECT_FALSE(first.box->object().activeSelf());
  EXPECT_TRUE(second.box->object().activeSelf());
  for (Button* b : buttons) {
    EXPECT_TRUE(b->interactable);
    EXPECT_EQ(b->sr->color(), kNormal);
  }
  // The second box is still open during these frames, so they prove that an open box does not keep
  // greying the buttons frame after frame.
  s.Frame();
  s.Frame();
  for (Button* b : buttons) EXPECT_TRUE(b->interactable);
}

TEST(MessageBox, ShownWithoutUiManagerWarnsAndStillOpens) {
  UiScene s;
  const Sprite* window = s.AddSprite("Window_Background", 14, 14, "UI", {0.5f, 0.5f}, {6, 6, 6, 6});
  MessageBox* box = nullptr;
  {
    Engine::Batch batch(s.engine);
    Object& o = s.engine.CreateObject("Lonely");
    // With no size given, the window is drawn at the sprite's own 14 pixels, which is the 0.14
    // checked below.
    o.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = window, .drawMode = SpriteDrawMode::Sliced});
    box = &o.AddComponent<MessageBox>();
    o.SetActive(false);
  }
  box->ShowWindow();
  EXPECT_TRUE(box->object().activeSelf());
  EXPECT_FLOAT_EQ(box->messageWindow->size().x, 0.14f);  // no message, no buttons, no padding
  EXPECT_TRUE(Log::Contains(LogLevel::Warning,
                            "MessageBox 'Lonely' opened without a UIManager in the scene"));
  box->CloseWindow();
  EXPECT_FALSE(box->object().activeSelf());
}

}  // namespace
}  // namespace qm::test
