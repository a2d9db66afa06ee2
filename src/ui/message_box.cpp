/*
 * Sizes the window from its contents and reports opening and closing to the UI manager. The empty
 * size measured at creation is the base for each later layout. At start the message sprite is set,
 * then the window is sized, and the buttons are placed last because they hang from its finished
 * height.
 */
#include "ui/message_box.h"

#include "ui/message_box_button.h"
#include "ui/message_box_close_button.h"
#include "ui/ui_manager.h"

namespace qm {

void MessageBox::onCreate() {
  messageWindow = object().GetComponent<SpriteRenderer>();
  if (!messageWindow) {
    Log::Error("ui", "MessageBox '" + object().name() + "' has no window sprite renderer");
    return;
  }
  // Measured once, before ShowWindow resizes the renderer; measuring again later would count the
  // contents twice.
  emptyWindowSize = messageWindow->size() + padding.size();
}

void MessageBox::onStart() {
  ChangeText();
  ShowWindow();
  SetButtonPositions();
}

void MessageBox::ShowWindow() {
  object().SetActive(true);
  if (!messageWindow) return;
  const float buttonRowHeight = buttons.empty() ? 0.0f : 0.06f;
  const Vec2 message =
      text ? Vec2{static_cast<float>(text->width), static_cast<float>(text->height)} : Vec2{0, 0};
  float buttonsWidth = 0;
  for (Ref<MessageBoxButton>& b : buttons) {
    if (b) buttonsWidth += b->GetButtonSize();
  }
  float width = PixelsToWorld(message.x) + emptyWindowSize.x;
  // The wider of message and buttons wins. With an empty width of 0.2, a message of 0.8 gives 1.0;
  // buttons of 1.2 with padding 0.1 widen that to 1.3.
  if (buttonsWidth > width) width = buttonsWidth + padding.horizontal;
  const float height = buttonRowHeight + PixelsToWorld(message.y) + emptyWindowSize.y;
  messageWindow->SetSize({width, height});
  // With buttons the message sits half a button row above the centre.
  if (messageWindowText)
    messageWindowText->transform().SetLocalPosition({0, buttonRowHeight * 0.5f, 0});
  if (closeButton) {
    if (showCloseButton) {
      closeButton->ShowCloseButton(messageWindow->size());
    } else {
      closeButton->HideCloseButton();
    }
  }
  if (UIManager::instance) {
    UIManager::instance->WindowOpened();
  } else {
    Log::Warning("ui",
                 "MessageBox '" + object().name() + "' opened without a UIManager in the scene");
  }
}

void MessageBox::CloseWindow() {
  // The routine is started while the object is still active, and a box already hidden does not
  // report a second closing.
  if (UIManager::instance && object().activeInHierarchy()) {
    StartRoutine(UIManager::instance->WindowClosed());
  }
  object().SetActive(false);
}

void MessageBox::ChangeText() {
  if (messageWindowText) messageWindowText->SetSprite(text);
}

void MessageBox::SetButtonPositions() {
  if (!messageWindow) return;
  const float height = messageWindow->size().y;
  for (Ref<MessageBoxButton>& b : buttons) {
    // This is half the 0.06 button row above the bottom edge: a height of 0.5 gives y = -0.22.
    if (b) b->SetButtonPos({0, -0.5f * height + 0.03f, 0});
  }
}

}  // namespace qm
